// JPEG decoding with libjpeg-turbo's DCT scaling and encoding for the thumbnail cache.
// Stateless; any thread.
#pragma once

#include <QImage>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "kit/photos/ImageManager.h"

namespace kit::photos::detail {

struct JpegDecoded {
    QImage image;  // upright (EXIF orientation applied)
    int scaleNum = 1;
    int scaleDenom = 1;
};

// Decodes at the smallest DCT scale whose upright size still reaches what `target` and `mode`
// need, never above full size. Fails for CMYK and broken data.
std::optional<JpegDecoded> decodeJpeg(const std::uint8_t* data, std::size_t size, PixelSize target,
                                      ContentMode mode, bool fast);

std::optional<std::vector<std::uint8_t>> encodeJpeg(const QImage& image, int quality);

}  // namespace kit::photos::detail
