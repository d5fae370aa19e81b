// Watches folder trees with inotify on a thread of its own and reports touched paths in batches.
// watchRoot() is thread-safe; the handlers run on the watcher's thread.
#pragma once

#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

namespace kit::photos::detail {

class Watcher {
public:
    // A touched path is a file written, moved or deleted, or a folder created, moved or deleted.
    using Handler = std::function<void(std::vector<std::filesystem::path> touched)>;

    // `overflow` runs when the kernel dropped events: only a full rescan is safe then.
    // `exhausted` runs (on the thread that asked for the watch) each time a folder could not be
    // watched because the user's inotify watches ran out; `limit`, when not zero, runs out after
    // that many watches, as a small kernel limit would.
    Watcher(Handler handler, std::function<void()> overflow, std::function<void()> exhausted = {},
            std::size_t limit = 0);
    ~Watcher();
    Watcher(const Watcher&) = delete;
    Watcher& operator=(const Watcher&) = delete;

    // Reports a watched root that was renamed or moved (`to` its new path) or deleted (`to`
    // empty); renames below a root arrive as touched paths.
    using RootMoved =
        std::function<void(const std::filesystem::path& from, const std::filesystem::path& to)>;
    void onRootMoved(RootMoved handler);

    // The folder and every folder below it that is not hidden. Watching the same root again
    // (at its new path, after a move) renews the watches of what lies below.
    void watchRoot(const std::filesystem::path& root);

private:
    void watchTree(const std::filesystem::path& root);
    // Where the root's folder is now; empty once deleted.
    std::filesystem::path currentPath(int rootFd) const;
    void addWatch(const std::filesystem::path& folder);
    void run();

    Handler handler_;
    std::function<void()> overflow_;
    std::function<void()> exhausted_;
    std::size_t limit_ = 0;
    int inotify_ = -1;
    int stop_ = -1;
    std::mutex mutex_;
    std::unordered_map<int, std::filesystem::path> folders_;
    // The roots, held open so that their new path can be read after a move.
    std::unordered_map<std::string, int> roots_;
    RootMoved rootMoved_;
    std::thread thread_;
};

}  // namespace kit::photos::detail
