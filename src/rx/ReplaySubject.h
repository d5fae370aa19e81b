// A hot stream that replays its last n values to new subscribers. Thread-safe; observers are
// called on the emitting thread, one emission at a time.
#pragma once

#include "rx/Observable.h"
#include "rx/detail/SubjectHandle.h"

namespace rx {

// Copies share the subject. Once ended, new subscribers get the buffered values and then the
// terminal event.
template <class T>
class ReplaySubject : public detail::SubjectHandle<T> {
public:
    explicit ReplaySubject(std::size_t bufferSize)
        : detail::SubjectHandle<T>(std::make_shared<detail::SubjectCore<T>>(bufferSize, true)) {}
    static ReplaySubject create(std::size_t bufferSize) { return ReplaySubject(bufferSize); }
};

}  // namespace rx
