// Location and creation time of MP4/MOV files, written by a stream-copy remux into a new file.
// Safe to call from several threads at once on different files.
#pragma once

#include <chrono>
#include <filesystem>
#include <optional>

#include "kit/photos/writer/MetadataWriter.h"

namespace kit::photos::detail {

struct VideoEdit {
    enum class Location { keep, set, remove };
    Location location = Location::keep;
    GeoPoint point{};
    std::optional<std::chrono::system_clock::time_point> creationTime;
    std::chrono::minutes utcOffset{0};
};

// Copies every stream packet for packet from `source` into `target` (which it truncates) with
// the container metadata changed as `edit` says.
std::optional<WriteError> remuxVideo(const std::filesystem::path& source,
                                     const std::filesystem::path& target, const VideoEdit& edit);

WriteResult<Written> setVideoLocation(const std::filesystem::path& file,
                                      std::optional<GeoPoint> location);
WriteResult<Written> setVideoCreationDate(const std::filesystem::path& file,
                                          std::chrono::system_clock::time_point date,
                                          std::chrono::minutes utcOffset);

}  // namespace kit::photos::detail
