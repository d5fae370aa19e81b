// Private to the di library: the registry behind Container and the per-request graph.
// Everything here is touched only with Registry::mutex held.
#pragma once

#include <any>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <typeindex>
#include <utility>
#include <vector>

#include "di/Container.h"

namespace di::detail {

using Key = std::pair<std::type_index, std::string>;

struct Entry {
    Key key;
    Scope scope = Scope::perRequest;
    AnyFactory factory;
    // Container scope: the instance once made (or given at registration).
    bool built = false;
    std::any instance;
    // Set on entries added by implements(): the entry that makes the instance, and the cast.
    std::shared_ptr<Entry> target;
    AnyCast cast;
    // Keys this entry's implements() calls took; they go when this entry is replaced.
    std::vector<Key> aliases;
    std::unique_ptr<DefinitionBase> definition;

    explicit Entry(Key k) : key(std::move(k)) {}
};

struct Registry {
    mutable std::recursive_mutex mutex;
    std::map<Key, std::shared_ptr<Entry>> entries;
    std::map<Key, std::function<void(void*, Container&)>> screens;

    std::shared_ptr<Entry> find(const Key& key) const;
    void replace(const Key& key, std::shared_ptr<Entry> entry);
    // Readable list of the tags `type` is registered under, for error messages.
    std::string tagsOf(std::type_index type) const;
};

// One outside request: per-request instances made so far and the entries being built, which
// is how a cycle is caught before it becomes a stack overflow.
class Graph {
public:
    explicit Graph(Registry& registry);
    ~Graph();
    Graph(const Graph&) = delete;
    Graph& operator=(const Graph&) = delete;

    // The innermost graph of this thread working on `registry`, if any.
    static Graph* active(const Registry& registry);

    std::any resolve(std::type_index type, const std::string& tag, ResolutionError& error);

private:
    std::any build(const std::shared_ptr<Entry>& entry, ResolutionError& error);
    std::any make(const std::shared_ptr<Entry>& entry, ResolutionError& error);

    Registry& registry_;
    Graph* outer_;
    std::map<std::shared_ptr<Entry>, std::any> perRequest_;
    std::vector<const Entry*> building_;
    Resolver resolver_;
};

std::string typeName(std::type_index type);
std::string describe(const Key& key);

}  // namespace di::detail
