// The date and location the index keeps, read through Exiv2 where the quick readers cannot:
// whole image files, HEIF Exif items, XMP sidecars and packets. Each call stands alone and sets
// Exiv2 up first if needed; any thread.
#pragma once

#include <filesystem>
#include <string_view>

#include "kit/photos/detail/MediaProbe.h"

namespace kit::photos::detail {

// EXIF first, then XMP for what EXIF lacks. Whether the file has any EXIF at all; unreadable
// metadata leaves `result` without date and location.
bool readImageMetadata(const std::filesystem::path& file, ProbeResult& result);

// What `result` still lacks, from the Exif item libheif finds in a HEIF file.
void readHeifExif(const std::filesystem::path& file, ProbeResult& result);

// The sidecar's date and location, where it has them, replace those in `result`.
void readSidecar(const std::filesystem::path& sidecar, ProbeResult& result);

// What `result` still lacks, from an XMP packet; false when the packet cannot be parsed.
bool readXmpPacket(std::string_view packet, ProbeResult& result);

}  // namespace kit::photos::detail
