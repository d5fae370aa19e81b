// Creation time and location inside a movie box, as QuickTime players, ffmpeg and exiftool read
// them: the header times of the movie, its tracks and their media; the user-data box "©xyz";
// and the Keys metadata ("com.apple.quicktime.location.ISO6709", "...creationdate"). Pure; any
// thread.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "kit/photos/writer/MetadataWriter.h"
#include "kit/photos/writer/detail/Mp4Boxes.h"

namespace kit::photos::detail {

struct VideoEdit;

// Sets the creation and modification times of the movie, each track and each track's media, and
// the local creation date in the Keys metadata where the file has one. Fails for times the
// boxes cannot hold (before 1904).
std::optional<WriteError> setCreationTime(mp4::Box& moov,
                                          std::chrono::system_clock::time_point time,
                                          std::chrono::minutes utcOffset);

// Removes every location the movie's and tracks' metadata holds when `edit` sets or removes one,
// and writes the new point for a set; new boxes take the form of QuickTime files or, when not
// `quickTime`, of ISO ones (MP4, 3GP).
std::optional<WriteError> editLocation(mp4::Box& moov, const VideoEdit& edit, bool quickTime);

// Whether metadata bytes name a location: words like "GPS" or "location" in any case, an ISO
// 6709 key, a QuickTime location box. Errs towards true.
bool mentionsLocation(std::string_view bytes);

// "+DD.DDDDDDDD+DDD.DDDDDDDD/".
std::string iso6709(const GeoPoint& point);

}  // namespace kit::photos::detail
