// A dictionary guarded by a concurrent queue: reads run synchronously on the queue, writes run as
// barrier items, so a read never sees half a write. Usable from any thread.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "rx/ConcurrentQueue.h"

template <class Key, class Value>
class SafeCache {
public:
    explicit SafeCache(std::string queueLabel)
        : cacheQueue_(std::make_shared<rx::ConcurrentQueue>(std::move(queueLabel))),
          cache_(std::make_shared<std::map<Key, Value>>()) {}

    std::optional<Value> value(const Key& key) const {
        std::optional<Value> result;
        cacheQueue_->sync([&] {
            auto it = cache_->find(key);
            if (it != cache_->end()) result = it->second;
        });
        return result;
    }

    void set(Key key, Value value) {
        auto cache = cache_;
        cacheQueue_->asyncBarrier(
            [cache, key = std::move(key), value = std::move(value)]() mutable {
                (*cache)[std::move(key)] = std::move(value);
            });
    }

    void remove(Key key) {
        auto cache = cache_;
        cacheQueue_->asyncBarrier([cache, key = std::move(key)] { cache->erase(key); });
    }

    void removeAll() {
        auto cache = cache_;
        cacheQueue_->asyncBarrier([cache] { cache->clear(); });
    }

    const rx::ConcurrentQueue& queue() const { return *cacheQueue_; }

private:
    std::shared_ptr<rx::ConcurrentQueue> cacheQueue_;
    // Shared with queued barrier items, which may outlive a call.
    std::shared_ptr<std::map<Key, Value>> cache_;
};
