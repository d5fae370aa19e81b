// Observable: observeOn and subscribeOn.
#pragma once

#include <deque>
#include <mutex>
#include <optional>

#include "rx/Observable.h"

namespace rx {
namespace detail {

// Events queue up and one scheduled drain at a time delivers them, so the observer sees them in
// order and never concurrently, whatever the scheduler.
template <class T>
class ObserveOnState : public std::enable_shared_from_this<ObserveOnState<T>> {
public:
    struct Event {
        std::optional<T> value;
        std::optional<Error> error;  // neither value nor error: completion
    };

    ObserveOnState(Observer<T> downstream, SchedulerPtr scheduler)
        : downstream_(std::move(downstream)), scheduler_(std::move(scheduler)) {}

    // Only the push that finds no drain pending schedules one; later pushes just queue and are
    // taken up by that drain's loop. Pushes after a terminal event or dispose() are dropped.
    void push(Event event) {
        {
            std::lock_guard lock(mutex_);
            if (stopped_) return;
            queue_.push_back(std::move(event));
            if (drainScheduled_) return;
            drainScheduled_ = true;
        }
        SerialDisposable slot;
        // Registered in pending_ before scheduling, so dispose() also cancels a drain that is
        // scheduled but has not run yet; the key is erased once it runs.
        auto key = pending_.insert(slot.asDisposable());
        slot.set(scheduler_->schedule([self = this->shared_from_this(), key] {
            self->pending_.erase(key);
            self->drain();
        }));
    }

    // stopped_ makes a drain in progress quit before its next event; the queue is swapped out so
    // the events are destroyed after the lock is released.
    void dispose() {
        std::deque<Event> dropped;
        {
            std::lock_guard lock(mutex_);
            stopped_ = true;
            dropped.swap(queue_);
        }
        pending_.dispose();
    }

private:
    void drain() {
        for (;;) {
            Event event;
            {
                std::lock_guard lock(mutex_);
                // Clearing drainScheduled_ in the same locked step as the empty check means a
                // concurrent push either lands in the queue first and is delivered by this loop,
                // or sees the flag cleared and schedules a new drain.
                if (stopped_ || queue_.empty()) {
                    drainScheduled_ = false;
                    return;
                }
                event = std::move(queue_.front());
                queue_.pop_front();
                // A terminal event stops the state before it is delivered, so the next iteration
                // ends the loop and later pushes are dropped.
                if (!event.value) stopped_ = true;
            }
            if (event.value) {
                downstream_.onNext(*event.value);
            } else if (event.error) {
                downstream_.onError(*event.error);
            } else {
                downstream_.onCompleted();
            }
        }
    }

    const Observer<T> downstream_;
    const SchedulerPtr scheduler_;
    std::mutex mutex_;
    std::deque<Event> queue_;
    bool drainScheduled_ = false;
    bool stopped_ = false;
    CompositeDisposable pending_;
};

}  // namespace detail

template <class T>
Observable<T> Observable<T>::observeOn(SchedulerPtr scheduler) const {
    // Only delivery moves to the scheduler; the source is subscribed on the calling thread.
    return create([source = *this, scheduler](Observer<T> o) {
        using State = detail::ObserveOnState<T>;
        auto state = std::make_shared<State>(std::move(o), scheduler);
        Disposable subscription =
            source.subscribe(Observer<T>{[state](const T& v) {
                                             state->push(typename State::Event{v, std::nullopt});
                                         },
                                         [state](Error e) {
                                             state->push(typename State::Event{std::nullopt, e});
                                         },
                                         [state] { state->push(typename State::Event{}); }});
        // The upstream subscription is disposed first so no new events are pushed while the state
        // discards its queue.
        return Disposable([state, subscription] {
            subscription.dispose();
            state->dispose();
        });
    });
}

template <class T>
Observable<T> Observable<T>::subscribeOn(SchedulerPtr scheduler) const {
    return create([source = *this, scheduler](Observer<T> o) {
        CompositeDisposable group;
        SerialDisposable scheduled;
        group.add(scheduled.asDisposable());
        // Disposing before the work starts cancels it; disposing while it runs disposes the
        // subscription as soon as the group receives it.
        scheduled.set(scheduler->schedule([source, o, group] { group.add(source.subscribe(o)); }));
        return group.asDisposable();
    });
}

}  // namespace rx
