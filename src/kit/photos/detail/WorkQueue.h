// One thread running posted tasks in order. post() is thread-safe; stop() (and the destructor)
// runs what is already queued, then joins; it must not be called from the queue's own thread.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace kit::photos::detail {

class WorkQueue {
public:
    WorkQueue();
    ~WorkQueue();
    WorkQueue(const WorkQueue&) = delete;
    WorkQueue& operator=(const WorkQueue&) = delete;

    void post(std::function<void()> task);
    bool isCurrent() const { return std::this_thread::get_id() == thread_.get_id(); }
    void stop();

private:
    void run();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> tasks_;
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace kit::photos::detail
