// The receiving end of a stream, and the small value types every stream shares.
// An observer is called by one thread at a time and gets nothing after onError or onCompleted.
#pragma once

#include <exception>
#include <functional>

namespace rx {

// Failures travel as exception_ptrs; they are delivered to onError, never thrown across
// subscribe().
using Error = std::exception_ptr;

// The value of streams that only signal that something happened.
struct Unit {
    bool operator==(const Unit&) const = default;
};

// Any member may be empty; an empty member ignores its event.
template <class T>
struct Observer {
    std::function<void(const T&)> onNext;
    std::function<void(Error)> onError;
    std::function<void()> onCompleted;
};

}  // namespace rx
