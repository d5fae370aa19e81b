/*
 * Runs work on a fixed set of threads that all wait on one shared timed work queue. Each item is
 * run by whichever worker takes it, so items can overlap. Scheduling only pushes to the queue, and
 * the destructor closes the queue and then waits for every worker.
 */
#include "rx/ThreadPoolScheduler.h"

#include <algorithm>

namespace rx {

ThreadPoolScheduler::ThreadPoolScheduler(std::size_t threads) {
    // hardware_concurrency may return 0 when the count is unknown, so the result is at least 2.
    // For example, 8 reported threads give 8, and 0 gives 2.
    if (threads == 0) threads = std::max(2u, std::thread::hardware_concurrency());
    workers_.reserve(threads);
    for (std::size_t i = 0; i < threads; ++i) {
        workers_.emplace_back([queue = queue_] {
            detail::TimedWorkQueue::Work work;
            while (queue.waitNext(work)) {
                work();
                work = nullptr;
            }
        });
    }
}

ThreadPoolScheduler::~ThreadPoolScheduler() {
    queue_.close();
    for (auto& worker : workers_) {
        // A work item that drops the last reference to the pool runs this destructor on a worker,
        // which cannot join itself, so that worker is detached.
        if (worker.get_id() == std::this_thread::get_id()) {
            worker.detach();
        } else {
            worker.join();
        }
    }
}

// The pool is reached through a heap pointer that is never deleted, so no static destructor tears
// it down at exit.
SchedulerPtr ThreadPoolScheduler::shared() {
    // Deliberately never destroyed; see the header.
    static const auto* pool = new SchedulerPtr(std::make_shared<ThreadPoolScheduler>());
    return *pool;
}

Scheduler::Clock::time_point ThreadPoolScheduler::now() const {
    return Clock::now();
}

Disposable ThreadPoolScheduler::schedule(std::function<void()> work) {
    return queue_.push(Clock::now(), std::move(work));
}

Disposable ThreadPoolScheduler::scheduleAfter(Duration delay, std::function<void()> work) {
    return queue_.push(Clock::now() + std::max(delay, Duration::zero()), std::move(work));
}

}  // namespace rx
