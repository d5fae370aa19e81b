// Where and when work runs. Every time-based operator takes a Scheduler, so tests can swap in
// virtual time. Implementations are thread-safe: work may be scheduled from any thread.
#pragma once

#include <chrono>
#include <functional>
#include <memory>

#include "rx/Disposable.h"

namespace rx {

class Scheduler {
public:
    using Clock = std::chrono::steady_clock;
    // Any std::chrono duration converts to this at call sites (milliseconds, seconds, ...).
    using Duration = std::chrono::nanoseconds;

    virtual ~Scheduler();

    virtual Clock::time_point now() const = 0;
    // Runs `work` as soon as possible; disposing the result before it starts cancels it.
    virtual Disposable schedule(std::function<void()> work) = 0;
    // Runs `work` once `delay` has passed; disposing the result before it starts cancels it.
    virtual Disposable scheduleAfter(Duration delay, std::function<void()> work) = 0;
};

using SchedulerPtr = std::shared_ptr<Scheduler>;

}  // namespace rx
