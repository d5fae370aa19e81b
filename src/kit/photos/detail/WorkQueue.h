// One thread running posted tasks in order. post() is thread-safe; stop() (and the destructor)
// runs what is already queued before returning. The last owner may let go from inside a task, so
// stop() on the queue's own thread runs the rest inline and lets the thread end by itself.
#pragma once

#include <functional>
#include <memory>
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
    struct State;
    std::shared_ptr<State> state_;
    std::thread thread_;
};

}  // namespace kit::photos::detail
