// Albums: the smart albums every library has, and one regular album per folder.
// Plain values; safe to copy between threads.
#pragma once

#include <cstdint>
#include <filesystem>
#include <limits>
#include <optional>
#include <string>

namespace kit::photos {

enum class CollectionType : std::int64_t { album = 1, smartAlbum = 2 };

// The platform's subtype numbers, which callers persist and compare.
enum class CollectionSubtype : std::int64_t {
    albumRegular = 2,
    smartAlbumVideos = 202,
    smartAlbumRecentlyAdded = 206,
    smartAlbumUserLibrary = 209,
    smartAlbumScreenshots = 211,
    smartAlbumRAW = 217,
    any = std::numeric_limits<std::int32_t>::max(),
};

struct AssetCollection {
    std::string localIdentifier;
    CollectionType type = CollectionType::album;
    CollectionSubtype subtype = CollectionSubtype::albumRegular;
    std::optional<std::string> localizedTitle;
    std::filesystem::path folder;  // regular albums only

    friend bool operator==(const AssetCollection&, const AssetCollection&) = default;
};

// "Recents", "RAW", ... for the smart album subtypes; none for anything else.
std::optional<std::string> smartAlbumTitle(CollectionSubtype subtype);

}  // namespace kit::photos
