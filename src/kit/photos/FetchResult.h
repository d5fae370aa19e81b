// Ordered results of library fetches. An asset fetch result holds identifiers only and builds
// each Asset from the index when it is read. Immutable values; safe to share between threads.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kit/photos/Asset.h"
#include "kit/photos/AssetCollection.h"

namespace kit::photos {

namespace detail {
struct FetchState;
}

struct FetchOptions {
    // Otherwise oldest first.
    bool sortByCreationDateDescending = false;
    std::optional<std::size_t> fetchLimit;
    std::optional<MediaType> mediaType;

    static FetchOptions newestFirst(std::optional<std::size_t> limit = std::nullopt) {
        FetchOptions options;
        options.sortByCreationDateDescending = true;
        options.fetchLimit = limit;
        return options;
    }
};

class AssetFetchResult {
public:
    AssetFetchResult();  // empty
    explicit AssetFetchResult(std::shared_ptr<const detail::FetchState> state);

    std::size_t count() const;
    bool empty() const { return count() == 0; }

    // Reads the asset's current record. An asset removed since the fetch keeps its identifier
    // and nothing else. Throws std::out_of_range past the end.
    Asset object(std::size_t index) const;
    std::optional<Asset> firstObject() const;
    std::optional<Asset> lastObject() const;
    const std::vector<std::string>& localIdentifiers() const;

    // In order until `body` returns false.
    void enumerate(const std::function<bool(const Asset& asset, std::size_t index)>& body) const;

    const std::shared_ptr<const detail::FetchState>& state() const { return state_; }

private:
    std::shared_ptr<const detail::FetchState> state_;
};

class CollectionFetchResult {
public:
    CollectionFetchResult() = default;
    explicit CollectionFetchResult(std::vector<AssetCollection> collections)
        : collections_(std::move(collections)) {}

    std::size_t count() const { return collections_.size(); }
    const AssetCollection& object(std::size_t index) const { return collections_.at(index); }
    std::optional<AssetCollection> firstObject() const;
    const std::vector<AssetCollection>& objects() const { return collections_; }

private:
    std::vector<AssetCollection> collections_;
};

}  // namespace kit::photos
