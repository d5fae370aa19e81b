// An observer that records every event with the time of its scheduler, for tests. Copies share
// the record. Thread-safe.
#pragma once

#include <memory>
#include <mutex>
#include <vector>

#include "rx/Recorded.h"

namespace rx {

// Records events into a State shared by all copies. Each event is stamped with the clock
// scheduler's time since its epoch, which for VirtualTimeScheduler equals clockNow().
template <class T>
class TestableObserver {
public:
    explicit TestableObserver(SchedulerPtr clock)
        : state_(std::make_shared<State>()), clock_(std::move(clock)) {}

    // Each callback captures a copy of this object, so events recorded through the returned
    // observer appear in events() of the original.
    Observer<T> asObserver() const {
        return {[self = *this](const T& v) {
                    self.record({self.now(), EventKind::next, v, {}});
                },
                [self = *this](Error e) {
                    self.record({self.now(), EventKind::error, std::nullopt, e});
                },
                [self = *this] {
                    self.record({self.now(), EventKind::completed, std::nullopt, {}});
                }};
    }
    operator Observer<T>() const { return asObserver(); }

    std::vector<Recorded<T>> events() const {
        std::lock_guard lock(state_->mutex);
        return state_->events;
    }
    std::vector<T> values() const {
        std::lock_guard lock(state_->mutex);
        std::vector<T> result;
        for (const auto& e : state_->events) {
            // Only next events carry a value; error and completion events are recorded with none,
            // so they are skipped here.
            if (e.value) result.push_back(*e.value);
        }
        return result;
    }

private:
    struct State {
        std::mutex mutex;
        std::vector<Recorded<T>> events;
    };

    Scheduler::Duration now() const {
        auto clock = clock_.lock();
        // If the scheduler has already been destroyed, events are stamped at time zero.
        return clock ? clock->now().time_since_epoch() : Scheduler::Duration::zero();
    }
    void record(Recorded<T> event) const {
        std::lock_guard lock(state_->mutex);
        state_->events.push_back(std::move(event));
    }

    std::shared_ptr<State> state_;
    // Weak: recorded callbacks often sit in the scheduler's own queue.
    std::weak_ptr<Scheduler> clock_;
};

}  // namespace rx
