// Observable: debounce, throttleLatest, delay, delaySubscription and timeout. Every one takes the
// scheduler that owns its clock, so tests run them on virtual time.
#pragma once

#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>

#include "rx/Errors.h"
#include "rx/Observable.h"

namespace rx {
namespace detail {

// Emits a value only once dueTime_ has passed with no newer value; each value replaces pending_
// and restarts the timer. E.g. with dueTime_ 100, values a at 0 and b at 50 give one onNext(b) at
// 150, and a is never emitted.
template <class T>
class DebounceState : public std::enable_shared_from_this<DebounceState<T>> {
public:
    DebounceState(Observer<T> downstream, Scheduler::Duration dueTime, SchedulerPtr scheduler)
        : downstream_(std::move(downstream)), dueTime_(dueTime), scheduler_(std::move(scheduler)) {}

    void next(const T& value) {
        std::uint64_t id;
        {
            std::lock_guard lock(gate_);
            if (done_) return;
            pending_ = value;
            // Tags the timer with this value; a replaced timer that is already running sees an
            // older id in fire() and does nothing.
            id = ++latest_;
        }
        // The previous timer is cancelled by the replacement.
        timer_.set(scheduler_->scheduleAfter(
            dueTime_, [self = this->shared_from_this(), id] { self->fire(id); }));
    }
    void complete() {
        {
            std::lock_guard lock(gate_);
            if (done_) return;
            done_ = true;
            // A value still waiting for its timer is emitted before completion instead of being
            // lost.
            if (pending_) {
                T value = std::move(*pending_);
                pending_.reset();
                downstream_.onNext(value);
            }
            downstream_.onCompleted();
        }
        // Cancelled outside gate_; a fire() that is already running finds done_ set and returns.
        timer_.dispose();
    }
    void fail(const Error& error) {
        {
            std::lock_guard lock(gate_);
            if (done_) return;
            done_ = true;
            // An error drops the waiting value instead of flushing it.
            pending_.reset();
            downstream_.onError(error);
        }
        timer_.dispose();
    }

    // Exposed so the operator can add the timer to the subscription's group and cancel it on
    // dispose.
    const SerialDisposable& timer() const { return timer_; }

private:
    void fire(std::uint64_t id) {
        std::lock_guard lock(gate_);
        if (done_ || id != latest_ || !pending_) return;
        T value = std::move(*pending_);
        pending_.reset();
        downstream_.onNext(value);
    }

    std::recursive_mutex gate_;
    const Observer<T> downstream_;
    const Scheduler::Duration dueTime_;
    const SchedulerPtr scheduler_;
    std::optional<T> pending_;
    std::uint64_t latest_ = 0;
    bool done_ = false;
    SerialDisposable timer_;
};

// The first value passes at once and opens an interval; values arriving within it overwrite
// pending_, and at its end the latest is emitted and a new interval opens. E.g. with interval_
// 100: a at 0 is emitted, b at 30 and c at 60 leave c, emitted at 100; if nothing arrives by 200
// the window closes and the next value passes at once.
template <class T>
class ThrottleState : public std::enable_shared_from_this<ThrottleState<T>> {
public:
    ThrottleState(Observer<T> downstream, Scheduler::Duration interval, SchedulerPtr scheduler)
        : downstream_(std::move(downstream)),
          interval_(interval),
          scheduler_(std::move(scheduler)) {}

    void next(const T& value) {
        std::lock_guard lock(gate_);
        if (done_) return;
        if (waiting_) {
            pending_ = value;
            return;
        }
        downstream_.onNext(value);
        wait();
    }
    void complete() {
        {
            std::lock_guard lock(gate_);
            if (done_) return;
            done_ = true;
            // Completion flushes the held value at once rather than waiting for the interval to
            // end.
            if (pending_) {
                T value = std::move(*pending_);
                pending_.reset();
                downstream_.onNext(value);
            }
            downstream_.onCompleted();
        }
        timer_.dispose();
    }
    void fail(const Error& error) {
        {
            std::lock_guard lock(gate_);
            if (done_) return;
            done_ = true;
            pending_.reset();
            downstream_.onError(error);
        }
        timer_.dispose();
    }

