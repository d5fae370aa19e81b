// A stream for the UI: delivers on the main scheduler, never fails, and replays its latest value
// to each new subscriber (shareReplay(1)). Subscribe with drive().
#pragma once

#include "rx/MainScheduler.h"
#include "rx/Observable.h"

namespace rx {

template <class T>
class Driver {
public:
    using Element = T;

    // Emits nothing.
    Driver() = default;

    static Driver just(T value) { return fromSafe(Observable<T>::just(std::move(value))); }
    static Driver empty() { return fromSafe(Observable<T>::empty()); }
    static Driver never() { return fromSafe(Observable<T>::never()); }
    // Trusts `source` never to fail and to deliver on the main scheduler; adds the sharing.
    static Driver fromSafe(Observable<T> source) { return Driver(source.shareReplay(1)); }

    Disposable drive(std::function<void(const T&)> onNext) const {
        return source_.subscribe(std::move(onNext));
    }
    Observable<T> asObservable() const { return source_; }

    template <class F>
    auto map(F f) const -> Driver<detail::Result<F, T>> {
        return Driver<detail::Result<F, T>>::fromSafe(source_.map(std::move(f)));
    }
    Driver filter(std::function<bool(const T&)> predicate) const {
        return fromSafe(source_.filter(std::move(predicate)));
    }
    Driver distinctUntilChanged() const { return fromSafe(source_.distinctUntilChanged()); }
    Driver distinctUntilChanged(std::function<bool(const T&, const T&)> equal) const {
        return fromSafe(source_.distinctUntilChanged(std::move(equal)));
    }
    Driver startWith(T value) const { return fromSafe(source_.startWith(std::move(value))); }
    Driver doOnNext(std::function<void(const T&)> f) const {
        return fromSafe(source_.doOnNext(std::move(f)));
    }
    // F: const T& -> Driver<U>.
    template <class F>
    auto flatMapLatest(F f) const -> Driver<typename detail::Result<F, T>::Element> {
        using U = typename detail::Result<F, T>::Element;
        return Driver<U>::fromSafe(source_.flatMapLatest(
            [f = std::move(f)](const T& value) { return f(value).asObservable(); }));
    }

private:
    explicit Driver(Observable<T> shared) : source_(std::move(shared)) {}

    Observable<T> source_;
};

template <class T>
Driver<T> Observable<T>::asDriver(T onErrorJustReturn) const {
    // The main scheduler is looked up per connection, so drivers made before the composition
    // root installed it still deliver on the main thread.
    return Driver<T>::fromSafe(
        Observable<T>::deferred([source = *this, fallback = std::move(onErrorJustReturn)] {
            return source.observeOn(mainScheduler()).catchAndReturn(fallback);
        }));
}

}  // namespace rx
