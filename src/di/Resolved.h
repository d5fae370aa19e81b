// The outcome of a container request: an instance or a readable reason why there is none.
// Plain values; safe to pass between threads like any shared_ptr.
#pragma once

#include <memory>
#include <string>
#include <utility>

namespace di {

struct ResolutionError {
    std::string type;    // demangled name of the requested type
    std::string tag;     // empty for untagged requests
    std::string reason;  // why this request failed, including the failed dependency if any

    std::string message() const;
};

// Failure is a value: callers branch on it, nothing throws out of a request.
template <class T>
class Resolved {
public:
    explicit Resolved(std::shared_ptr<T> value) : value_(std::move(value)) {}
    explicit Resolved(ResolutionError error) : error_(std::move(error)) {}

    explicit operator bool() const { return value_ != nullptr; }
    const std::shared_ptr<T>& value() const { return value_; }
    // Only meaningful on success.
    T* operator->() const { return value_.get(); }
    T& operator*() const { return *value_; }
    // Empty on success.
    const ResolutionError& error() const { return error_; }

private:
    std::shared_ptr<T> value_;
    ResolutionError error_;
};

}  // namespace di
