/*
 * Runs work inline on the calling thread and returns an empty Disposable, since the work has
 * already finished and nothing is left to cancel; one shared instance serves every caller.
 */
#include "rx/ImmediateScheduler.h"

#include <thread>

namespace rx {

SchedulerPtr ImmediateScheduler::instance() {
    static const SchedulerPtr scheduler = std::make_shared<ImmediateScheduler>();
    return scheduler;
}

Scheduler::Clock::time_point ImmediateScheduler::now() const {
    return Clock::now();
}

Disposable ImmediateScheduler::schedule(std::function<void()> work) {
    work();
    return Disposable();
}

Disposable ImmediateScheduler::scheduleAfter(Duration delay, std::function<void()> work) {
    if (delay > Duration::zero()) std::this_thread::sleep_for(delay);
    work();
    return Disposable();
}

}  // namespace rx
