// Runs work on the calling thread, right away. Useful where a pipeline must stay synchronous and
// as the default main scheduler of tests; scheduleAfter blocks the caller for the delay.
#pragma once

#include "rx/Scheduler.h"

namespace rx {

class ImmediateScheduler : public Scheduler {
public:
    static SchedulerPtr instance();

    Clock::time_point now() const override;
    Disposable schedule(std::function<void()> work) override;
    Disposable scheduleAfter(Duration delay, std::function<void()> work) override;
};

}  // namespace rx
