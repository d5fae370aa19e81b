/*
 * Keeps inotify watches on folder trees and turns the kernel's events into batches of paths on a
 * thread of its own. The constructor makes a non-blocking inotify descriptor and an eventfd, then
 * starts run(), which polls both; a write to the eventfd is how the destructor stops it. mutex_
 * guards the state shared by callers of watchRoot and the thread: folders_ maps watch descriptors
 * to folders, roots_ maps root paths to O_PATH descriptors, and rootMoved_ holds the move
 * callback. Each wake-up drains all queued events, watches new folders, reports an overflow or the
 * touched paths, and then reports moved or deleted roots.
 */
#include "kit/photos/detail/Watcher.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace kit::photos::detail {
namespace {

// IN_CLOSE_WRITE is used instead of modify events, so a file is reported once its writer closes
// it. IN_ONLYDIR makes the watch fail for anything that is not a directory. IN_IGNORED needs no
// bit, because the kernel always sends it when a watch goes away.
constexpr std::uint32_t kMask = IN_CLOSE_WRITE | IN_MOVED_TO | IN_MOVED_FROM | IN_DELETE |
                                IN_CREATE | IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;

// Only a leading dot counts. An empty file name, as for a path ending in a separator, is not
// hidden.
bool hidden(const std::filesystem::path& p) {
    const std::string name = p.filename().string();
    return !name.empty() && name.front() == '.';
}

}  // namespace

Watcher::Watcher(Handler handler, std::function<void()> overflow, std::function<void()> exhausted,
                 std::size_t limit)
    : handler_(std::move(handler)),
      overflow_(std::move(overflow)),
      exhausted_(std::move(exhausted)),
      limit_(limit) {
    inotify_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    stop_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    // A throwing constructor runs no destructor, so whichever descriptor did open is closed here.
    if (inotify_ < 0 || stop_ < 0) {
        if (inotify_ >= 0) ::close(inotify_);
        if (stop_ >= 0) ::close(stop_);
        throw std::runtime_error(std::string("inotify: ") + std::strerror(errno));
    }
    thread_ = std::thread([this] { run(); });
}

Watcher::~Watcher() {
    const std::uint64_t one = 1;
    // Adding 1 to the eventfd makes it readable, which wakes the poll in run(). Descriptors are
    // closed only after the join, so the thread never touches a closed one.
    [[maybe_unused]] const ssize_t n = ::write(stop_, &one, sizeof one);
    thread_.join();
    ::close(inotify_);
    ::close(stop_);
    for (const auto& [path, fd] : roots_) ::close(fd);
}

void Watcher::onRootMoved(RootMoved handler) {
    std::lock_guard lock(mutex_);
    rootMoved_ = std::move(handler);
}

