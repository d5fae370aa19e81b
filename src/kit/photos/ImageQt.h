// Converts the library's image buffers to QImage for widgets. Pure function; any thread.
#pragma once

#include <QImage>

#include "kit/photos/ImageManager.h"

namespace kit::photos {

// A deep copy, so the QImage outlives `image`.
inline QImage toQImage(const Image& image) {
    const auto format =
        image.format == Image::Format::rgba8888 ? QImage::Format_RGBA8888 : QImage::Format_RGB888;
    return QImage(image.bytes.data(), image.width, image.height,
                  static_cast<qsizetype>(image.stride), format)
        .copy();
}

}  // namespace kit::photos
