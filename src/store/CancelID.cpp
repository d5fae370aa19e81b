/*
 * Gives CancelID its hash and a readable description for messages. The hash mixes the id's type,
 * number and name in turn, and an enum's type name is demangled when possible.
 */
#include "store/CancelID.h"

#include <cxxabi.h>

#include <cstdlib>
#include <functional>
#include <memory>

namespace store {

std::size_t CancelID::hash() const {
    std::size_t h = type_.hash_code();
    h ^= std::hash<std::int64_t>{}(value_) + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
    h ^= std::hash<std::string>{}(name_) + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
    return h;
}

std::string CancelID::describe() const {
    if (type_ == typeid(std::string)) return name_;
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> readable(
        abi::__cxa_demangle(type_.name(), nullptr, nullptr, &status), std::free);
    const std::string type = status == 0 && readable ? readable.get() : type_.name();
    return type + "(" + std::to_string(value_) + ")";
}

}  // namespace store
