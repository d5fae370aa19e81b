/*
 * Runs work on one dedicated thread that takes items from a timed work queue in due order.
 * schedule and scheduleAfter only push items; sync pushes one and blocks until the worker has run
 * it. The worker marks itself with a QueueScope keyed by this object's address, and isCurrent
 * compares against that address. The destructor closes the queue before waiting for the thread.
 */
#include "rx/SerialQueue.h"

#include <future>

#include "rx/QueueLabel.h"

namespace rx {

SerialQueue::SerialQueue(std::string label) : label_(std::move(label)) {
    // The worker keeps its own copies: it may outlive this object by one work item when that item
    // drops the last reference to the queue.
    worker_ = std::thread([queue = queue_, label = label_, identity = this] {
        detail::QueueScope scope(identity, &label);
        detail::TimedWorkQueue::Work work;
        while (queue.waitNext(work)) {
            work();
            // Releases the finished item's captures before waiting again, so what the item held is
            // freed now rather than when the next item arrives.
            work = nullptr;
        }
    });
}

SerialQueue::~SerialQueue() {
    queue_.close();
    // A work item that drops the last reference runs this destructor on the worker itself, where
    // join would throw, so that thread is detached instead.
    if (worker_.get_id() == std::this_thread::get_id()) {
        worker_.detach();
    } else {
        worker_.join();
    }
}

void SerialQueue::sync(std::function<void()> work) {
    if (isCurrent()) {
        work();
        return;
    }
    std::promise<void> done;
    auto finished = done.get_future();
    // The item refers to `work` and `done` in this stack frame, which stays alive because
    // finished.get() below waits until the item sets the promise.
    queue_.push(Clock::now(), [&work, &done] {
        try {
            work();
            done.set_value();
        } catch (...) {
            done.set_exception(std::current_exception());
        }
    });
    finished.get();
}

bool SerialQueue::isCurrent() const {
    return detail::currentQueue() == this;
}

Scheduler::Clock::time_point SerialQueue::now() const {
    return Clock::now();
}

Disposable SerialQueue::schedule(std::function<void()> work) {
    return queue_.push(Clock::now(), std::move(work));
}

Disposable SerialQueue::scheduleAfter(Duration delay, std::function<void()> work) {
    // Negative delays are clamped, so scheduleAfter(-5ms) is due immediately, behind items already
    // due.
    return queue_.push(Clock::now() + std::max(delay, Duration::zero()), std::move(work));
}

}  // namespace rx
