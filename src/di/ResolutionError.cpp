/*
 * Builds readable failure text: message() joins the type, the optional tag and the reason, and
 * typeName demangles with the C++ ABI demangler, falling back to the raw mangled name.
 */
#include <cxxabi.h>

#include <cstdlib>
#include <memory>

#include "di/Resolved.h"
#include "di/detail/Registry.h"

namespace di {

std::string ResolutionError::message() const {
    std::string text = "cannot resolve " + type;
    if (!tag.empty()) text += " (tag \"" + tag + "\")";
    return text + ": " + reason;
}

namespace detail {

std::string typeName(std::type_index type) {
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> demangled(
        abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), std::free);
    if (status == 0 && demangled) return demangled.get();
    return type.name();
}

std::string describe(const Key& key) {
    std::string text = typeName(key.first);
    if (!key.second.empty()) text += " (tag \"" + key.second + "\")";
    return text;
}

}  // namespace detail
}  // namespace di
