// A hot stream fed by hand: subscribers get what is emitted after they subscribed. Copies share
// the subject. Thread-safe; observers are called on the emitting thread, one emission at a time.
#pragma once

#include "rx/Observable.h"
#include "rx/detail/SubjectCore.h"

namespace rx {

template <class T>
class PublishSubject {
public:
    PublishSubject() : core_(std::make_shared<detail::SubjectCore<T>>(0, false)) {}

    void onNext(T value) const { core_->onNext(value); }
    void onError(Error error) const { core_->end(std::move(error)); }
    void onCompleted() const { core_->end(std::nullopt); }

    Observable<T> asObservable() const {
        return Observable<T>::create([core = core_](Observer<T> o) { return core->subscribe(o); });
    }
    // Feeds this subject, e.g. source.subscribe(subject.asObserver()).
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
