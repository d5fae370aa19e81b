// Random (version 4) UUIDs, for identifiers that must not repeat across processes or machines.
// Thread-safe.
#pragma once

#include <string>

namespace kit::text {

// A fresh UUID in the canonical 8-4-4-4-12 form, upper-case hexadecimal. Its bits come from the
// kernel on every call, so processes forked from one another never share a sequence.
std::string randomUuid();

}  // namespace kit::text
