// Errors raised by the stream library itself.
#pragma once

#include <stdexcept>

namespace rx {

// A Single made from a stream that completed without a value.
struct NoElementsError : std::runtime_error {
    NoElementsError() : std::runtime_error("Sequence contains no elements") {}
};

// timeout(): no event arrived in time.
struct TimeoutError : std::runtime_error {
    TimeoutError() : std::runtime_error("Sequence timeout") {}
};

}  // namespace rx
