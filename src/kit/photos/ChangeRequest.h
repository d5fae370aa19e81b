// The requests a performChanges block records; the library carries them out after the block
// returns. Used only inside that block, on the library's thread.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "kit/photos/Asset.h"
#include "kit/photos/GeoPoint.h"

namespace kit::photos {

class AssetChangeRequest {
public:
    explicit AssetChangeRequest(Asset asset) : asset_(std::move(asset)) {}

    // std::nullopt removes the location.
    void setLocation(std::optional<GeoPoint> location) { location_ = location; }
    void setCreationDate(std::chrono::system_clock::time_point date) { creationDate_ = date; }

    const Asset& asset() const { return asset_; }
    const std::optional<std::optional<GeoPoint>>& location() const { return location_; }
    const std::optional<std::chrono::system_clock::time_point>& creationDate() const {
        return creationDate_;
    }

private:
    Asset asset_;
    std::optional<std::optional<GeoPoint>> location_;
    std::optional<std::chrono::system_clock::time_point> creationDate_;
};

struct AssetPlaceholder {
    std::string localIdentifier;
};

class AssetCreationRequest {
public:
    enum class Source { file, data, copyWithoutLocation };

    AssetCreationRequest(Source source, std::string localIdentifier)
        : source_(source), placeholder_{std::move(localIdentifier)} {}

    // The identifier the new asset will have; fetchable once the changes have completed.
    const AssetPlaceholder& placeholderForCreatedAsset() const { return placeholder_; }

    Source source() const { return source_; }
    std::filesystem::path file;      // file: copied in; copyWithoutLocation: the original
    std::vector<std::uint8_t> data;  // data: the new file's bytes
    std::string filename;            // data: the new file's name
    std::filesystem::path folder;    // file, data: where it goes (empty: first granted)

private:
    Source source_;
    AssetPlaceholder placeholder_;
};

class ChangeRequests {
public:
    AssetChangeRequest& changeRequest(const Asset& asset);
    // Copies `file` into `folder` (empty: the first granted folder) under a free name.
    AssetCreationRequest& creationRequestForAssetFromFile(const std::filesystem::path& file,
                                                          const std::filesystem::path& folder = {});
    AssetCreationRequest& creationRequestForAssetFromData(std::vector<std::uint8_t> data,
                                                          std::string filename,
                                                          const std::filesystem::path& folder = {});
    // A copy of the asset's file beside it with no location, made by the file writer.
    AssetCreationRequest& creationRequestForCopyWithoutLocation(const Asset& asset);

    const std::deque<AssetChangeRequest>& changes() const { return changes_; }
    const std::deque<AssetCreationRequest>& creations() const { return creations_; }

private:
    std::deque<AssetChangeRequest> changes_;
    std::deque<AssetCreationRequest> creations_;
};

}  // namespace kit::photos
