#include "kit/photos/detail/JpegDecode.h"

#include <turbojpeg.h>

#include <memory>

#include "kit/photos/detail/ExifOrientation.h"
#include "kit/photos/detail/ImageGeometry.h"

namespace kit::photos::detail {
namespace {

struct TjDestroy {
    void operator()(void* handle) const { tjDestroy(handle); }
};
using TjHandle = std::unique_ptr<void, TjDestroy>;

}  // namespace

std::optional<JpegDecoded> decodeJpeg(const std::uint8_t* data, std::size_t size, PixelSize target,
                                      ContentMode mode, bool fast) {
    TjHandle handle(tjInitDecompress());
    if (!handle) return std::nullopt;
    int width = 0;
    int height = 0;
    int subsampling = 0;
    int colorspace = 0;
    if (tjDecompressHeader3(handle.get(), data, static_cast<unsigned long>(size), &width, &height,
                            &subsampling, &colorspace) != 0 ||
        colorspace == TJCS_CMYK || colorspace == TJCS_YCCK) {
        return std::nullopt;
    }
    const int orientation = jpegExifOrientation(data, size);
    const bool transposed = orientation >= 5;
    QSize upright = transposed ? QSize(height, width) : QSize(width, height);
    QSize needed = scaledSizeFor(upright, target, mode);
    if (transposed) needed.transpose();

    int count = 0;
    const tjscalingfactor* factors = tjGetScalingFactors(&count);
    tjscalingfactor best{1, 1};
    long long bestArea = static_cast<long long>(width) * height;
    for (int i = 0; factors && i < count; ++i) {
        const tjscalingfactor f = factors[i];
        if (f.num > f.denom) continue;
        const int w = TJSCALED(width, f);
        const int h = TJSCALED(height, f);
        if (w < needed.width() || h < needed.height()) continue;
        if (static_cast<long long>(w) * h < bestArea) {
            best = f;
            bestArea = static_cast<long long>(w) * h;
        }
    }
    const int w = TJSCALED(width, best);
    const int h = TJSCALED(height, best);
    QImage image(w, h, QImage::Format_RGB888);
    if (image.isNull()) return std::nullopt;
    const int flags = fast ? TJFLAG_FASTDCT | TJFLAG_FASTUPSAMPLE : 0;
    if (tjDecompress2(handle.get(), data, static_cast<unsigned long>(size), image.bits(), w,
                      static_cast<int>(image.bytesPerLine()), h, TJPF_RGB, flags) != 0 &&
        tjGetErrorCode(handle.get()) != TJERR_WARNING) {
        return std::nullopt;
    }
    return JpegDecoded{applyExifOrientation(image, orientation), best.num, best.denom};
}

std::optional<std::vector<std::uint8_t>> encodeJpeg(const QImage& source, int quality) {
    const QImage image = source.convertToFormat(QImage::Format_RGB888);
    TjHandle handle(tjInitCompress());
    if (!handle || image.isNull()) return std::nullopt;
    unsigned char* out = nullptr;
    unsigned long outSize = 0;
    if (tjCompress2(handle.get(), image.constBits(), image.width(),
                    static_cast<int>(image.bytesPerLine()), image.height(), TJPF_RGB, &out,
                    &outSize, TJSAMP_420, quality, 0) != 0) {
        tjFree(out);
        return std::nullopt;
    }
    std::vector<std::uint8_t> bytes(out, out + outSize);
    tjFree(out);
    return bytes;
}

}  // namespace kit::photos::detail
