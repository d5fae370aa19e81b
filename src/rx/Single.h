// A stream of exactly one value or an error, for requests that answer once.
// Same threading rules as Observable; nothing starts before subscribe().
#pragma once

#include <atomic>
#include <memory>

#include "rx/Errors.h"
#include "rx/Observable.h"

namespace rx {

// Wraps an Observable that is expected to emit one value and complete, or fail, and maps each
// operator onto the matching Observable operator. Results are rewrapped through the private
// constructor or fromObservable, so the one-value rule is never checked after construction.
template <class T>
class Single {
public:
    using Element = T;
    using Subscribe = std::function<Disposable(std::function<void(T)> onSuccess,
                                               std::function<void(Error)> onError)>;

    // Only the first call to either callback counts.
    static Single create(Subscribe subscribe) {
        return Single(Observable<T>::create([subscribe = std::move(subscribe)](Observer<T> o) {
            // The flag is shared by both callbacks, so whichever fires first claims it with
            // exchange and later calls of either kind return early.
            auto finished = std::make_shared<std::atomic<bool>>(false);
            return subscribe(
                [o, finished](T value) {
                    // A success emits the value and completes at once. For example, onSuccess(1)
                    // followed by onError(e) yields 1 and completion, and the error is dropped.
                    if (finished->exchange(true)) return;
                    o.onNext(value);
                    o.onCompleted();
                },
                [o, finished](Error error) {
                    if (finished->exchange(true)) return;
                    o.onError(error);
                });
        }));
    }
    static Single just(T value) { return Single(Observable<T>::just(std::move(value))); }
    static Single error(Error error) { return Single(Observable<T>::error(std::move(error))); }
    static Single deferred(std::function<Single<T>()> factory) {
        return Single(Observable<T>::deferred(
            [factory = std::move(factory)] { return factory().asObservable(); }));
    }

    // onSuccess serves as the onNext callback of the wrapped stream, and completion is not
    // reported separately. Leaving onError empty passes an empty callback through.
    Disposable subscribe(std::function<void(const T&)> onSuccess,
                         std::function<void(Error)> onError = {}) const {
        return source_.subscribe(std::move(onSuccess), std::move(onError));
    }

    // Mapping one value yields one value, so the mapped stream is rewrapped directly.
    template <class F>
    auto map(F f) const -> Single<detail::Result<F, T>> {
        return Single<detail::Result<F, T>>::fromObservable(source_.map(std::move(f)));
    }
    // F: const T& -> Single<U>.
    template <class F>
    auto flatMap(F f) const -> Single<typename detail::Result<F, T>::Element> {
        using U = typename detail::Result<F, T>::Element;
        // The outer stream emits once, so exactly one inner Single is subscribed and its single
        // result becomes this result.
        return Single<U>::fromObservable(source_.flatMap(
            [f = std::move(f)](const T& value) { return f(value).asObservable(); }));
    }
    Single observeOn(SchedulerPtr scheduler) const {
        return Single(source_.observeOn(std::move(scheduler)));
    }
    Single subscribeOn(SchedulerPtr scheduler) const {
        return Single(source_.subscribeOn(std::move(scheduler)));
    }
    Single delaySubscription(Scheduler::Duration dueTime, SchedulerPtr scheduler) const {
        return Single(source_.delaySubscription(dueTime, std::move(scheduler)));
    }
    Single timeout(Scheduler::Duration dueTime, SchedulerPtr scheduler) const {
        return Single(source_.timeout(dueTime, std::move(scheduler)));
    }
    Single catchAndReturn(T value) const {
        return Single(source_.catchAndReturn(std::move(value)));
    }
    // The handler returns a Single, which is unwrapped into the Observable that catchError
    // subscribes to after the failure.
    Single catchError(std::function<Single<T>(Error)> handler) const {
        return Single(source_.catchError(
            [handler = std::move(handler)](Error error) { return handler(error).asObservable(); }));
    }
    Single retry(std::size_t maxAttempts) const { return Single(source_.retry(maxAttempts)); }
    Single doOnSuccess(std::function<void(const T&)> f) const {
        return Single(source_.doOnNext(std::move(f)));
    }
    Single doOnError(std::function<void(Error)> f) const {
        return Single(source_.doOnError(std::move(f)));
    }
    Single doOnDispose(std::function<void()> f) const {
        return Single(source_.doOnDispose(std::move(f)));
    }

    // Exposes the wrapped stream, so Observable operators that may emit more than once can be
    // applied to it.
    Observable<T> asObservable() const { return source_; }

    // Trusts `source` to emit one value and complete, or fail.
    static Single fromObservable(Observable<T> source) { return Single(std::move(source)); }

private:
    explicit Single(Observable<T> source) : source_(std::move(source)) {}

    Observable<T> source_;
};

// Converts any stream by keeping only its first value. For example, a source that emits 1, then 2,
// then completes yields 1 and completion. The 2 and the later completion are dropped because the
// flag is already set.
template <class T>
Single<T> Observable<T>::asSingle() const {
    return Single<T>::fromObservable(Observable<T>::create([source = *this](Observer<T> o) {
        auto done = std::make_shared<std::atomic<bool>>(false);
        return source.subscribe(Observer<T>{[o, done](const T& value) {
                                                if (done->exchange(true)) return;
                                                o.onNext(value);
                                                o.onCompleted();
                                            },
                                            o.onError,
                                            [o, done] {
                                                // Completion with no value before it becomes a
                                                // NoElementsError. Errors from the source pass
                                                // straight through without checking the flag.
                                                if (done->exchange(true)) return;
                                                o.onError(
                                                    std::make_exception_ptr(NoElementsError()));
                                            }});
    }));
}

}  // namespace rx
