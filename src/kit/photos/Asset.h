// One photo, video or other file of the library, as a fetch result builds it on read.
// Plain values; safe to copy between threads.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "kit/photos/GeoPoint.h"

namespace kit::photos {

// Decided by the file's content, not its name.
enum class MediaType : std::int64_t { unknown = 0, image = 1, video = 2, audio = 3 };

std::string_view mediaTypeName(MediaType type);

struct Asset {
    std::string localIdentifier;
    MediaType mediaType = MediaType::unknown;
    std::chrono::system_clock::time_point creationDate;
    std::optional<GeoPoint> location;
    std::string originalFilename;
    std::filesystem::path path;
    std::optional<std::string> burstIdentifier;  // never set: folders hold no bursts

    friend bool operator==(const Asset&, const Asset&) = default;
};

// The files behind an asset; the first is the original.
struct AssetResource {
    std::string originalFilename;
    std::filesystem::path path;

    friend bool operator==(const AssetResource&, const AssetResource&) = default;
};

}  // namespace kit::photos
