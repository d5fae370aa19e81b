// What a copy without location leaves out of a movie besides its location metadata: GPS
// telemetry and timed location metadata tracks (GoPro "gpmd", Google "camm", Sony "rtmd", Apple
// "mebx" tracks keyed by location, subtitles or data tracks that log positions), dashcam GPS
// blocks, and user data or metadata boxes that hold coordinates. Any thread; reads `fd` only.
#pragma once

#include <optional>
#include <vector>

#include "kit/photos/writer/MetadataWriter.h"
#include "kit/photos/writer/detail/Mp4Boxes.h"
#include "kit/photos/writer/detail/SampleTable.h"

namespace kit::photos::detail {

// Removes those tracks and boxes from `moov` and adds the bytes of their samples, which stay in
// the media data, to `toZero`. Fails with locationNotRemovable when some cannot be found, and
// for a `fragmented` movie with a track that may log positions.
std::optional<WriteError> stripLocationTracks(mp4::Box& moov, int fd, std::uint64_t fileSize,
                                              bool fragmented, std::vector<ByteRange>& toZero);

// Whether the bytes of `range` in `fd` name a location (see mentionsLocation()).
bool rangeMentionsLocation(int fd, ByteRange range);

}  // namespace kit::photos::detail
