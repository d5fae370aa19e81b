// One resolution graph: what a factory receives to ask for its own dependencies.
// Lives on the stack of one outside request, on that request's thread; never keep it.
#pragma once

#include <any>
#include <memory>
#include <string>
#include <typeindex>
#include <typeinfo>
#include <utility>

#include "di/Resolved.h"

namespace di {

namespace detail {
class Graph;

template <class T>
Resolved<T> typed(std::any found, ResolutionError error) {
    if (auto* value = std::any_cast<std::shared_ptr<T>>(&found)) return Resolved<T>(*value);
    return Resolved<T>(std::move(error));
}
}  // namespace detail

class Resolver {
public:
    Resolver(const Resolver&) = delete;
    Resolver& operator=(const Resolver&) = delete;

    template <class T>
    Resolved<T> resolve(const std::string& tag = {}) {
        ResolutionError error;
        std::any found = resolveAny(typeid(T), tag, error);
        return detail::typed<T>(std::move(found), std::move(error));
    }

    // For factories that cannot do without a dependency: a failure unwinds the factory and fails
    // the request that needed it, naming the missing piece.
    template <class T>
    std::shared_ptr<T> require(const std::string& tag = {}) {
        Resolved<T> resolved = resolve<T>(tag);
        if (!resolved) fail(resolved.error());
        return resolved.value();
    }

private:
    friend class detail::Graph;
    explicit Resolver(detail::Graph& graph) : graph_(graph) {}

    // On failure the result is empty and `error` says why.
    std::any resolveAny(std::type_index type, const std::string& tag, ResolutionError& error);
    [[noreturn]] static void fail(const ResolutionError& error);

    detail::Graph& graph_;
};

}  // namespace di
