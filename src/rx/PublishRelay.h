// A PublishSubject that can neither fail nor complete: for events such as taps. Copies share the
// relay. Thread-safe; observers are called on the accepting thread, one value at a time.
#pragma once

#include "rx/PublishSubject.h"

namespace rx {

template <class T>
class PublishRelay {
public:
    void accept(T value) const { subject_.onNext(std::move(value)); }
    Observable<T> asObservable() const { return subject_.asObservable(); }
    bool hasObservers() const { return subject_.hasObservers(); }

private:
    PublishSubject<T> subject_;
};

}  // namespace rx
