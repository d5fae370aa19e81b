// A hot stream fed by hand: subscribers get what is emitted after they subscribed. Copies share
// the subject. Thread-safe; observers are called on the emitting thread, one emission at a time.
#pragma once

#include "rx/Observable.h"
#include "rx/detail/SubjectHandle.h"

namespace rx {

template <class T>
class PublishSubject : public detail::SubjectHandle<T> {
public:
    PublishSubject()
        : detail::SubjectHandle<T>(std::make_shared<detail::SubjectCore<T>>(0, false)) {}
};

}  // namespace rx
