/*
 * Runs resolutions: one Graph per outside request, chained per thread through a thread_local
 * pointer so nested requests can find it. resolve looks up the entry, build follows aliases and
 * returns container or cached per-request instances, and make calls the factory while tracking the
 * build stack to catch cycles. Failures travel back as an empty std::any plus a ResolutionError. A
 * failed require() inside a factory is thrown as a private exception, which make turns back into
 * an error.
 */
#include "di/Resolver.h"

#include <algorithm>
#include <exception>

#include "di/detail/Registry.h"

namespace di {
namespace {

// Carries a failed require() out of the factory that called it; never leaves the library.
struct DependencyFailure {
    ResolutionError error;
};

// Each thread has its own chain, so graphs of different threads never see each other.
thread_local detail::Graph* innermostGraph = nullptr;

}  // namespace

std::any Resolver::resolveAny(std::type_index type, const std::string& tag,
                              ResolutionError& error) {
    return graph_.resolve(type, tag, error);
}

void Resolver::fail(const ResolutionError& error) {
    throw DependencyFailure{error};
}

namespace detail {

// Pushes this graph onto the thread's chain; the destructor pops it, which holds because graphs
// live on the stack and end in reverse order.
Graph::Graph(Registry& registry) : registry_(registry), outer_(innermostGraph), resolver_(*this) {
    innermostGraph = this;
}

Graph::~Graph() {
    innermostGraph = outer_;
}

Graph* Graph::active(const Registry& registry) {
    // Walks outward, so a nested request to a different container on the same thread gets its own
    // graph.
    for (Graph* graph = innermostGraph; graph; graph = graph->outer_) {
        if (&graph->registry_ == &registry) return graph;
    }
    return nullptr;
}

std::any Graph::resolve(std::type_index type, const std::string& tag, ResolutionError& error) {
    const Key key{type, tag};
    std::shared_ptr<Entry> entry = registry_.find(key);
    if (!entry) {
        std::string reason = "nothing is registered for it";
        // Lists the tags the type does exist under, such as untagged, "a", when the requested tag
        // is wrong.
        if (std::string tags = registry_.tagsOf(type); !tags.empty())
            reason += " (registered tags: " + tags + ")";
        error = {typeName(type), tag, std::move(reason)};
        return {};
    }
    return build(entry, error);
}

std::any Graph::build(const std::shared_ptr<Entry>& entry, ResolutionError& error) {
    if (entry->target) {
        ResolutionError inner;
        // The target is built under its own scope rules, so an alias shares its target's instance;
        // the failure is reported under the alias's type.
        std::any made = build(entry->target, inner);
        if (!made.has_value()) {
            error = {typeName(entry->key.first), entry->key.second,
                     "its implementation failed: " + inner.message()};
            return {};
        }
        return entry->cast(made);
    }
    if (entry->scope == Scope::container && entry->built) {
        // A container entry that is built yet empty comes from registerInstance with a null
        // pointer.
        if (!entry->instance.has_value())
            error = {typeName(entry->key.first), entry->key.second,
                     "the registered instance is null"};
        return entry->instance;
    }
    if (entry->scope == Scope::perRequest) {
        if (auto it = perRequest_.find(entry); it != perRequest_.end()) return it->second;
    }
    std::any made = make(entry, error);
    // A failed make leaves built false and caches nothing, so a later request tries the factory
    // again.
    if (!made.has_value()) return {};
    if (entry->scope == Scope::container) {
        entry->instance = made;
        entry->built = true;
    } else {
        perRequest_.emplace(entry, made);
    }
    return made;
}

std::any Graph::make(const std::shared_ptr<Entry>& entry, ResolutionError& error) {
    auto failed = [&](std::string reason) {
        error = {typeName(entry->key.first), entry->key.second, std::move(reason)};
        return std::any{};
    };
    if (auto cycleStart = std::find(building_.begin(), building_.end(), entry.get());
        cycleStart != building_.end()) {
        std::string path;
        for (auto it = cycleStart; it != building_.end(); ++it)
            path += describe((*it)->key) + " -> ";
        return failed("dependency cycle: " + path + describe(entry->key));
    }
    if (!entry->factory) return failed("it has no factory");

    building_.push_back(entry.get());
    // Pops the entry even when the factory throws, so the stack stays right for the rest of the
    // graph.
    struct Pop {
        std::vector<const Entry*>& stack;
        ~Pop() { stack.pop_back(); }
    } pop{building_};
    try {
        std::any made = entry->factory(resolver_);
        if (!made.has_value()) return failed("the factory returned null");
        return made;
    } catch (const DependencyFailure& failure) {
        return failed("a dependency failed: " + failure.error.message());
    } catch (const std::exception& e) {
        return failed(std::string("the factory threw: ") + e.what());
    } catch (...) {
        return failed("the factory threw an unknown exception");
    }
}

}  // namespace detail
}  // namespace di
