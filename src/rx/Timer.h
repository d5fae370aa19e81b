// Streams made by the clock of a scheduler.
#pragma once

#include "rx/Observable.h"

namespace rx {

// One Unit after `dueTime`, then completion.
Observable<Unit> timer(Scheduler::Duration dueTime, SchedulerPtr scheduler);
// 0, 1, 2, ... every `period`, the first after one period; never completes. Ticks are scheduled
// against the start time, so they do not drift.
Observable<long> interval(Scheduler::Duration period, SchedulerPtr scheduler);

}  // namespace rx
