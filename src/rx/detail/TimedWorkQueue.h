// A time-ordered queue of work items shared by the thread-backed and virtual-time schedulers:
// earliest due first, FIFO among equal due times. Thread-safe; copies share the queue.
#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "rx/Disposable.h"
#include "rx/Scheduler.h"

namespace rx::detail {

class TimedWorkQueue {
public:
    using TimePoint = Scheduler::Clock::time_point;
    using Work = std::function<void()>;

    TimedWorkQueue();

    // The handle removes the item (and releases what it captured) if it has not been taken yet.
    Disposable push(TimePoint due, Work work) const;
    // Blocks until the earliest item is due on the steady clock; false once closed.
    bool waitNext(Work& work) const;
    // Takes the earliest item if it is due at or before `limit`, without waiting.
    bool popDue(TimePoint limit, TimePoint& due, Work& work) const;
    std::optional<TimePoint> nextDue() const;
    // Wakes every waiter and drops pending work; later pushes are dropped too.
    void close() const;

private:
    struct State;
    std::shared_ptr<State> state_;
};

}  // namespace rx::detail
