/*
 * Builds clock-driven streams on top of scheduleAfter. timer schedules one item per subscription.
 * interval keeps an IntervalState that schedules the next tick only after the current one has run.
 * Each tick is aimed at an absolute time computed from the start time, so late ticks do not push
 * later ones back. The SerialDisposable ticks is both the pending tick and the subscription handed
 * back.
 */
#include "rx/Timer.h"

namespace rx {
namespace {

struct IntervalState : std::enable_shared_from_this<IntervalState> {
    IntervalState(Observer<long> downstream, Scheduler::Duration period, SchedulerPtr scheduler)
        : downstream(std::move(downstream)),
          period(period),
          scheduler(std::move(scheduler)),
          start(this->scheduler->now()) {}

    void arm() {
        // The due time is measured from the start, not from the last tick. For example, with a
        // 100ms period and count 2, the tick is due at start+300ms. If now is start+305ms, the
        // delay is -5ms, which the schedulers shown treat as zero.
        auto due = start + period * (count + 1);
        detail::assignLater(ticks, [&] {
            return scheduler->scheduleAfter(due - scheduler->now(),
                                            [self = shared_from_this()] { self->tick(); });
        });
    }
    void tick() {
        downstream.onNext(count++);
        // Disposing the subscription disposes ticks, which stops re-arming after the current tick.
        if (!ticks.isDisposed()) arm();
    }

    const Observer<long> downstream;
    const Scheduler::Duration period;
    const SchedulerPtr scheduler;
    const Scheduler::Clock::time_point start;
    long count = 0;
    SerialDisposable ticks;
};

}  // namespace

Observable<Unit> timer(Scheduler::Duration dueTime, SchedulerPtr scheduler) {
    return Observable<Unit>::create([dueTime, scheduler](Observer<Unit> o) {
        return scheduler->scheduleAfter(dueTime, [o] {
            o.onNext(Unit{});
            o.onCompleted();
        });
    });
}

Observable<long> interval(Scheduler::Duration period, SchedulerPtr scheduler) {
    return Observable<long>::create([period, scheduler](Observer<long> o) {
        auto state = std::make_shared<IntervalState>(std::move(o), period, scheduler);
        state->arm();
        return state->ticks.asDisposable();
    });
}

}  // namespace rx
