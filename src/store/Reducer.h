// The reducer of a feature and the schedulers its store runs on.
// A reducer is called on the main thread only, one action at a time.
#pragma once

#include <functional>

#include "rx/Scheduler.h"
#include "store/Effect.h"

namespace store {

// Mutates the state for one action and returns the work to start next.
template <class State, class Action>
using Reducer = std::function<Effect<Action>(State&, const Action&)>;

struct Schedulers {
    // The reducer's thread: effects send their actions back through it.
    rx::SchedulerPtr main;
    // Where run() tasks execute.
    rx::SchedulerPtr effects;

    // rx::mainScheduler() (the Qt main thread once the app installs it) and the shared pool.
    static Schedulers standard();
};

}  // namespace store
