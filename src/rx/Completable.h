// A stream that only completes or fails, for work without a result. Nothing starts before
// subscribe(). Same threading rules as Observable.
#pragma once

#include <vector>

#include "rx/Observable.h"

namespace rx {

class Completable {
public:
    using Subscribe = std::function<Disposable(std::function<void()> onCompleted,
                                               std::function<void(Error)> onError)>;

    // Completes at once, like empty().
    Completable();

    // Only the first call to either callback counts.
    static Completable create(Subscribe subscribe);
    static Completable empty();
    static Completable never();
    static Completable error(Error error);
    static Completable deferred(std::function<Completable()> factory);
    // Starts all, without waiting; completes when all have completed; the first error is passed
    // on and disposes the rest. An empty list completes at once.
    static Completable merge(std::vector<Completable> sources);
    // Starts all, without waiting, and ends only once every one has ended: then fails with the
    // first error reported, or completes. For work whose outcome must be settled before anyone
    // is told it failed. An empty list completes at once.
    static Completable mergeDelayError(std::vector<Completable> sources);

    Disposable subscribe(std::function<void()> onCompleted,
                         std::function<void(Error)> onError = {}) const;

    // Subscribes to `next` once this one has completed.
    Completable andThen(Completable next) const;
    template <class T>
    Observable<T> andThen(Observable<T> next) const {
        return Observable<T>::create([self = *this, next = std::move(next)](Observer<T> o) {
            SerialDisposable subscription;
            detail::assignLater(subscription, [&] {
                return self.subscribe(
                    [o, next, subscription] {
                        detail::assignLater(subscription, [&] { return next.subscribe(o); });
                    },
                    o.onError);
            });
            return subscription.asDisposable();
        });
    }
    template <class T>
    Single<T> andThen(Single<T> next) const {
        return Single<T>::fromObservable(andThen(next.asObservable()));
    }

    Completable observeOn(SchedulerPtr scheduler) const;
    Completable subscribeOn(SchedulerPtr scheduler) const;
    Completable delaySubscription(Scheduler::Duration dueTime, SchedulerPtr scheduler) const;
    Completable retry(std::size_t maxAttempts) const;
    Completable catchError(std::function<Completable(Error)> handler) const;
    // Swallows the error and completes.
    Completable onErrorComplete() const;
    Completable doOnCompleted(std::function<void()> f) const;
    Completable doOnError(std::function<void(Error)> f) const;
    Completable doOnDispose(std::function<void()> f) const;

    // Emits no values; carries only the terminal event.
    template <class T = Unit>
    Observable<T> asObservable() const {
        if constexpr (std::is_same_v<T, Unit>) {
            return source_;
        } else {
            return andThen(Observable<T>::empty());
        }
    }

    // Trusts `source` to emit no values.
    static Completable fromObservable(Observable<Unit> source);

private:
    explicit Completable(Observable<Unit> source);

    Observable<Unit> source_;
};

template <class T>
Completable Observable<T>::asCompletable() const {
    return Completable::fromObservable(ignoreElements().asUnit());
}

}  // namespace rx
