// Observable: operators that act on one subscription's values one by one.
#pragma once

#include <optional>

#include "rx/Observable.h"

namespace rx {
namespace detail {

// Wraps `transform` so that an exception it throws reaches the observer as onError instead of
// escaping from onNext.
template <class T, class U>
Observable<U> map(Observable<T> source, std::function<U(const T&)> transform) {
    return Observable<U>::create(
        [source = std::move(source), transform = std::move(transform)](Observer<U> o) {
            return source.subscribe(Observer<T>{[o, transform](const T& value) {
                                                    // An optional lets U be a type without a default
                                                    // constructor, because the value is only built if
                                                    // `transform` succeeds.
                                                    std::optional<U> mapped;
                                                    try {
                                                        mapped.emplace(transform(value));
                                                    } catch (...) {
                                                        o.onError(std::current_exception());
                                                        return;
                                                    }
                                                    // Called outside the try block, so an exception
                                                    // thrown downstream by onNext is not reported as a
                                                    // failure of `transform`.
                                                    o.onNext(*mapped);
                                                },
                                                o.onError, o.onCompleted});
        });
}

}  // namespace detail

// The result type is derived from calling `f` on a T, and `f` is stored in a std::function so it
// can be passed to the shared implementation.
template <class T>
template <class F>
auto Observable<T>::map(F f) const -> Observable<detail::Result<F, T>> {
    using U = detail::Result<F, T>;
    return detail::map<T, U>(*this, std::function<U(const T&)>(std::move(f)));
}

template <class T>
Observable<T> Observable<T>::filter(std::function<bool(const T&)> predicate) const {
    return create([source = *this, predicate = std::move(predicate)](Observer<T> o) {
        return source.subscribe(Observer<T>{[o, predicate](const T& value) {
                                                bool pass = false;
                                                try {
                                                    // An exception from the predicate becomes onError,
                                                    // and the value is dropped.
                                                    pass = predicate(value);
                                                } catch (...) {
                                                    o.onError(std::current_exception());
                                                    return;
                                                }
                                                if (pass) o.onNext(value);
                                            },
                                            o.onError, o.onCompleted});
    });
}

template <class T>
Observable<T> Observable<T>::distinctUntilChanged() const {
    // The default comparison needs T to have operator==.
    return distinctUntilChanged([](const T& a, const T& b) { return a == b; });
}

template <class T>
Observable<T> Observable<T>::distinctUntilChanged(
    std::function<bool(const T&, const T&)> equal) const {
    return create([source = *this, equal = std::move(equal)](Observer<T> o) {
        // One subscription's events never overlap, so the last value needs no lock.
        auto last = std::make_shared<std::optional<T>>();
        return source.subscribe(Observer<T>{[o, equal, last](const T& value) {
                                                bool same = false;
                                                try {
                                                    // The first value always passes because nothing has
                                                    // been seen yet. For 1, 1, 2, 1 the output is 1, 2,
                                                    // 1: only a value equal to the one directly before
                                                    // it is dropped.
                                                    same =
                                                        last->has_value() && equal(**last, value);
                                                } catch (...) {
                                                    o.onError(std::current_exception());
                                                    return;
                                                }
                                                if (same) return;
                                                *last = value;
                                                o.onNext(value);
                                            },
                                            o.onError, o.onCompleted});
    });
}

template <class T>
Observable<T> Observable<T>::startWith(T value) const {
    return create([source = *this, value = std::move(value)](Observer<T> o) {
        // The value is delivered on the subscribing thread before the source is subscribed, so it
        // always comes first.
        o.onNext(value);
        return source.subscribe(o);
    });
}

template <class T>
Observable<T> Observable<T>::take(std::size_t count) const {
    // A count of zero never subscribes the source.
    if (count == 0) return empty();
    return create([source = *this, count](Observer<T> o) {
        auto remaining = std::make_shared<std::size_t>(count);
        // Completing downstream ends this subscription, which disposes the source.
        return source.subscribe(Observer<T>{[o, remaining](const T& value) {
                                                // Guards against values the source delivers after
                                                // this operator has already completed downstream.
                                                if (*remaining == 0) return;
                                                --*remaining;
                                                o.onNext(value);
                                                // For take(2) with a, b, c: a is forwarded, b is
                                                // forwarded and completion follows, and c is
                                                // ignored.
                                                if (*remaining == 0) o.onCompleted();
                                            },
                                            o.onError, o.onCompleted});
    });
}

template <class T>
Observable<T> Observable<T>::skip(std::size_t count) const {
    return create([source = *this, count](Observer<T> o) {
        auto remaining = std::make_shared<std::size_t>(count);
        return source.subscribe(Observer<T>{[o, remaining](const T& value) {
                                                // For skip(2) with a, b, c, d: a and b only
                                                // decrement the counter, and c and d are forwarded.
                                                if (*remaining > 0) {
                                                    --*remaining;
                                                    return;
                                                }
                                                o.onNext(value);
                                            },
                                            o.onError, o.onCompleted});
    });
}

template <class T>
Observable<Unit> Observable<T>::asUnit() const {
    // Each value becomes Unit{}, so only the timing of values is kept.
    return map([](const T&) { return Unit{}; });
}

template <class T>
Observable<T> Observable<T>::ignoreElements() const {
    // Every value is dropped, but errors and completion still pass through.
    return filter([](const T&) { return false; });
}

template <class T>
Observable<T> Observable<T>::doOnNext(std::function<void(const T&)> f) const {
    return create([source = *this, f = std::move(f)](Observer<T> o) {
        return source.subscribe(Observer<T>{[o, f](const T& value) {
                                                // Unlike map and filter, an exception from `f` is
                                                // not caught here, and when `f` throws the value is
                                                // not forwarded.
                                                f(value);
                                                o.onNext(value);
                                            },
                                            o.onError, o.onCompleted});
    });
}

template <class T>
Observable<T> Observable<T>::doOnError(std::function<void(Error)> f) const {
    return create([source = *this, f = std::move(f)](Observer<T> o) {
        return source.subscribe(Observer<T>{o.onNext,
                                            [o, f](Error error) {
                                                // The side effect sees the error before downstream
                                                // does.
                                                f(error);
                                                o.onError(error);
                                            },
                                            o.onCompleted});
    });
}

template <class T>
Observable<T> Observable<T>::doOnCompleted(std::function<void()> f) const {
    return create([source = *this, f = std::move(f)](Observer<T> o) {
        return source.subscribe(Observer<T>{o.onNext, o.onError, [o, f] {
                                                f();
                                                o.onCompleted();
                                            }});
    });
}

template <class T>
Observable<T> Observable<T>::doOnSubscribe(std::function<void()> f) const {
    return create([source = *this, f = std::move(f)](Observer<T> o) {
        // Runs on every subscription, before the source is subscribed.
        f();
        return source.subscribe(o);
    });
}

template <class T>
Observable<T> Observable<T>::doOnDispose(std::function<void()> f) const {
    return create([source = *this, f = std::move(f)](Observer<T> o) {
        Disposable subscription = source.subscribe(o);
        return Disposable([subscription, f] {
            // The source is disposed before `f` runs, so `f` sees a subscription that has already
            // ended.
            subscription.dispose();
            f();
        });
    });
}

}  // namespace rx
