// Identifiers for this installation. Thread-safe.
#pragma once

#include <optional>
#include <string>

namespace kit::services {

// The vendor identifier some platforms hand to applications. Linux has none: always empty.
std::optional<std::string> vendorIdentifier();

// A random (version 4) UUID in the canonical 8-4-4-4-12 form, upper-case hexadecimal.
std::string makeRandomUuid();

}  // namespace kit::services
