// Identifiers for this installation. Thread-safe.
#pragma once

#include <optional>
#include <string>

namespace kit::services {

// The vendor identifier some platforms hand to applications. Linux has none: always empty.
std::optional<std::string> vendorIdentifier();

}  // namespace kit::services
