/*
 * Completable wraps an Observable<Unit> that carries only a terminal event, and most operators
 * forward to that observable and rewrap the result. create() guards the user's callbacks so one
 * terminal event gets through, merge() and mergeDelayError() hand all sources to MergeState with
 * an error mode, and subscribe() passes no onNext.
 */
#include "rx/Completable.h"

#include <atomic>

#include "rx/detail/MergeState.h"

namespace rx {

namespace {

// Every source subscribed in order without waiting; see merge() and mergeDelayError().
Observable<Unit> mergeWith(std::vector<Completable> sources, detail::ErrorMode errorMode) {
    return Observable<Unit>::create([sources = std::move(sources), errorMode](Observer<Unit> o) {
        // An empty list is settled here, before any MergeState is made, and returns an empty
        // Disposable.
        if (sources.empty()) {
            o.onCompleted();
            return Disposable();
        }
        auto state =
            std::make_shared<detail::MergeState<Unit>>(std::move(o), sources.size(), errorMode);
        // Sources are subscribed in list order; one that ends synchronously does so before the
        // next is subscribed.
        for (const auto& source : sources) state->subscribe(source.asObservable());
        // Disposing the result disposes the group holding every inner subscription.
        return state->group().asDisposable();
    });
}

}  // namespace

Completable::Completable() : Completable(Observable<Unit>::empty()) {}

Completable::Completable(Observable<Unit> source) : source_(std::move(source)) {}

Completable Completable::fromObservable(Observable<Unit> source) {
    return Completable(std::move(source));
}

Completable Completable::create(Subscribe subscribe) {
    return Completable(
        Observable<Unit>::create([subscribe = std::move(subscribe)](Observer<Unit> o) {
            // Shared by both callbacks; exchange(true) returns the previous value atomically, so
            // exactly one call sees false. Example: onCompleted and then onError, and the second
            // sees true and is dropped.
            auto finished = std::make_shared<std::atomic<bool>>(false);
            // The Disposable returned by the user's function becomes the subscription's own.
            return subscribe(
                [o, finished] {
                    if (!finished->exchange(true)) o.onCompleted();
                },
                [o, finished](Error error) {
                    if (!finished->exchange(true)) o.onError(error);
                });
        }));
}

Completable Completable::empty() {
    return Completable(Observable<Unit>::empty());
}

Completable Completable::never() {
    return Completable(Observable<Unit>::never());
}

Completable Completable::error(Error error) {
    return Completable(Observable<Unit>::error(std::move(error)));
}

Completable Completable::deferred(std::function<Completable()> factory) {
    // The factory runs per subscription, so each subscriber gets a fresh Completable.
    return Completable(Observable<Unit>::deferred(
        [factory = std::move(factory)] { return factory().asObservable(); }));
}

Completable Completable::merge(std::vector<Completable> sources) {
    return Completable(mergeWith(std::move(sources), detail::ErrorMode::immediate));
}

Completable Completable::mergeDelayError(std::vector<Completable> sources) {
    return Completable(mergeWith(std::move(sources), detail::ErrorMode::afterAll));
}

Disposable Completable::subscribe(std::function<void()> onCompleted,
                                  std::function<void(Error)> onError) const {
    // onNext is null because the source carries no values; a default onError stays empty.
    return source_.subscribe(Observer<Unit>{nullptr, std::move(onError), std::move(onCompleted)});
}

Completable Completable::andThen(Completable next) const {
    // Forwards to the Observable overload, so next is subscribed only after completion and an
    // error skips it.
    return Completable(andThen(next.source_));
}

Completable Completable::observeOn(SchedulerPtr scheduler) const {
    return Completable(source_.observeOn(std::move(scheduler)));
}

Completable Completable::subscribeOn(SchedulerPtr scheduler) const {
    return Completable(source_.subscribeOn(std::move(scheduler)));
}

Completable Completable::delaySubscription(Scheduler::Duration dueTime,
                                           SchedulerPtr scheduler) const {
    return Completable(source_.delaySubscription(dueTime, std::move(scheduler)));
}

Completable Completable::retry(std::size_t maxAttempts) const {
    return Completable(source_.retry(maxAttempts));
}

Completable Completable::catchError(std::function<Completable(Error)> handler) const {
    return Completable(source_.catchError(
        [handler = std::move(handler)](Error error) { return handler(error).source_; }));
}

Completable Completable::onErrorComplete() const {
    // Every error is replaced by an empty observable, which completes.
    return Completable(source_.catchError([](Error) { return Observable<Unit>::empty(); }));
}

Completable Completable::doOnCompleted(std::function<void()> f) const {
    return Completable(source_.doOnCompleted(std::move(f)));
}

Completable Completable::doOnError(std::function<void(Error)> f) const {
    return Completable(source_.doOnError(std::move(f)));
}

Completable Completable::doOnDispose(std::function<void()> f) const {
    return Completable(source_.doOnDispose(std::move(f)));
}

}  // namespace rx
