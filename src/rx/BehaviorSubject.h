// A hot stream with a current value that new subscribers receive at once. Thread-safe; observers
// are called on the emitting thread, one emission at a time.
#pragma once

#include "rx/Observable.h"
#include "rx/detail/SubjectCore.h"

namespace rx {

template <class T>
class BehaviorSubject {
public:
    explicit BehaviorSubject(T initial)
        : core_(std::make_shared<detail::SubjectCore<T>>(1, false)) {
        core_->onNext(initial);
    }

    // The latest value, also after the subject has ended.
    T value() const { return *core_->latest(); }

    void onNext(T value) const { core_->onNext(value); }
    void onError(Error error) const { core_->end(std::move(error)); }
    void onCompleted() const { core_->end(std::nullopt); }

    // After the subject has ended, a subscriber gets only the terminal event.
    Observable<T> asObservable() const {
        return Observable<T>::create([core = core_](Observer<T> o) { return core->subscribe(o); });
    }
    Observer<T> asObserver() const {
        return {[core = core_](const T& v) { core->onNext(v); },
                [core = core_](Error e) { core->end(e); },
                [core = core_] { core->end(std::nullopt); }};
    }
    bool hasObservers() const { return core_->hasObservers(); }

private:
    std::shared_ptr<detail::SubjectCore<T>> core_;
};

}  // namespace rx
