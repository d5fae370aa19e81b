// Reads what a JPEG's EXIF says about showing it — its orientation and the location of the preview
// a camera embeds (IFD1) — in one walk over the header segments, without a metadata library.
// Pure functions.
#pragma once

#include <QImage>
#include <cstddef>
#include <cstdint>

namespace kit::photos::detail {

struct JpegExif {
    int orientation = 1;  // 1..8 as EXIF defines them; 1 when absent or unreadable
    // The embedded JPEG preview inside the file's bytes; empty when there is none. EXIF gives it
    // the main image's Orientation tag: it is stored the same way round.
    const std::uint8_t* preview = nullptr;
    std::size_t previewSize = 0;
};

// Stops at the first EXIF segment or the pixel data, whichever comes first.
JpegExif readJpegExif(const std::uint8_t* data, std::size_t size);

inline int jpegExifOrientation(const std::uint8_t* data, std::size_t size) {
    return readJpegExif(data, size).orientation;
}

// Turns a stored image upright for `orientation`.
QImage applyExifOrientation(const QImage& image, int orientation);

}  // namespace kit::photos::detail
