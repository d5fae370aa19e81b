// Watches folder trees with inotify on a thread of its own and reports touched paths in batches.
// watchTree() is thread-safe; the handler runs on the watcher's thread.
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

    // The folder and every folder below it that is not hidden.
    void watchTree(const std::filesystem::path& root);

private:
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
    std::thread thread_;
};

}  // namespace kit::photos::detail
