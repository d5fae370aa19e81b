// The date and location in an EXIF block (a TIFF structure in memory), read without Exiv2 for
// the common layouts. Pure; any thread.
#pragma once

#include <cstddef>

#include "kit/photos/detail/MediaProbe.h"

namespace kit::photos::detail {

// What Exiv2 would read for the index from the block, without building its whole tree; every
// read is bounds-checked. False when the block holds anything unusual; the caller then asks
// Exiv2, and `result` may hold part of what was read.
bool readExifBlock(const unsigned char* data, std::size_t size, ProbeResult& result);

}  // namespace kit::photos::detail