    const SerialDisposable& timer() const { return timer_; }

private:
    // Under gate_.
    void wait() {
        waiting_ = true;
        // Replaces, and so cancels, any earlier interval timer.
        timer_.set(scheduler_->scheduleAfter(
            interval_, [self = this->shared_from_this()] { self->intervalEnded(); }));
    }
    void intervalEnded() {
        std::lock_guard lock(gate_);
        if (done_) return;
        // An interval with nothing held ends the throttling, so waiting_ is cleared.
        if (!pending_) {
            waiting_ = false;
            return;
        }
        T value = std::move(*pending_);
        pending_.reset();
        downstream_.onNext(value);
        wait();
    }

    std::recursive_mutex gate_;
    const Observer<T> downstream_;
    const Scheduler::Duration interval_;
    const SchedulerPtr scheduler_;
    std::optional<T> pending_;
    bool waiting_ = false;
    bool done_ = false;
    SerialDisposable timer_;
};

// Events wait in a queue with their due times and a single timer drains it, so order holds even
// on a scheduler that runs timers concurrently.
template <class T>
class DelayState : public std::enable_shared_from_this<DelayState<T>> {
public:
    // Each event is due dueTime_ after it arrived, so the queue stays in due order as long as the
    // scheduler's clock does not go backwards.
    DelayState(Observer<T> downstream, Scheduler::Duration dueTime, SchedulerPtr scheduler)
        : downstream_(std::move(downstream)), dueTime_(dueTime), scheduler_(std::move(scheduler)) {}

    // No value stands for completion.
    void push(std::optional<T> value) {
        std::lock_guard lock(gate_);
        if (done_) return;
        // Completion is queued like a value so it follows the values still waiting; an error skips
        // the queue in fail().
        queue_.push_back({scheduler_->now() + dueTime_, std::move(value)});
        if (timerActive_) return;
        timerActive_ = true;
        // timerActive_ is clear only when the queue was empty, so the new item is the front and is
        // due exactly dueTime_ from now.
        arm(dueTime_);
    }
    void fail(const Error& error) {
        {
            std::lock_guard lock(gate_);
            if (done_) return;
            done_ = true;
            // Values still waiting are dropped; the error is delivered at once.
            queue_.clear();
            downstream_.onError(error);
        }
        timer_.dispose();
    }

    const SerialDisposable& timer() const { return timer_; }

private:
    struct Item {
        Scheduler::Clock::time_point due;
        std::optional<T> value;
    };

    void arm(Scheduler::Duration after) {
        timer_.set(
            scheduler_->scheduleAfter(after, [self = this->shared_from_this()] { self->drain(); }));
    }
    void drain() {
        std::lock_guard lock(gate_);
        // Delivers every item whose due time has passed. E.g. with dueTime_ 100, values at 0 and
        // 30 are due at 100 and 130; the timer at 100 emits the first and re-arms for the
        // remaining 30.
        while (!done_ && !queue_.empty() && queue_.front().due <= scheduler_->now()) {
            Item item = std::move(queue_.front());
            queue_.pop_front();
            if (item.value) {
                downstream_.onNext(*item.value);
            } else {
                done_ = true;
                downstream_.onCompleted();
            }
        }
        // With the flag cleared, the next push() arms a fresh timer.
        if (done_ || queue_.empty()) {
            timerActive_ = false;
            return;
        }
        arm(queue_.front().due - scheduler_->now());
    }

    std::recursive_mutex gate_;
    const Observer<T> downstream_;
    const Scheduler::Duration dueTime_;
    const SchedulerPtr scheduler_;
    std::deque<Item> queue_;
    bool timerActive_ = false;
    bool done_ = false;
    SerialDisposable timer_;
};

// Fails with TimeoutError when dueTime_ passes without a value, counted first from the
// subscription and then from each value. latest_ numbers the values; a timer acts only if its id
// is still the latest.
template <class T>
class TimeoutState : public std::enable_shared_from_this<TimeoutState<T>> {
public:
    TimeoutState(Observer<T> downstream, Scheduler::Duration dueTime, SchedulerPtr scheduler)
        : downstream_(std::move(downstream)), dueTime_(dueTime), scheduler_(std::move(scheduler)) {}

    // Id 0 stands for the subscription itself; the first value's id 1 makes this timer stale.
    void start() { arm(0); }
    void next(const T& value) {
        std::uint64_t id;
        {
            std::lock_guard lock(gate_);
            if (done_) return;
            id = ++latest_;
            downstream_.onNext(value);
        }
        arm(id);
    }
    void finish(const std::optional<Error>& error) {
        {
            std::lock_guard lock(gate_);
            if (done_) return;
            done_ = true;
            if (error) {
                downstream_.onError(*error);
            } else {
                downstream_.onCompleted();
            }
        }
        timer_.dispose();
    }

