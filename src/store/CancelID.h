// Names a running effect so a later effect can cancel it or replace it ("cancel in flight").
// A plain value; safe to copy between threads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <type_traits>
#include <typeindex>
#include <typeinfo>

namespace store {

// Built from a case of a feature's own enum (`CancelID(EditorCancel::imagesFetch)`) or from a
// name. The enum's type is part of the identity, so equal numbers of two features never collide.
class CancelID {
public:
    template <class E>
    requires std::is_enum_v<E> CancelID(
        E value)  // NOLINT(google-explicit-constructor): enum cases read best bare
        : type_(typeid(E)), value_(static_cast<std::int64_t>(value)) {}
    explicit CancelID(std::string name) : type_(typeid(std::string)), name_(std::move(name)) {}

    bool operator==(const CancelID&) const = default;

    std::size_t hash() const;
    // For failure messages: the enum's type name and number, or the name.
    std::string describe() const;

private:
    std::type_index type_;
    std::int64_t value_ = 0;
    std::string name_;
};

}  // namespace store

template <>
struct std::hash<store::CancelID> {
    std::size_t operator()(const store::CancelID& id) const { return id.hash(); }
};
