// A fixed pool of worker threads for background work ("default quality of service").
// Thread-safe; items run concurrently, in no particular order across threads.
#pragma once

#include <cstddef>
#include <thread>
#include <vector>

#include "rx/Scheduler.h"
#include "rx/detail/TimedWorkQueue.h"

namespace rx {

// Destroying a pool drops work that has not started and joins its workers.
class ThreadPoolScheduler : public Scheduler {
public:
    // 0 picks the number of hardware threads, at least 2.
    explicit ThreadPoolScheduler(std::size_t threads = 0);
    ~ThreadPoolScheduler() override;
    ThreadPoolScheduler(const ThreadPoolScheduler&) = delete;
    ThreadPoolScheduler& operator=(const ThreadPoolScheduler&) = delete;

    // The process-wide pool. It lives until the process exits, so work still in flight at exit
    // never runs against a destroyed pool.
    static SchedulerPtr shared();

    std::size_t threadCount() const { return workers_.size(); }

    Clock::time_point now() const override;
    Disposable schedule(std::function<void()> work) override;
    Disposable scheduleAfter(Duration delay, std::function<void()> work) override;

private:
    detail::TimedWorkQueue queue_;
    std::vector<std::thread> workers_;
};

}  // namespace rx
