// The scheduler that stands for "the main thread" (Driver, observeOn before a screen).
// Thread-safe.
#pragma once

#include "rx/Scheduler.h"

namespace rx {

// The composition root installs MainThreadScheduler::instance(); until then, and in tests that
// don't install one, it is the ImmediateScheduler.
SchedulerPtr mainScheduler();
// Passing nullptr restores the default.
void setMainScheduler(SchedulerPtr scheduler);

}  // namespace rx
