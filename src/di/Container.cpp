/*
 * Keeps the registry under one recursive mutex. add builds an Entry that owns its Definition and
 * swaps it in, dropping the aliases of the entry it replaces. addAlias adds an alias entry that
 * points at a live target. resolveAny runs a request in a Graph, joining the thread's active graph
 * for nested requests. Screens map a type and tag to a completion that runs after the lock is
 * released. Each Definition keeps a raw pointer back to the Entry that owns it, so that pointer
 * lives exactly as long as the definition.
 */
#include "di/Container.h"

#include "di/detail/Registry.h"

namespace di {
namespace detail {

DefinitionBase::~DefinitionBase() = default;

void DefinitionBase::addAlias(std::type_index type, AnyCast cast) {
    // add sets entry_ before it hands the definition out, so implements() always reaches the entry
    // that owns this definition.
    if (entry_) container_.addAlias(*entry_, type, std::move(cast));
}

std::shared_ptr<Entry> Registry::find(const Key& key) const {
    auto it = entries.find(key);
    // An unknown key gives a null pointer; every caller tests for it rather than catching
    // anything.
    return it == entries.end() ? nullptr : it->second;
}

void Registry::replace(const Key& key, std::shared_ptr<Entry> entry) {
    auto it = entries.find(key);
    if (it != entries.end()) {
        std::shared_ptr<Entry> old = it->second;
        // Only aliases that still point at the old entry go; a key re-registered since then
        // belongs to its new owner.
        for (const Key& aliasKey : old->aliases) {
            auto alias = entries.find(aliasKey);
            if (alias != entries.end() && alias->second->target == old) entries.erase(alias);
        }
    }
    // Assigning drops the old entry, and with it the old Definition, so references returned for
    // the earlier registration dangle from here on.
    entries[key] = std::move(entry);
}

std::string Registry::tagsOf(std::type_index type) const {
    std::string tags;
    // Keys order by type first and then tag, and the empty tag sorts first, so lower_bound lands
    // on the first key of this type; int registered untagged and as "a" gives untagged, "a".
    for (auto it = entries.lower_bound(Key{type, {}});
         it != entries.end() && it->first.first == type; ++it) {
        if (!tags.empty()) tags += ", ";
        tags += it->first.second.empty() ? std::string("untagged") : "\"" + it->first.second + "\"";
    }
    return tags;
}

}  // namespace detail

Container::Container() : registry_(std::make_unique<detail::Registry>()) {}

Container::~Container() = default;

detail::DefinitionBase& Container::add(std::type_index type, std::string tag, Scope scope,
                                       detail::AnyFactory factory, std::any instance, bool prebuilt,
                                       std::unique_ptr<detail::DefinitionBase> definition) {
    auto entry = std::make_shared<detail::Entry>(detail::Key{type, std::move(tag)});
    entry->scope = scope;
    entry->factory = std::move(factory);
    entry->built = prebuilt;
    entry->instance = std::move(instance);
    // Set before the definition is moved into the entry, so the pointer is in place the moment
    // anyone can reach the definition.
    definition->entry_ = entry.get();
    entry->definition = std::move(definition);
    // The reference is taken before the entry moves into the registry; the entry stays alive there
    // until the same key is replaced.
    detail::DefinitionBase& result = *entry->definition;

    // Only the swap into the registry needs the lock; the entry was built without it.
    std::lock_guard lock(registry_->mutex);
    // Copied first because argument evaluation order is unspecified: entry->key read after
    // std::move(entry) would dereference a null pointer.
    const detail::Key key = entry->key;
    registry_->replace(key, std::move(entry));
    return result;
}

void Container::addAlias(detail::Entry& target, std::type_index type, detail::AnyCast cast) {
    std::lock_guard lock(registry_->mutex);
    std::shared_ptr<detail::Entry> current = registry_->find(target.key);
    // A definition that has been replaced no longer adds anything.
    if (current.get() != &target || type == target.key.first) return;
    detail::Key aliasKey{type, target.key.second};
    auto alias = std::make_shared<detail::Entry>(aliasKey);
    alias->scope = target.scope;
    alias->target = current;
    alias->cast = std::move(cast);
    registry_->replace(aliasKey, std::move(alias));
    // Recorded on the target so that replacing it later also removes this alias.
    target.aliases.push_back(std::move(aliasKey));
}

std::any Container::resolveAny(std::type_index type, const std::string& tag,
                               ResolutionError& error) {
    // Held for the whole request so that two threads asking for the same container-wide
    // instance for the first time still make only one; recursive because factories ask again.
    std::lock_guard lock(registry_->mutex);
    // A request made from inside a factory on this thread joins the running graph, so it shares
    // its per-request instances and its cycle check; otherwise a fresh graph lives on this stack
    // for the request.
    if (detail::Graph* graph = detail::Graph::active(*registry_))
        return graph->resolve(type, tag, error);
    detail::Graph graph(*registry_);
    return graph.resolve(type, tag, error);
}

bool Container::isRegistered(std::type_index type, const std::string& tag) const {
    std::lock_guard lock(registry_->mutex);
    return registry_->find(detail::Key{type, tag}) != nullptr;
}

void Container::addScreen(std::type_index type, std::string tag,
                          std::function<void(void*, Container&)> completion) {
    std::lock_guard lock(registry_->mutex);
    registry_->screens[detail::Key{type, std::move(tag)}] = std::move(completion);
}

bool Container::completeScreen(std::type_index controllerType, const std::string& tag,
                               void* controller) {
    // Copied under the lock and called outside it, so the completion may call back into the
    // container, and a replacement registered meanwhile does not destroy the function while it
    // runs.
    std::function<void(void*, Container&)> completion;
    {
        std::lock_guard lock(registry_->mutex);
        auto it = registry_->screens.find(detail::Key{controllerType, tag});
        if (it == registry_->screens.end()) return false;
        completion = it->second;
    }
    completion(controller, *this);
    return true;
}

}  // namespace di
