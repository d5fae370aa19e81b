// A BehaviorSubject that can neither fail nor complete: for state. Copies share the relay.
// Thread-safe; observers are called on the accepting thread, one value at a time.
#pragma once

#include "rx/BehaviorSubject.h"

namespace rx {

template <class T>
class BehaviorRelay {
public:
    explicit BehaviorRelay(T initial) : subject_(std::move(initial)) {}

    void accept(T value) const { subject_.onNext(std::move(value)); }
    T value() const { return subject_.value(); }
    Observable<T> asObservable() const { return subject_.asObservable(); }
    bool hasObservers() const { return subject_.hasObservers(); }

private:
    BehaviorSubject<T> subject_;
};

}  // namespace rx