    const SerialDisposable& timer() const { return timer_; }

private:
    void arm(std::uint64_t id) {
        // Reserving the slot before scheduling keeps the order of arm() calls: a timer whose slot
        // was replaced before scheduleAfter returned is disposed instead of displacing the newer
        // one.
        assignLater(timer_, [&] {
            return scheduler_->scheduleAfter(dueTime_, [self = this->shared_from_this(), id] {
                std::lock_guard lock(self->gate_);
                if (self->done_ || id != self->latest_) return;
                // Marks the state done, so a value or completion arriving after the timeout is
                // ignored.
                self->done_ = true;
                self->downstream_.onError(std::make_exception_ptr(TimeoutError()));
            });
        });
    }

    std::recursive_mutex gate_;
    const Observer<T> downstream_;
    const Scheduler::Duration dueTime_;
    const SchedulerPtr scheduler_;
    std::uint64_t latest_ = 0;
    bool done_ = false;
    SerialDisposable timer_;
};

}  // namespace detail

template <class T>
Observable<T> Observable<T>::debounce(Scheduler::Duration dueTime, SchedulerPtr scheduler) const {
    return create([source = *this, dueTime, scheduler](Observer<T> o) {
        auto state = std::make_shared<detail::DebounceState<T>>(std::move(o), dueTime, scheduler);
        CompositeDisposable group;
        // The timer is in the group before the source is subscribed, so disposing the result
        // cancels a pending emission.
        group.add(state->timer().asDisposable());
        group.add(source.subscribe(Observer<T>{[state](const T& v) { state->next(v); },
                                               [state](Error e) { state->fail(e); },
                                               [state] { state->complete(); }}));
        return group.asDisposable();
    });
}

template <class T>
Observable<T> Observable<T>::throttleLatest(Scheduler::Duration interval,
                                            SchedulerPtr scheduler) const {
    return create([source = *this, interval, scheduler](Observer<T> o) {
        auto state = std::make_shared<detail::ThrottleState<T>>(std::move(o), interval, scheduler);
        CompositeDisposable group;
        group.add(state->timer().asDisposable());
        group.add(source.subscribe(Observer<T>{[state](const T& v) { state->next(v); },
                                               [state](Error e) { state->fail(e); },
                                               [state] { state->complete(); }}));
        return group.asDisposable();
    });
}

template <class T>
Observable<T> Observable<T>::delay(Scheduler::Duration dueTime, SchedulerPtr scheduler) const {
    return create([source = *this, dueTime, scheduler](Observer<T> o) {
        auto state = std::make_shared<detail::DelayState<T>>(std::move(o), dueTime, scheduler);
        CompositeDisposable group;
        group.add(state->timer().asDisposable());
        group.add(source.subscribe(Observer<T>{[state](const T& v) { state->push(v); },
                                               [state](Error e) { state->fail(e); },
                                               [state] { state->push(std::nullopt); }}));
        return group.asDisposable();
    });
}

template <class T>
Observable<T> Observable<T>::delaySubscription(Scheduler::Duration dueTime,
                                               SchedulerPtr scheduler) const {
    return create([source = *this, dueTime, scheduler](Observer<T> o) {
        SerialDisposable subscription;
        // The same serial first holds the scheduled work and then the subscription: disposing
        // before the delay cancels the work, later it ends the subscription. The outer assignLater
        // matters when the work runs before scheduleAfter returns; the scheduler handle then goes
        // into a replaced slot and is disposed rather than overwriting the subscription.
        detail::assignLater(subscription, [&] {
            return scheduler->scheduleAfter(dueTime, [source, o, subscription] {
                detail::assignLater(subscription, [&] { return source.subscribe(o); });
            });
        });
        return subscription.asDisposable();
    });
}

template <class T>
Observable<T> Observable<T>::timeout(Scheduler::Duration dueTime, SchedulerPtr scheduler) const {
    return create([source = *this, dueTime, scheduler](Observer<T> o) {
        auto state = std::make_shared<detail::TimeoutState<T>>(std::move(o), dueTime, scheduler);
        CompositeDisposable group;
        group.add(state->timer().asDisposable());
        // Started before subscribing, so a source that emits synchronously replaces this first
        // timer with one armed for its value.
        state->start();
        group.add(source.subscribe(Observer<T>{[state](const T& v) { state->next(v); },
                                               [state](Error e) { state->finish(e); },
                                               [state] { state->finish(std::nullopt); }}));
        return group.asDisposable();
    });
}

}  // namespace rx
