// Random (version 4) UUIDs for local identifiers. Thread-safe.
#pragma once

#include <string>

namespace kit::photos::detail {

// Upper-case, "8-4-4-4-12" hex digits.
std::string newUuid();

}  // namespace kit::photos::detail
