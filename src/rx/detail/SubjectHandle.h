// The public face every subject shares: feeding it, observing it, and copies that share it.
// Thread-safe like the core it wraps.
#pragma once

#include <memory>
#include <optional>

#include "rx/Observable.h"
#include "rx/detail/SubjectCore.h"

namespace rx::detail {

template <class T>
class SubjectHandle {
public:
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

protected:
    explicit SubjectHandle(std::shared_ptr<SubjectCore<T>> core) : core_(std::move(core)) {}

    std::shared_ptr<SubjectCore<T>> core_;
};

}  // namespace rx::detail
