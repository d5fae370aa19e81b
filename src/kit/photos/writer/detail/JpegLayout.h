// The marker segments at the head of a JPEG file, walked without decoding anything.
#pragma once

#include <cstddef>
#include <string_view>

namespace kit::photos::detail {

struct ScanStart {
    enum class Found { scan, needMore, notJpeg };
    Found found = Found::notJpeg;
    std::size_t offset = 0;  // of the first SOS marker, when found
};

// Where the first scan (SOS) begins in a file that starts with `head`: everything before it is
// metadata and tables, everything from it on is image data the metadata rewrite leaves alone.
ScanStart findScanStart(std::string_view head);

}  // namespace kit::photos::detail
