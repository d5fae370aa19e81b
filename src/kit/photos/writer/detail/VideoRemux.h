// Location and creation time of MP4/MOV files, written as a whole new file.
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
    // For copies without location: tracks and blocks that carry positions (GPS telemetry, timed
    // location metadata) are left out too.
    bool dropLocationTracks = false;
};

class PendingFile;

// Writes the whole edited video into `out`, which is empty. `source` is only read.
std::optional<WriteError> writeEditedVideo(const std::filesystem::path& source, PendingFile& out,
                                           const VideoEdit& edit);

}  // namespace kit::photos::detail
