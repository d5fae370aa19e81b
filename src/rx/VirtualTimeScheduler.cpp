/*
 * Keeps virtual time as an atomic count of Duration ticks, and `at` turns a duration since zero
 * into a Clock time point to use as a queue key. Scheduling only pushes items; they run solely
 * inside advanceTo and start, on the calling thread. The clock is moved to each item's due time
 * before that item runs.
 */
#include "rx/VirtualTimeScheduler.h"

#include <algorithm>

namespace rx {
namespace {

Scheduler::Clock::time_point at(Scheduler::Duration sinceZero) {
    return Scheduler::Clock::time_point(
        std::chrono::duration_cast<Scheduler::Clock::duration>(sinceZero));
}

}  // namespace

VirtualTimeScheduler::VirtualTimeScheduler() = default;

Scheduler::Clock::time_point VirtualTimeScheduler::now() const {
    return at(clockNow());
}

Scheduler::Duration VirtualTimeScheduler::clockNow() const {
    return Duration(clock_.load());
}

Disposable VirtualTimeScheduler::schedule(std::function<void()> work) {
    return queue_.push(now(), std::move(work));
}

Disposable VirtualTimeScheduler::scheduleAfter(Duration delay, std::function<void()> work) {
    return queue_.push(at(clockNow() + std::max(delay, Duration::zero())), std::move(work));
}

Disposable VirtualTimeScheduler::scheduleAt(Duration sinceZero, std::function<void()> work) {
    // Past times are clamped to now. For example, scheduleAt(200ms) at clock 500ms is due at
    // 500ms.
    return queue_.push(at(std::max(sinceZero, clockNow())), std::move(work));
}

bool VirtualTimeScheduler::hasPendingWork() const {
    return queue_.nextDue().has_value();
}

void VirtualTimeScheduler::advanceBy(Duration delta) {
    advanceTo(clockNow() + delta);
}

void VirtualTimeScheduler::advanceTo(Duration sinceZero) {
    detail::TimedWorkQueue::TimePoint due;
    detail::TimedWorkQueue::Work work;
    // The loop asks the queue again after every item, so work scheduled by a running item that is
    // due by the target also runs in this call.
    while (queue_.popDue(at(sinceZero), due, work)) {
        // The clock is set before the item runs, so now() inside the work returns the item's own
        // time. max keeps the clock from moving backwards.
        clock_.store(std::max(clockNow(), due.time_since_epoch()).count());
        work();
        work = nullptr;
    }
    // For example, at clock 0 with items at 100ms and 250ms, advanceTo(300ms) runs both with the
    // clock at 100 and then 250, and finally sets it to 300. advanceTo(50ms) at clock 100ms leaves
    // it at 100.
    clock_.store(std::max(clockNow(), sinceZero).count());
}

void VirtualTimeScheduler::start() {
    detail::TimedWorkQueue::TimePoint due;
    detail::TimedWorkQueue::Work work;
    // Uses the largest time point as the limit, so the loop ends only when the queue is empty, and
    // the clock stays at the last item's time.
    while (queue_.popDue(detail::TimedWorkQueue::TimePoint::max(), due, work)) {
        clock_.store(std::max(clockNow(), due.time_since_epoch()).count());
        work();
        work = nullptr;
    }
}

}  // namespace rx
