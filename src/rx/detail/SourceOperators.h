// Observable: subscribe() and the factory functions.
#pragma once

#include "rx/Observable.h"

namespace rx {

// Copies of the returned Observable share one subscribe function through the shared_ptr, so
// copying an Observable does not copy the state that function captured.
template <class T>
Observable<T> Observable<T>::create(Subscribe subscribe) {
    return Observable(std::make_shared<const Subscribe>(std::move(subscribe)));
}

template <class T>
Observable<T> Observable<T>::just(T value) {
    // Emits synchronously inside subscribe(), so events reach the Sink before setUpstream() runs;
    // the empty Disposable then has nothing to cancel.
    return create([value = std::move(value)](Observer<T> o) {
        o.onNext(value);
        o.onCompleted();
        return Disposable();
    });
}

template <class T>
Observable<T> Observable<T>::empty() {
    return create([](Observer<T> o) {
        o.onCompleted();
        return Disposable();
    });
}

template <class T>
Observable<T> Observable<T>::never() {
    return Observable();
}

template <class T>
Observable<T> Observable<T>::error(Error error) {
    return create([error](Observer<T> o) {
        o.onError(error);
        return Disposable();
    });
}

template <class T>
Observable<T> Observable<T>::from(std::vector<T> values) {
    return create([values = std::move(values)](Observer<T> o) {
        for (const auto& value : values) o.onNext(value);
        o.onCompleted();
        return Disposable();
    });
}

template <class T>
Observable<T> Observable<T>::deferred(std::function<Observable<T>()> factory) {
    // The factory runs once per subscription; if it throws, the try in subscribe() turns that into
    // onError on the subscriber.
    return create([factory = std::move(factory)](Observer<T> o) { return factory().subscribe(o); });
}

template <class T>
Disposable Observable<T>::subscribe(Observer<T> observer) const {
    auto sink = std::make_shared<detail::Sink<T>>(std::move(observer));
    Disposable handle([sink] { sink->dispose(); });
    // A source with no subscribe function gets a handle whose sink never sees an event.
    if (!subscribe_) return handle;
    // Held weakly by the sink: the handle already owns the sink, so a strong reference back would
    // keep both alive.
    sink->setHandle(handle.weak());
    Observer<T> forward{[sink](const T& value) { sink->onNext(value); },
                        [sink](Error error) { sink->onError(error); },
                        [sink] { sink->onCompleted(); }};
    Disposable upstream;
    try {
        upstream = (*subscribe_)(std::move(forward));
    } catch (...) {
        sink->onError(std::current_exception());
    }
    // If a terminal event arrived during the call above, the sink is already released and disposes
    // upstream here.
    sink->setUpstream(std::move(upstream));
    return handle;
}

template <class T>
Disposable Observable<T>::subscribe(std::function<void(const T&)> onNext,
                                    std::function<void(Error)> onError,
                                    std::function<void()> onCompleted) const {
    return subscribe(Observer<T>{std::move(onNext), std::move(onError), std::move(onCompleted)});
}

}  // namespace rx
