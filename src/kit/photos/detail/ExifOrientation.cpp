#include "kit/photos/detail/ExifOrientation.h"

#include <QTransform>
#include <cstring>

namespace kit::photos::detail {
namespace {

struct TiffReader {
    const std::uint8_t* data;
    std::size_t size;
    bool little;

    bool has(std::size_t offset, std::size_t n) const {
        return offset <= size && n <= size - offset;
    }
    unsigned u16(std::size_t o) const {
        return little ? data[o] | (data[o + 1] << 8) : (data[o] << 8) | data[o + 1];
    }
    std::uint32_t u32(std::size_t o) const {
        return little ? std::uint32_t(u16(o)) | (std::uint32_t(u16(o + 2)) << 16)
                      : (std::uint32_t(u16(o)) << 16) | std::uint32_t(u16(o + 2));
    }
};

int orientationInTiff(const std::uint8_t* tiff, std::size_t size) {
    if (size < 8) return 1;
    TiffReader r{tiff, size, tiff[0] == 'I'};
    if (!(tiff[0] == 'I' && tiff[1] == 'I') && !(tiff[0] == 'M' && tiff[1] == 'M')) return 1;
    const std::uint32_t ifd = r.u32(4);
    if (!r.has(ifd, 2)) return 1;
    const unsigned entries = r.u16(ifd);
    for (unsigned i = 0; i < entries; ++i) {
        const std::size_t entry = ifd + 2 + std::size_t(i) * 12;
        if (!r.has(entry, 12)) return 1;
        if (r.u16(entry) == 0x0112) {
            const unsigned value = r.u16(entry + 8);
            return value >= 1 && value <= 8 ? int(value) : 1;
        }
    }
    return 1;
}

}  // namespace

int jpegExifOrientation(const std::uint8_t* data, std::size_t size) {
    if (size < 4 || data[0] != 0xFF || data[1] != 0xD8) return 1;
    std::size_t pos = 2;
    while (pos + 4 <= size && data[pos] == 0xFF) {
        const std::uint8_t marker = data[pos + 1];
        if (marker == 0xDA || marker == 0xD9) break;  // pixel data: no more metadata
        const std::size_t length = (std::size_t(data[pos + 2]) << 8) | data[pos + 3];
        if (length < 2 || pos + 2 + length > size) break;
        const std::uint8_t* segment = data + pos + 4;
        const std::size_t segmentSize = length - 2;
        if (marker == 0xE1 && segmentSize > 6 && std::memcmp(segment, "Exif\0\0", 6) == 0) {
            return orientationInTiff(segment + 6, segmentSize - 6);
        }
        pos += 2 + length;
    }
    return 1;
}

QImage applyExifOrientation(const QImage& image, int orientation) {
    const auto rotated = [&](const QImage& source, qreal degrees) {
        return source.transformed(QTransform().rotate(degrees));
    };
    switch (orientation) {
        case 2:
            return image.mirrored(true, false);
        case 3:
            return rotated(image, 180);
        case 4:
            return image.mirrored(false, true);
        case 5:
            return rotated(image.mirrored(true, false), 270);
        case 6:
            return rotated(image, 90);
        case 7:
            return rotated(image.mirrored(true, false), 90);
        case 8:
            return rotated(image, 270);
        default:
            return image;
    }
}

}  // namespace kit::photos::detail
