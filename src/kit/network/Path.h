// Whether the machine has a usable network path, and where that knowledge comes from.
// A PathSource reports changes on a thread of its own; see PathMonitor for delivery on a queue.
#pragma once

#include <functional>
#include <memory>
#include <string>

namespace kit::network {

enum class PathStatus { satisfied, unsatisfied, requiresConnection };

// "satisfied", "unsatisfied" or "requiresConnection".
std::string toString(PathStatus status);

struct Path {
    PathStatus status = PathStatus::unsatisfied;

    bool operator==(const Path&) const = default;
};

class PathSource {
public:
    virtual ~PathSource();
    // Reads the state now; callable from any thread, also before start().
    virtual PathStatus current() = 0;
    // onChange runs on the source's own thread whenever interfaces or routes may have changed;
    // it may run for changes that leave the status as it was.
    virtual void start(std::function<void()> onChange) = 0;
    // After stop() returns, onChange is not running and will not run again.
    virtual void stop() = 0;
};

// Satisfied while a non-loopback interface is up and running and a default route (IPv4 or
// IPv6) leaves through one; watches the kernel's routing netlink messages on its own thread.
std::shared_ptr<PathSource> makeNetlinkPathSource();

}  // namespace kit::network
