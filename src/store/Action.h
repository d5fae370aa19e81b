// Small helpers for actions written as a std::variant of cases. Pure functions; any thread.
#pragma once

#include <type_traits>
#include <variant>

namespace store {

// The case `Case` of `action`, or nullptr when the action holds another case.
template <class Case, class... Cases>
const Case* caseOf(const std::variant<Cases...>& action) {
    static_assert((std::is_same_v<Case, Cases> || ...), "not a case of this action");
    return std::get_if<Case>(&action);
}

// An overload set of lambdas for std::visit: a case without a lambda fails to compile.
template <class... Fs>
struct overloaded : Fs... {
    using Fs::operator()...;
};
template <class... Fs>
overloaded(Fs...) -> overloaded<Fs...>;

}  // namespace store
