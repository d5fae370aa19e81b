// The process's dependency container: definitions keyed by type and optional tag, with
// container-wide and per-request lifetimes, and the hook that completes storyboard screens.
// Register on the main thread; requests may come from any thread (one recursive lock guards it).
#pragma once

#include <any>
#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <type_traits>
#include <typeindex>
#include <typeinfo>
#include <utility>

#include "di/Resolved.h"
#include "di/Resolver.h"

namespace di {

// container: made on the first request, then the same instance for every request.
// perRequest: a new instance for every outside request, shared within that request's graph.
enum class Scope { container, perRequest };

class Container;

namespace detail {

struct Entry;
struct Registry;
using AnyFactory = std::function<std::any(Resolver&)>;
using AnyCast = std::function<std::any(const std::any&)>;

class DefinitionBase {
public:
    virtual ~DefinitionBase();
    DefinitionBase(const DefinitionBase&) = delete;
    DefinitionBase& operator=(const DefinitionBase&) = delete;

protected:
    explicit DefinitionBase(Container& container) : container_(container) {}
    void addAlias(std::type_index type, AnyCast cast);

private:
    friend class di::Container;
    Container& container_;
    Entry* entry_ = nullptr;
};

}  // namespace detail

// Returned by the register calls. The reference stays valid until the same type and tag is
// registered again; use it right away to chain implements().
template <class T>
class Definition : public detail::DefinitionBase {
public:
    // The instance this definition makes (same lifetime rules) also answers for I, same tag.
    template <class I>
    Definition& implements() {
        static_assert(std::is_base_of_v<I, T>, "a definition can only answer for a base of T");
        addAlias(typeid(I), [](const std::any& made) -> std::any {
            return std::shared_ptr<I>(std::any_cast<const std::shared_ptr<T>&>(made));
        });
        return *this;
    }

private:
    friend class Container;
    explicit Definition(Container& container) : DefinitionBase(container) {}
};

class Container {
public:
    Container();
    ~Container();
    Container(const Container&) = delete;
    Container& operator=(const Container&) = delete;

    // A later registration for the same type and tag replaces the earlier one and the types it
    // answered for. A factory may throw or return null; the request then fails.
    template <class T>
    Definition<T>& registerFactory(Scope scope,
                                   std::function<std::shared_ptr<T>(Resolver&)> factory,
                                   std::string tag = {}) {
        detail::AnyFactory erased;
        if (factory) {
            erased = [f = std::move(factory)](Resolver& resolver) -> std::any {
                std::shared_ptr<T> made = f(resolver);
                if (!made) return {};
                return made;
            };
        }
        return static_cast<Definition<T>&>(
            add(typeid(T), std::move(tag), scope, std::move(erased), {}, false,
                std::unique_ptr<detail::DefinitionBase>(new Definition<T>(*this))));
    }

    // Auto-wiring: each parameter is filled by an untagged request for its type, in parameter
    // order; one that cannot be resolved fails the whole request. List T and every Dep:
    //   autoRegister<ViewModel, Context, Config>(Scope::perRequest, [](auto ctx, auto cfg) {...})
    template <class T, class... Deps>
    Definition<T>& autoRegister(
        Scope scope,
        std::type_identity_t<std::function<std::shared_ptr<T>(std::shared_ptr<Deps>...)>> factory,
        std::string tag = {}) {
        if (!factory) return registerFactory<T>(scope, nullptr, std::move(tag));
        return registerFactory<T>(
            scope,
            [f = std::move(factory)](Resolver& resolver) {
                // Braced initialisation runs left to right: dependencies are made in order.
                std::tuple<std::shared_ptr<Deps>...> deps{resolver.require<Deps>()...};
                return std::apply(f, std::move(deps));
            },
            std::move(tag));
    }

    // Auto-wiring through T's constructor, taking std::shared_ptr<Deps>... in that order.
    template <class T, class... Deps>
    Definition<T>& autoRegister(Scope scope, std::string tag = {}) {
        return autoRegister<T, Deps...>(
            scope,
            [](std::shared_ptr<Deps>... deps) { return std::make_shared<T>(std::move(deps)...); },
            std::move(tag));
    }

    // An instance built elsewhere, handed out container-wide.
    template <class T>
    Definition<T>& registerInstance(std::shared_ptr<T> instance, std::string tag = {}) {
        std::any held;
        if (instance) held = std::move(instance);
        return static_cast<Definition<T>&>(
            add(typeid(T), std::move(tag), Scope::container, {}, std::move(held), true,
                std::unique_ptr<detail::DefinitionBase>(new Definition<T>(*this))));
    }

    // Never throws: failure (unregistered, failed dependency, throwing or null factory, cycle)
    // comes back as a failed Resolved with a readable message. Called from inside a factory on
    // the same thread, it joins that factory's resolution graph.
    template <class T>
    Resolved<T> resolve(const std::string& tag = {}) {
        ResolutionError error;
        std::any found = resolveAny(typeid(T), tag, error);
        return detail::typed<T>(std::move(found), std::move(error));
    }

    template <class T>
    bool isRegistered(const std::string& tag = {}) const {
        return isRegistered(typeid(T), tag);
    }
    bool isRegistered(std::type_index type, const std::string& tag) const;

    // Storyboard screens. The UI kit calls completeScreen for every controller it instantiates
    // with a tag; `controller` must point at an object of exactly `controllerType` (pass
    // dynamic_cast<void*>(base) with typeid(*base)). The completion runs without the lock held,
    // on the caller's thread. A later registration for the same type and tag replaces the earlier.
    template <class Controller>
    void registerScreen(std::string tag, std::function<void(Controller&, Container&)> completion) {
        addScreen(typeid(Controller), std::move(tag),
                  [c = std::move(completion)](void* controller, Container& container) {
                      if (c) c(*static_cast<Controller*>(controller), container);
                  });
    }
    // False when nothing is registered for that controller type and tag.
    bool completeScreen(std::type_index controllerType, const std::string& tag, void* controller);

private:
    friend class detail::DefinitionBase;

    detail::DefinitionBase& add(std::type_index type, std::string tag, Scope scope,
                                detail::AnyFactory factory, std::any instance, bool prebuilt,
                                std::unique_ptr<detail::DefinitionBase> definition);
    void addAlias(detail::Entry& target, std::type_index type, detail::AnyCast cast);
    std::any resolveAny(std::type_index type, const std::string& tag, ResolutionError& error);
    void addScreen(std::type_index type, std::string tag,
                   std::function<void(void*, Container&)> completion);

    std::unique_ptr<detail::Registry> registry_;
};

}  // namespace di
