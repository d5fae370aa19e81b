// Observable: recovering from errors.
#pragma once

#include <algorithm>
#include <atomic>
#include <mutex>

#include "rx/Observable.h"

namespace rx {
namespace detail {

// Resubscribes in a loop rather than recursively, so a source that fails synchronously many
// times does not grow the stack.
template <class T>
class RetryState : public std::enable_shared_from_this<RetryState<T>> {
public:
    RetryState(Observable<T> source, Observer<T> downstream, std::size_t attempts)
        : source_(std::move(source)), downstream_(std::move(downstream)), remaining_(attempts) {}

    // A synchronous failure inside subscribe calls failed and then re-enters run on the same
    // stack. That nested call only sets again_ and returns, and the outer loop does the
    // resubscribe.
    void run() {
        {
            std::lock_guard lock(mutex_);
            if (looping_) {
                again_ = true;
                return;
            }
            looping_ = true;
        }
        auto self = this->shared_from_this();
        for (;;) {
            // The attempt is counted before subscribing. For example, retry(3) against a source
            // that always fails synchronously subscribes three times, with remaining_ going 2, 1,
            // 0, and then forwards the error once.
            --remaining_;
            // Only errors are routed through failed; values and completion go straight downstream.
            assignLater(subscription_, [&] {
                return source_.subscribe(Observer<T>{downstream_.onNext,
                                                     [self](Error error) { self->failed(error); },
                                                     downstream_.onCompleted});
            });
            std::lock_guard lock(mutex_);
            // The loop stops when no new failure asked for another attempt, or once the
            // subscription has been disposed from downstream.
            if (!again_ || subscription_.isDisposed()) {
                looping_ = false;
                return;
            }
            again_ = false;
        }
    }

    SerialDisposable subscription() const { return subscription_; }

private:
    void failed(Error error) {
        // A failure that arrives later on another thread takes the else branch and starts a fresh
        // loop through run.
        if (remaining_.load() == 0) {
            downstream_.onError(error);
        } else {
            run();
        }
    }

    const Observable<T> source_;
    const Observer<T> downstream_;
    std::atomic<std::size_t> remaining_;
    SerialDisposable subscription_;
    std::mutex mutex_;
    bool looping_ = false;
    bool again_ = false;
};

}  // namespace detail

template <class T>
Observable<T> Observable<T>::retry(std::size_t maxAttempts) const {
    return create([source = *this, maxAttempts](Observer<T> o) {
        // A count of 0 is raised to 1, so retry(0) still subscribes once.
        auto state = std::make_shared<detail::RetryState<T>>(source, std::move(o),
                                                             std::max<std::size_t>(maxAttempts, 1));
        state->run();
        return state->subscription().asDisposable();
    });
}

template <class T>
Observable<T> Observable<T>::catchAndReturn(T value) const {
    return create([source = *this, value = std::move(value)](Observer<T> o) {
        return source.subscribe(Observer<T>{o.onNext,
                                            [o, value](Error) {
                                                o.onNext(value);
                                                o.onCompleted();
                                            },
                                            o.onCompleted});
    });
}

template <class T>
Observable<T> Observable<T>::catchError(std::function<Observable<T>(Error)> handler) const {
    return create([source = *this, handler = std::move(handler)](Observer<T> o) {
        SerialDisposable subscription;
        detail::assignLater(subscription, [&] {
            return source.subscribe(Observer<T>{o.onNext,
                                                [o, handler, subscription](Error error) {
                                                    Observable<T> next;
                                                    try {
                                                        next = handler(error);
                                                    } catch (...) {
                                                        o.onError(std::current_exception());
                                                        return;
                                                    }
                                                    // Setting the slot disposes the failed subscription.
                                                    // Because copies of the SerialDisposable share one
                                                    // holder, the disposable returned below also covers
                                                    // the replacement.
                                                    subscription.set(next.subscribe(o));
                                                },
                                                o.onCompleted});
        });
        return subscription.asDisposable();
    });
}

}  // namespace rx
