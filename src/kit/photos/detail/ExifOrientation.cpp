/*
 * Finds a JPEG's EXIF block by stepping over its header segments, then reads the TIFF data inside
 * through a bounds-checked reader. IFD0 gives the orientation, and the IFD it links to gives the
 * offset and length of an embedded JPEG preview. The preview is a pointer into the caller's
 * buffer, so it stays valid only while those bytes do. applyExifOrientation undoes a stored
 * orientation with Qt mirroring and rotation.
 */
#include "kit/photos/detail/ExifOrientation.h"

#include <QTransform>
#include <cstring>
#include <optional>

namespace kit::photos::detail {
namespace {

struct TiffReader {
    const std::uint8_t* data;
    std::size_t size;
    bool little;

    // Compares n with what remains after offset instead of adding the two, so a huge offset from a
    // corrupt file cannot wrap around and pass.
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

// IFD entries are 12 bytes: tag, type, count, then the value itself when it fits in 4 bytes.
struct Ifd {
    const TiffReader& r;
    std::size_t offset;
    unsigned entries;

    static std::optional<Ifd> at(const TiffReader& r, std::uint32_t offset) {
        // Offsets below 8 would point into the header itself; this also rejects the 0 that next
        // returns when there is no further IFD.
        if (offset < 8 || !r.has(offset, 2)) return std::nullopt;
        return Ifd{r, offset, r.u16(offset)};
    }
    // The first value of `tag` when it is a SHORT or LONG.
    std::optional<std::uint32_t> number(unsigned tag) const {
        for (unsigned i = 0; i < entries; ++i) {
            const std::size_t entry = offset + 2 + std::size_t(i) * 12;
            // A table cut short by the end of the data gives no value instead of reading past it.
            if (!r.has(entry, 12)) return std::nullopt;
            if (r.u16(entry) != tag) continue;
            const unsigned type = r.u16(entry + 2);
            // Types 3 and 4 keep their value inline at byte 8 of the entry; any other type for the
            // tag yields nothing.
            if (type == 3) return r.u16(entry + 8);
            if (type == 4) return r.u32(entry + 8);
            return std::nullopt;
        }
        return std::nullopt;
    }
    std::uint32_t next() const {
        const std::size_t link = offset + 2 + std::size_t(entries) * 12;
        return r.has(link, 4) ? r.u32(link) : 0;
    }
};

void readTiff(const std::uint8_t* tiff, std::size_t size, JpegExif& out) {
    if (size < 8) return;
    if (!(tiff[0] == 'I' && tiff[1] == 'I') && !(tiff[0] == 'M' && tiff[1] == 'M')) return;
    const TiffReader r{tiff, size, tiff[0] == 'I'};
    const auto ifd0 = Ifd::at(r, r.u32(4));
    if (!ifd0) return;
    if (const auto value = ifd0->number(0x0112); value && *value >= 1 && *value <= 8) {
        out.orientation = int(*value);
    }
    const std::uint32_t next = ifd0->next();
    // An IFD0 that links to itself would otherwise be read again as IFD1.
    if (next == ifd0->offset) return;
    const auto ifd1 = Ifd::at(r, next);
    if (!ifd1) return;
    // JPEGInterchangeFormat and its length; the offset counts from the TIFF header.
    const auto start = ifd1->number(0x0201);
    const auto length = ifd1->number(0x0202);
    // A length of at least 4 guarantees that the two start bytes checked next lie inside the
    // preview.
    if (!start || !length || *length < 4 || !r.has(*start, *length)) return;
    const std::uint8_t* preview = tiff + *start;
    if (preview[0] != 0xFF || preview[1] != 0xD8) return;
    out.preview = preview;
    out.previewSize = *length;
}

}  // namespace

JpegExif readJpegExif(const std::uint8_t* data, std::size_t size) {
    JpegExif exif;
    if (size < 4 || data[0] != 0xFF || data[1] != 0xD8) return exif;
    std::size_t pos = 2;
    while (pos + 4 <= size && data[pos] == 0xFF) {
        const std::uint8_t marker = data[pos + 1];
        if (marker == 0xDA || marker == 0xD9) break;  // pixel data: no more metadata
        // The big-endian length counts its own two bytes but not the marker: at pos 2 with length
        // 16, the payload is 14 bytes at 6 and the next marker sits at 20.
        const std::size_t length = (std::size_t(data[pos + 2]) << 8) | data[pos + 3];
        if (length < 2 || pos + 2 + length > size) break;
        const std::uint8_t* segment = data + pos + 4;
        const std::size_t segmentSize = length - 2;
        if (marker == 0xE1 && segmentSize > 6 && std::memcmp(segment, "Exif\0\0", 6) == 0) {
            readTiff(segment + 6, segmentSize - 6, exif);
            return exif;
        }
        pos += 2 + length;
    }
    return exif;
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
            // Orientations 5 and 7 are the mirrored quarter turns, made as a horizontal mirror
            // followed by a rotation.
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
