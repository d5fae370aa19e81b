// Runs work on the Qt main thread through the application's event loop. Thread-safe; work
// scheduled while no QCoreApplication exists is dropped.
#pragma once

#include "rx/Scheduler.h"

namespace rx {

// schedule() posts a queued call; scheduleAfter() starts a timer on the main thread.
class MainThreadScheduler : public Scheduler {
public:
    // Also marks the main thread, so currentQueueLabel() reports "main" there. Install it with
    // setMainScheduler() at the composition root.
    static SchedulerPtr instance();

    MainThreadScheduler();

    Clock::time_point now() const override;
    Disposable schedule(std::function<void()> work) override;
    Disposable scheduleAfter(Duration delay, std::function<void()> work) override;
};

}  // namespace rx
