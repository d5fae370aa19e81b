// A hot stream that replays its last n values to new subscribers. Thread-safe; observers are
// called on the emitting thread, one emission at a time.
#pragma once

#include "rx/Observable.h"
#include "rx/detail/SubjectCore.h"

namespace rx {

// Copies share the subject. Once ended, new subscribers get the buffered values and then the
// terminal event.
template <class T>
class ReplaySubject {
public:
    explicit ReplaySubject(std::size_t bufferSize)
        : core_(std::make_shared<detail::SubjectCore<T>>(bufferSize, true)) {}
    static ReplaySubject create(std::size_t bufferSize) { return ReplaySubject(bufferSize); }

    void onNext(T value) const { core_->onNext(value); }
    void onError(Error error) const { core_->end(std::move(error)); }
    void onCompleted() const { core_->end(std::nullopt); }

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
