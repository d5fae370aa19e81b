/*
 * Lazily materializes assets from a shared, immutable list of identifiers. Each read asks the
 * index (Core) for the asset's current record, so two reads of one index may differ if the library
 * changed in between.
 */
#include "kit/photos/FetchResult.h"

#include <stdexcept>

#include "kit/photos/detail/Core.h"
#include "kit/photos/detail/Query.h"

namespace kit::photos {

// A fresh default state makes every accessor work on an empty result without null checks on
// state_.
AssetFetchResult::AssetFetchResult() : state_(std::make_shared<detail::FetchState>()) {}

AssetFetchResult::AssetFetchResult(std::shared_ptr<const detail::FetchState> state)
    : state_(std::move(state)) {}

std::size_t AssetFetchResult::count() const {
    return state_->identifiers.size();
}

const std::vector<std::string>& AssetFetchResult::localIdentifiers() const {
    return state_->identifiers;
}

Asset AssetFetchResult::object(std::size_t index) const {
    if (index >= count()) throw std::out_of_range("asset fetch result index");
    const std::string& id = state_->identifiers[index];
    // With no core, or once the asset has left the index, the result falls back to an Asset
    // carrying only its identifier.
    if (state_->core) {
        if (auto asset = state_->core->asset(id)) return std::move(*asset);
    }
    Asset gone;
    gone.localIdentifier = id;
    return gone;
}

std::optional<Asset> AssetFetchResult::firstObject() const {
    if (empty()) return std::nullopt;
    return object(0);
}

std::optional<Asset> AssetFetchResult::lastObject() const {
    if (empty()) return std::nullopt;
    return object(count() - 1);
}

// Each step rebuilds the asset through object(), so a long enumeration sees records as they are at
// each step, not as they were when it started.
void AssetFetchResult::enumerate(
    const std::function<bool(const Asset& asset, std::size_t index)>& body) const {
    for (std::size_t i = 0; i < count(); ++i) {
        if (!body(object(i), i)) return;
    }
}

std::optional<AssetCollection> CollectionFetchResult::firstObject() const {
    if (collections_.empty()) return std::nullopt;
    return collections_.front();
}

}  // namespace kit::photos
