/*
 * Decodes JPEGs through libjpeg-turbo at a reduced DCT scale and encodes images back to JPEG.
 * First it reads the header size and the EXIF data, then works out the upright size the caller
 * needs. smallestScaleCovering picks the cheapest scale that still reaches that size. For non-full
 * targets, the EXIF preview is tried first: it is cut to the main image's shape, turned and
 * scaled. Otherwise the main image is decoded and turned upright.
 */
#include "kit/photos/detail/JpegDecode.h"

#include <turbojpeg.h>

#include <cmath>
#include <memory>

#include "kit/photos/detail/ExifOrientation.h"
#include "kit/photos/detail/ImageGeometry.h"

namespace kit::photos::detail {
namespace {

// Lets a unique_ptr release a turbojpeg handle on every return path.
struct TjDestroy {
    void operator()(void* handle) const { tjDestroy(handle); }
};
using TjHandle = std::unique_ptr<void, TjDestroy>;

// A preview that has to lose more than this share of a side to match the main image's shape is
// not a picture of it.
constexpr double kLeastPreviewKept = 0.7;

// Rejects CMYK and YCCK JPEGs, zero sizes and unreadable headers. Decoding always targets RGB
// output.
std::optional<QSize> readSize(void* handle, const std::uint8_t* data, std::size_t size) {
    int width = 0;
    int height = 0;
    int subsampling = 0;
    int colorspace = 0;
    if (tjDecompressHeader3(handle, data, static_cast<unsigned long>(size), &width, &height,
                            &subsampling, &colorspace) != 0 ||
        colorspace == TJCS_CMYK || colorspace == TJCS_YCCK || width <= 0 || height <= 0) {
        return std::nullopt;
    }
    return QSize(width, height);
}

// TJSCALED rounds up. At 1/8, a width of 4000 becomes 500 and a width of 4001 becomes 501.
QSize scaled(QSize size, tjscalingfactor f) {
    return {TJSCALED(size.width(), f), TJSCALED(size.height(), f)};
}

// The centred part of `size` with the proportions of `shape`: what is left of a letterboxed
// camera preview once its bars are cut.
QRect cutToShape(QSize size, QSize shape) {
    // Products are taken in long long so that large sizes cannot overflow int. Example: a 160x120
    // preview for a 6000x4000 image takes the second branch and keeps round(160*4000/6000) = 107
    // rows starting at row 6.
    const long long w = size.width(), h = size.height();
    if (w * shape.height() > h * shape.width()) {
        const int kept = int(std::lround(double(h) * shape.width() / shape.height()));
        return {int((w - kept) / 2), 0, kept, int(h)};
    }
    const int kept = int(std::lround(double(w) * shape.height() / shape.width()));
    return {0, int((h - kept) / 2), int(w), kept};
}

// The smallest reducing DCT scale at which `cut` of the scaled size still covers `needed`.
template <class Cut>
std::optional<tjscalingfactor> smallestScaleCovering(QSize full, QSize needed, Cut cut) {
    // Scales above 1/1 are skipped, so the result never upsamples. For 4000x3000 with 400x300
    // needed, 1/8 gives 500x375, which covers and is the smallest area, so 1/8 is chosen. If even
    // 1/1 falls short, nothing is returned.
    int count = 0;
    const tjscalingfactor* factors = tjGetScalingFactors(&count);
    std::optional<tjscalingfactor> best;
    long long bestArea = 0;
    for (int i = 0; factors && i < count; ++i) {
        const tjscalingfactor f = factors[i];
        if (f.num > f.denom) continue;
        const QSize kept = cut(scaled(full, f));
        if (kept.width() < needed.width() || kept.height() < needed.height()) continue;
        const long long area = static_cast<long long>(kept.width()) * kept.height();
        if (!best || area < bestArea) {
            best = f;
            bestArea = area;
        }
    }
    return best;
}

std::optional<QImage> decompress(void* handle, const std::uint8_t* data, std::size_t size, QSize at,
                                 bool fast) {
    // QImage rows can be padded, so the pitch passed is bytesPerLine, not width*3.
    QImage image(at, QImage::Format_RGB888);
    if (image.isNull()) return std::nullopt;
    const int flags = fast ? TJFLAG_FASTDCT | TJFLAG_FASTUPSAMPLE : 0;
    // A libjpeg-turbo warning, such as for truncated data, still yields the decoded image. Only
    // real errors fail.
    if (tjDecompress2(handle, data, static_cast<unsigned long>(size), image.bits(), at.width(),
                      static_cast<int>(image.bytesPerLine()), at.height(), TJPF_RGB, flags) != 0 &&
        tjGetErrorCode(handle) != TJERR_WARNING) {
        return std::nullopt;
    }
    return image;
}

// The preview cut, turned and scaled to `output`, the upright size the main image would end up
// at; nothing when the preview is missing, broken, of another shape or too small for it.
std::optional<JpegDecoded> decodePreview(void* handle, const JpegExif& exif, QSize full,
                                         QSize output, bool fast) {
    if (!exif.preview) return std::nullopt;
    const auto stored = readSize(handle, exif.preview, exif.previewSize);
    if (!stored) return std::nullopt;
    // A preview must already be close to the main image's shape. In the 160x120 example, 107 of
    // 120 rows (0.89) are kept, which passes the 0.7 limit.
    const QRect whole = cutToShape(*stored, full);
    if (whole.width() < kLeastPreviewKept * stored->width() ||
        whole.height() < kLeastPreviewKept * stored->height()) {
        return std::nullopt;
    }
    // EXIF orientations 5 to 8 swap the axes. The needed size is therefore turned back to the
    // preview's stored orientation before a scale is chosen.
    const bool transposed = exif.orientation >= 5;
    const QSize needed = transposed ? output.transposed() : output;
    const auto cut = [&](QSize size) { return cutToShape(size, full).size(); };
    const auto factor = smallestScaleCovering(*stored, needed, cut);
    if (!factor) return std::nullopt;
    const QSize at = scaled(*stored, *factor);
    auto image = decompress(handle, exif.preview, exif.previewSize, at, fast);
    if (!image) return std::nullopt;
    // Bars are cut at the decoded size, then the image is turned upright. A final resize reaches
    // the exact output size, ignoring aspect because the shapes already match.
    QImage upright = applyExifOrientation(image->copy(cutToShape(at, full)), exif.orientation);
    if (upright.size() != output) {
        upright = upright.scaled(output, Qt::IgnoreAspectRatio,
                                 fast ? Qt::FastTransformation : Qt::SmoothTransformation);
    }
    return JpegDecoded{std::move(upright), factor->num, factor->denom, true};
}

}  // namespace

std::optional<JpegDecoded> decodeJpeg(const std::uint8_t* data, std::size_t size, PixelSize target,
                                      ContentMode mode, bool fast) {
    TjHandle handle(tjInitDecompress());
    if (!handle) return std::nullopt;
    const auto full = readSize(handle.get(), data, size);
    if (!full) return std::nullopt;
    const JpegExif exif = readJpegExif(data, size);
    // The target is worked out for the upright image, then transposed back, because DCT scaling
    // applies to the stored orientation.
    const bool transposed = exif.orientation >= 5;
    const QSize upright = transposed ? full->transposed() : *full;
    QSize needed = scaledSizeFor(upright, target, mode);
    if (transposed) needed.transpose();
    const auto whole = [](QSize size) { return size; };
    const tjscalingfactor factor =
        smallestScaleCovering(*full, needed, whole).value_or(tjscalingfactor{1, 1});
    const QSize at = scaled(*full, factor);

    if (!target.isFull()) {
        // What the main image's decode would be scaled to, so both paths give the same size.
        const QSize output = scaledSizeFor(transposed ? at.transposed() : at, target, mode);
        if (auto preview = decodePreview(handle.get(), exif, *full, output, fast)) return preview;
    }
    auto image = decompress(handle.get(), data, size, at, fast);
    if (!image) return std::nullopt;
    return JpegDecoded{applyExifOrientation(*image, exif.orientation), factor.num, factor.denom,
                       false};
}

// Converts to RGB888 first, then compresses with 4:2:0 chroma subsampling.
std::optional<std::vector<std::uint8_t>> encodeJpeg(const QImage& source, int quality) {
    const QImage image = source.convertToFormat(QImage::Format_RGB888);
    TjHandle handle(tjInitCompress());
    if (!handle || image.isNull()) return std::nullopt;
    unsigned char* out = nullptr;
    unsigned long outSize = 0;
    if (tjCompress2(handle.get(), image.constBits(), image.width(),
                    static_cast<int>(image.bytesPerLine()), image.height(), TJPF_RGB, &out,
                    &outSize, TJSAMP_420, quality, 0) != 0) {
        // Frees the buffer on failure too, since tjCompress2 may have allocated it. On success the
        // bytes are copied out and the buffer is freed.
        tjFree(out);
        return std::nullopt;
    }
    std::vector<std::uint8_t> bytes(out, out + outSize);
    tjFree(out);
    return bytes;
}

}  // namespace kit::photos::detail
