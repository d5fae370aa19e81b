// Reads the EXIF orientation of a JPEG without a metadata library. Pure functions.
#pragma once

#include <QImage>
#include <cstddef>
#include <cstdint>

namespace kit::photos::detail {

// 1..8 as EXIF defines them; 1 when the file carries none or it cannot be read.
int jpegExifOrientation(const std::uint8_t* data, std::size_t size);

// Turns a stored image upright for `orientation`.
QImage applyExifOrientation(const QImage& image, int orientation);

}  // namespace kit::photos::detail
