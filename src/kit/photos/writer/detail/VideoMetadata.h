// Location and creation time of MP4, MOV, M4V and 3GP files, written by editing the metadata
// boxes of the movie box; the media data is copied byte for byte. Safe to call from several
// threads at once on different files.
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
    // location metadata) are left out too, and their samples zeroed.
    bool dropLocationTracks = false;
};

class PendingFile;

// Writes the whole edited video into `out`, which is empty. `source` is only read. Damaged boxes
// are refused as corruptFile; layouts this cannot rewrite safely (media in other files, absolute
// sample information offsets, a segment index over boxes that change size) as
// unsupportedFormat.
std::optional<WriteError> writeEditedVideo(const std::filesystem::path& source, PendingFile& out,
                                           const VideoEdit& edit);

}  // namespace kit::photos::detail
