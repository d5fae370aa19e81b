// A hot stream with a current value that new subscribers receive at once. Thread-safe; observers
// are called on the emitting thread, one emission at a time.
#pragma once

#include "rx/Observable.h"
#include "rx/detail/SubjectHandle.h"

namespace rx {

template <class T>
class BehaviorSubject : public detail::SubjectHandle<T> {
public:
    explicit BehaviorSubject(T initial)
        : detail::SubjectHandle<T>(std::make_shared<detail::SubjectCore<T>>(1, false)) {
        this->core_->onNext(initial);
    }

    // The latest value, also after the subject has ended.
    T value() const { return *this->core_->latest(); }
};

}  // namespace rx
