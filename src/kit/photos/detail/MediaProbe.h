// Reads what the index keeps about one file: media type by content, capture date, location.
// Each call stands alone; safe on any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>

#include "kit/photos/GeoPoint.h"
#include "kit/photos/detail/MediaSniff.h"
#include "kit/photos/detail/MetadataValues.h"

namespace kit::photos::detail {

struct ProbeResult {
    Sniffed kind;
    std::optional<std::int64_t> creationMs;  // ms since the epoch
    std::optional<GeoPoint> location;
};

// `sidecar` ("name.ext.xmp") wins over what the file itself says, since edits of files that
// cannot be rewritten land there.
ProbeResult probe(const std::filesystem::path& file, const std::filesystem::path& sidecar);

// What probe() takes from a JPEG's first EXIF and XMP segments, with `data` the whole file.
// False when those segments are unusual and probe() would ask Exiv2 instead; `result` may then
// hold part of what was read.
bool readJpegMetadata(const unsigned char* data, std::size_t size, ProbeResult& result);

}  // namespace kit::photos::detail
