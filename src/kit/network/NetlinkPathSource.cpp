// The path source of a Linux machine: routing netlink for change notifications, getifaddrs and
// procfs for the state itself.
#include <ifaddrs.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <net/if.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>

#include "kit/network/Path.h"
#include "kit/network/detail/RouteTable.h"

namespace kit::network {

namespace {

// An unreadable file gives empty text, which parses as a table with no routes.
std::string readWholeFile(const char* path) {
    std::ifstream file(path);
    if (!file) return {};
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// Each getifaddrs entry becomes one record, so a name repeats once per address; pathStatusFrom
// only needs one match, so repeats are harmless. If getifaddrs fails the list is empty and the
// path reads as unsatisfied.
std::vector<detail::InterfaceState> readInterfaces() {
    std::vector<detail::InterfaceState> interfaces;
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0) return interfaces;
    for (const ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next) {
        if (entry->ifa_name == nullptr) continue;
        // getifaddrs lists an interface once per address; its flags are the same each time.
        detail::InterfaceState state{entry->ifa_name, (entry->ifa_flags & IFF_UP) != 0,
                                     (entry->ifa_flags & IFF_RUNNING) != 0,
                                     (entry->ifa_flags & IFF_LOOPBACK) != 0};
        interfaces.push_back(std::move(state));
    }
    ::freeifaddrs(list);
    return interfaces;
}

// Descriptors shared by the source and its watching thread; closed when both let go.
struct Descriptors {
    int socket = -1;
    int wake = -1;
    ~Descriptors() {
        if (socket >= 0) ::close(socket);
        if (wake >= 0) ::close(wake);
    }
};

class NetlinkPathSource final : public PathSource {
public:
    ~NetlinkPathSource() override { stop(); }

    // IPv4 and IPv6 names are simply appended, so an interface with both default routes appears
    // twice, which pathStatusFrom tolerates.
    PathStatus current() override {
        auto routed = detail::ipv4DefaultRouteInterfaces(readWholeFile("/proc/net/route"));
        for (auto& name : detail::ipv6DefaultRouteInterfaces(readWholeFile("/proc/net/ipv6_route")))
            routed.push_back(std::move(name));
        return detail::pathStatusFrom(readInterfaces(), routed);
    }

    void start(std::function<void()> onChange) override {
        std::lock_guard lock(mutex_);
        // Starting while the thread runs does nothing.
        if (thread_.joinable()) return;
        auto descriptors = std::make_shared<Descriptors>();
        descriptors->socket = openSocket();
        // Without netlink (a filtered sandbox) there are no notifications; current() still works.
        if (descriptors->socket < 0) return;
        // If this fails, the local descriptors closes the socket when it goes out of scope, and
        // thread_ stays unjoinable so a later start() can try again.
        descriptors->wake = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
        if (descriptors->wake < 0) return;
        descriptors_ = descriptors;
        thread_ = std::thread(
            [descriptors, onChange = std::move(onChange)] { watch(*descriptors, onChange); });
    }

    void stop() override {
        std::thread thread;
        {
            std::lock_guard lock(mutex_);
            if (!thread_.joinable()) return;
            const std::uint64_t one = 1;
            // The eventfd write makes the watching thread's poll return, which ends its loop.
            [[maybe_unused]] auto written = ::write(descriptors_->wake, &one, sizeof one);
            thread = std::move(thread_);
            descriptors_.reset();
        }
        // A thread cannot join itself (std::thread throws), so the thread is detached; its lambda
        // still holds the descriptors, which close once the loop ends.
        if (thread.get_id() == std::this_thread::get_id()) {
            // Stopped from inside onChange: the loop ends once onChange returns.
            thread.detach();
        } else {
            // The lock is released before joining, so other callers of start() and stop() are not
            // held up while the loop finishes.
            thread.join();
        }
    }

private:
    static int openSocket() {
        // Non-blocking, so the draining recv loop in watch() ends with EAGAIN rather than
        // blocking.
        const int fd = ::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC | SOCK_NONBLOCK, NETLINK_ROUTE);
        if (fd < 0) return -1;
        sockaddr_nl address{};
        address.nl_family = AF_NETLINK;
        // Link, address and route groups for both families: any change that can alter the path
        // status.
        address.nl_groups = RTMGRP_LINK | RTMGRP_IPV4_IFADDR | RTMGRP_IPV6_IFADDR |
                            RTMGRP_IPV4_ROUTE | RTMGRP_IPV6_ROUTE;
        if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            ::close(fd);
            return -1;
        }
        return fd;
    }

    static void watch(const Descriptors& descriptors, const std::function<void()>& onChange) {
        char buffer[8192];
        for (;;) {
            pollfd fds[2] = {{descriptors.wake, POLLIN, 0}, {descriptors.socket, POLLIN, 0}};
            if (::poll(fds, 2, -1) < 0) {
                if (errno == EINTR) continue;
                return;
            }
            // The wake descriptor is checked first; once stop() has written to it the loop ends
            // even when netlink data is also pending.
            if (fds[0].revents != 0) return;
            if (fds[1].revents & (POLLERR | POLLHUP | POLLNVAL)) return;
            // A burst of messages (an interface going down drops several routes) is one change.
            bool changed = false;
            for (;;) {
                const ssize_t received = ::recv(descriptors.socket, buffer, sizeof buffer, 0);
                // ENOBUFS means the kernel dropped messages because the buffer overflowed; the
                // state must be reread anyway, so it still counts as a change.
                if (received > 0 || (received < 0 && errno == ENOBUFS)) {
                    changed = true;
                    continue;
                }
                if (received < 0 && errno == EINTR) continue;
                // EAGAIN (drained), a zero read or any other error ends the draining.
                break;
            }
            if (changed) onChange();
        }
    }

    std::mutex mutex_;
    std::thread thread_;
    std::shared_ptr<Descriptors> descriptors_;
};

}  // namespace

std::shared_ptr<PathSource> makeNetlinkPathSource() {
    return std::make_shared<NetlinkPathSource>();
}

}  // namespace kit::network
