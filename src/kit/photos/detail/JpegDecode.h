// JPEG decoding with libjpeg-turbo's DCT scaling, from the camera's embedded preview when that is
// large enough, and encoding for the thumbnail cache. Stateless; any thread.
#pragma once

#include <QImage>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "kit/photos/ImageManager.h"

namespace kit::photos::detail {

struct JpegDecoded {
    QImage image;  // upright (EXIF orientation applied)
    // The DCT scaling of whatever was decoded: the main image or the preview.
    int scaleNum = 1;
    int scaleDenom = 1;
    bool fromPreview = false;
};

// Decodes at the smallest DCT scale whose upright size still reaches what `target` and `mode`
// need, never above full size. When the EXIF preview, cut to the main image's shape, covers that
// size it is used instead, and comes back already at the size the main image would scale to.
// Fails for CMYK and broken data.
std::optional<JpegDecoded> decodeJpeg(const std::uint8_t* data, std::size_t size, PixelSize target,
                                      ContentMode mode, bool fast);

std::optional<std::vector<std::uint8_t>> encodeJpeg(const QImage& image, int quality);

}  // namespace kit::photos::detail