void Watcher::watchRoot(const std::filesystem::path& root) {
    {
        std::lock_guard lock(mutex_);
        // The O_PATH descriptor is opened once per root path string. If the open fails, the root
        // is not followed across moves, but its tree is still watched.
        if (roots_.count(root.string()) == 0) {
            const int fd = ::open(root.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
            if (fd >= 0) roots_.emplace(root.string(), fd);
        }
    }
    watchTree(root);
}

std::filesystem::path Watcher::currentPath(int rootFd) const {
    std::error_code ec;
    std::filesystem::path now =
        std::filesystem::read_symlink("/proc/self/fd/" + std::to_string(rootFd), ec);
    if (ec || !now.is_absolute() || now.string().ends_with(" (deleted)")) return {};
    return now;
}

void Watcher::addWatch(const std::filesystem::path& folder) {
    bool full = false;
    {
        std::lock_guard lock(mutex_);
        // The limit counts the entries in folders_. With a limit of 2 and two folders already
        // watched, a third is refused as if the kernel had run out.
        full = limit_ != 0 && folders_.size() >= limit_;
    }
    const int wd = full ? -1 : inotify_add_watch(inotify_, folder.c_str(), kMask);
    if (wd < 0) {
        // Gone already needs nothing; without a watch, changes go unseen until a rescan.
        if ((full || errno == ENOSPC) && exhausted_) exhausted_();
        return;
    }
    std::lock_guard lock(mutex_);
    // Watching a folder that is already watched returns its existing descriptor. This line then
    // overwrites the stored path, which is how watching a moved root again renews the paths below
    // it.
    folders_[wd] = folder;
}

void Watcher::watchTree(const std::filesystem::path& root) {
    addWatch(root);
    std::error_code ec;
    std::filesystem::recursive_directory_iterator it(
        root, std::filesystem::directory_options::skip_permission_denied, ec);
    for (; !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        // is_directory follows symlinks, so linked folders are skipped here and never watched or
        // walked. An iteration error ends the walk, keeping whatever was watched so far.
        if (!it->is_directory(ec) || it->is_symlink(ec)) continue;
        if (hidden(it->path())) {
            it.disable_recursion_pending();
            continue;
        }
        addWatch(it->path());
    }
}

void Watcher::run() {
    // The alignment lets events be read in place from the buffer.
    alignas(inotify_event) std::array<char, 64 * 1024> buffer{};
    std::array<pollfd, 2> fds{{{inotify_, POLLIN, 0}, {stop_, POLLIN, 0}}};
    for (;;) {
        if (::poll(fds.data(), fds.size(), -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        // A stop request wins over pending events, which are then discarded.
        if (fds[1].revents != 0) return;
        std::vector<std::filesystem::path> touched;
        std::vector<std::filesystem::path> newFolders;
        std::vector<std::pair<std::filesystem::path, std::filesystem::path>> movedRoots;
        bool overflowed = false;
        // Drain everything queued so one burst of writes becomes one batch.
        for (;;) {
            const ssize_t n = ::read(inotify_, buffer.data(), buffer.size());
            if (n <= 0) break;
            for (ssize_t offset = 0; offset < n;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer.data() + offset);
                // Each record is the fixed header plus len bytes of name (padded by the kernel),
                // so the next record starts right after that.
                offset += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
                if (event->mask & IN_Q_OVERFLOW) {
                    overflowed = true;
                    continue;
                }
                std::filesystem::path folder;
                {
                    std::lock_guard lock(mutex_);
                    const auto found = folders_.find(event->wd);
                    // Events for a descriptor that is no longer known are skipped, such as those
                    // queued behind its IN_IGNORED.
                    if (found == folders_.end()) continue;
                    folder = found->second;
                    if (event->mask & (IN_MOVE_SELF | IN_DELETE_SELF)) {
                        const auto root = roots_.find(folder.string());
                        if (root != roots_.end()) {
                            std::filesystem::path now = currentPath(root->second);
                            // A root's self event counts as a move only when its held descriptor
                            // now resolves to another path. The entry is then re-keyed under the
                            // new path, or closed when the folder is gone, and reported after the
                            // batch.
                            if (now != folder) {
                                if (now.empty()) {
                                    ::close(root->second);
                                } else {
                                    roots_.emplace(now.string(), root->second);
                                }
                                roots_.erase(root);
                                movedRoots.emplace_back(folder, std::move(now));
                            }
                        }
                    }
                    // The watch is gone with the folder, so its descriptor leaves folders_. A
                    // moved folder keeps its watch and its old path until it is watched again.
                    if (event->mask & (IN_IGNORED | IN_DELETE_SELF)) {
                        folders_.erase(found);
                        continue;
                    }
                }
                // Events without a name concern the watched folder itself, which was handled
                // above.
                if (event->len == 0) continue;
                const std::filesystem::path path = folder / event->name;
                const bool isDir = (event->mask & IN_ISDIR) != 0;
                if ((event->mask & IN_CREATE) && !isDir) continue;  // written files close later
                if (isDir && (event->mask & (IN_CREATE | IN_MOVED_TO)) && !hidden(path)) {
                    newFolders.push_back(path);
                }
                touched.push_back(path);
            }
        }
        // Watch new folders before reporting them, so the scan that follows misses nothing.
        for (const auto& folder : newFolders) watchTree(folder);
        // After an overflow the batch is incomplete, so only the rescan callback runs and the
        // touched paths are dropped.
        if (overflowed) {
            overflow_();
        } else if (!touched.empty()) {
            handler_(std::move(touched));
        }
        // The callback is copied under the lock and called without it, so it may call watchRoot or
        // onRootMoved.
        RootMoved rootMoved;
        {
            std::lock_guard lock(mutex_);
            rootMoved = rootMoved_;
        }
        for (const auto& [from, to] : movedRoots) {
            if (rootMoved) rootMoved(from, to);
        }
    }
}

}  // namespace kit::photos::detail
