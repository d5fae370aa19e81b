/*
 * Extracts the capture date and GPS position from an EXIF block laid out as a TIFF structure and
 * writes them into a ProbeResult. readExifBlock checks the header and reads IFD0 for the DateTime
 * tag and for the pointers to the Exif and GPS IFDs. It then reads those two IFDs through the same
 * bounds-checked Tiff reader. A malformed structure makes it return false; a date or coordinate
 * that is absent or fails to parse is skipped, and the block still counts as read.
 */
#include "kit/photos/detail/TiffReader.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <utility>

#include "kit/photos/detail/MetadataValues.h"

namespace kit::photos::detail {
namespace {

// A TIFF structure in memory (an EXIF block); every read is bounds-checked.
class Tiff {
public:
    Tiff(const unsigned char* data, std::size_t size) : d_(data), n_(size) {}

    bool header(std::uint32_t& ifd0) {
        if (n_ < 8) return false;
        // "II" marks little-endian and "MM" big-endian. The flag stays false for "MM", and every
        // later read goes by it.
        if (d_[0] == 'I' && d_[1] == 'I') {
            little_ = true;
        } else if (d_[0] != 'M' || d_[1] != 'M') {
            return false;
        }
        std::uint16_t magic = 0;
        // The magic number 42 must follow in the block's own byte order, then the 32-bit offset of
        // the first IFD.
        return u16(2, magic) && magic == 42 && u32(4, ifd0);
    }

    bool u16(std::size_t at, std::uint16_t& out) const {
        // Written as n_ - at < 2 rather than at + 2 > n_, so an offset near the type's maximum
        // cannot wrap around.
        if (at > n_ || n_ - at < 2) return false;
        out = little_ ? static_cast<std::uint16_t>(d_[at] | d_[at + 1] << 8)
                      : static_cast<std::uint16_t>(d_[at] << 8 | d_[at + 1]);
        return true;
    }

    bool u32(std::size_t at, std::uint32_t& out) const {
        if (at > n_ || n_ - at < 4) return false;
        const std::uint32_t b0 = d_[at], b1 = d_[at + 1], b2 = d_[at + 2], b3 = d_[at + 3];
        out = little_ ? (b0 | b1 << 8 | b2 << 16 | b3 << 24) : (b0 << 24 | b1 << 16 | b2 << 8 | b3);
        return true;
    }

    struct Entry {
        std::uint16_t type = 0;
        std::uint32_t count = 0;
        std::size_t value = 0;  // where the value's bytes start
    };

    // The entries of the IFD at `offset` whose tags are in `wanted` (first of each), or false
    // when the IFD or one of those values does not fit in the block.
    template <std::size_t N>
    bool read(std::uint32_t offset, const std::array<std::uint16_t, N>& wanted,
              std::array<std::optional<Entry>, N>& found) const {
        std::uint16_t count = 0;
        if (!u16(offset, count)) return false;
        // Each entry is 12 bytes after the 2-byte count: tag, type, count, then 4 bytes holding
        // either the value or its offset.
        for (std::uint16_t i = 0; i < count; ++i) {
            const std::size_t at = offset + 2 + std::size_t{12} * i;
            std::uint16_t tag = 0;
            Entry e;
            if (!u16(at, tag) || !u16(at + 2, e.type) || !u32(at + 4, e.count)) return false;
            const auto slot = std::find(wanted.begin(), wanted.end(), tag);
            // Unwanted tags, and later duplicates of a wanted one, are skipped before their type
            // or range is checked.
            if (slot == wanted.end() || found[slot - wanted.begin()]) continue;
            const std::size_t unit = unitSize(e.type);
            if (unit == 0) return false;
            // Computed in 64 bits so a huge count cannot overflow. ASCII with count 20 is 20 bytes
            // and so sits at an offset, while SHORT with count 2 is 4 bytes and fits inline at at
            // + 8.
            const std::uint64_t bytes = std::uint64_t{unit} * e.count;
            e.value = at + 8;
            if (bytes > 4) {
                std::uint32_t pointer = 0;
                if (!u32(at + 8, pointer)) return false;
                e.value = pointer;
            }
            // The whole value must lie inside the block, which lets text() and coordinate() read
            // it without further checks.
            if (e.value > n_ || n_ - e.value < bytes) return false;
            found[slot - wanted.begin()] = e;
        }
        return true;
    }

    // ASCII up to the first NUL; any other type reads as text no date parser accepts.
    std::string text(const std::optional<Entry>& e) const {
        if (!e || e->type != 2) return {};
        const auto* begin = reinterpret_cast<const char*>(d_ + e->value);
        // strnlen stops at count, so a string without a NUL ends at the edge of the checked range.
        return std::string(begin, strnlen(begin, e->count));
    }

    // Degrees from up to three rationals, as Exiv2 converts them: unsigned rationals pass
    // through a signed 32-bit pair.
    std::optional<double> coordinate(const Entry& e) const {
        if (e.count < 1) return std::nullopt;
        double result = 0;
        double scale = 1;
        // At most three rationals (degrees, minutes, seconds), 8 bytes each. For 48/1, 51/1,
        // 2770/100 the result is 48 + 51/60 + 27.7/3600 = 48.8577. A part of 2^31 or more reads as
        // negative after the signed cast.
        for (std::uint32_t i = 0; i < std::min<std::uint32_t>(e.count, 3); ++i) {
            std::uint32_t num = 0;
            std::uint32_t den = 0;
            // For a rational entry, read() has already checked count times 8 bytes, so these reads
            // stay in bounds.
            u32(e.value + 8 * i, num);
            u32(e.value + 8 * i + 4, den);
            const auto first = static_cast<std::int32_t>(num);
            const auto second = static_cast<std::int32_t>(den);
            // A zero denominator makes the whole coordinate unknown rather than infinite.
            if (second == 0) return std::nullopt;
            result += static_cast<double>(first) / second / scale;
            scale *= 60;
        }
        return result;
    }

private:
    // Bytes per element for each TIFF type. Unknown types give 0, which read() treats as
    // malformed.
    static std::size_t unitSize(std::uint16_t type) {
        switch (type) {
            case 1:
            case 2:
            case 6:
            case 7:
                return 1;  // byte, ascii, sbyte, undefined
            case 3:
            case 8:
                return 2;  // short, sshort
            case 4:
            case 9:
            case 11:
            case 13:
                return 4;  // long, slong, float, ifd
            case 5:
            case 10:
            case 12:
                return 8;  // rational, srational, double
            default:
                return 0;
        }
    }

    const unsigned char* d_;
    std::size_t n_;
    bool little_ = false;
};

bool isPointer(const std::optional<Tiff::Entry>& e) {
    // An absent pointer is allowed. A present one must be a single LONG or IFD value, so its 4
    // bytes are inline.
    return !e || ((e->type == 4 || e->type == 13) && e->count == 1);
}

}  // namespace

bool readExifBlock(const unsigned char* data, std::size_t size, ProbeResult& result) {
    Tiff tiff(data, size);
    std::uint32_t ifd0 = 0;
    if (!tiff.header(ifd0)) return false;
    enum { dateTime, exifPointer, gpsPointer };
    std::array<std::optional<Tiff::Entry>, 3> image;
    if (!tiff.read(ifd0, std::array<std::uint16_t, 3>{0x0132, 0x8769, 0x8825}, image)) {
        return false;
    }
    // A pointer tag of any other type or count marks the block as malformed.
    if (!isPointer(image[exifPointer]) || !isPointer(image[gpsPointer])) return false;

    enum { original, digitized, offset, offsetOriginal, offsetDigitized };
    std::array<std::optional<Tiff::Entry>, 5> photo;
    if (image[exifPointer]) {
        std::uint32_t at = 0;
        // The Exif IFD's offset is taken from the entry's inline value.
        tiff.u32(image[exifPointer]->value, at);
        if (!tiff.read(at, std::array<std::uint16_t, 5>{0x9003, 0x9004, 0x9010, 0x9011, 0x9012},
                       photo)) {
            return false;
        }
    }
    // Dates are tried in priority order, each with its own offset tag: original, then digitized,
    // then IFD0's DateTime with the general offset.
    const std::array<
        std::pair<const std::optional<Tiff::Entry>*, const std::optional<Tiff::Entry>*>, 3>
        dates{{{&photo[original], &photo[offsetOriginal]},
               {&photo[digitized], &photo[offsetDigitized]},
               {&image[dateTime], &photo[offset]}}};
    for (const auto& [date, zone] : dates) {
        if (!*date) continue;
        // The first date that parses wins. A present date that fails still assigns, so creationMs
        // ends up empty when no present date parses.
        if ((result.creationMs = parseExifDate(tiff.text(*date), tiff.text(*zone)))) break;
    }

    if (image[gpsPointer]) {
        enum { latRef, lat, lonRef, lon };
        std::array<std::optional<Tiff::Entry>, 4> gps;
        std::uint32_t at = 0;
        tiff.u32(image[gpsPointer]->value, at);
        // Tags 1 to 4 are the latitude reference, latitude, longitude reference and longitude, in
        // the order of the enum.
        if (!tiff.read(at, std::array<std::uint16_t, 4>{1, 2, 3, 4}, gps)) return false;
        for (const auto& e : {gps[lat], gps[lon]}) {
            // Coordinates must be rational or signed rational, the 8-byte types that coordinate()
            // reads.
            if (e && e->type != 5 && e->type != 10) return false;
        }
        if (gps[lat] && gps[lon]) {
            auto latitude = tiff.coordinate(*gps[lat]);
            auto longitude = tiff.coordinate(*gps[lon]);
            if (latitude && longitude) {
                // Only a reference starting with S or W flips the sign. A missing or different
                // reference leaves the value positive.
                if (tiff.text(gps[latRef]).starts_with("S")) *latitude = -*latitude;
                if (tiff.text(gps[lonRef]).starts_with("W")) *longitude = -*longitude;
                // Out-of-range values are dropped, and the location is left as it was.
                if (std::abs(*latitude) <= 90 && std::abs(*longitude) <= 180) {
                    result.location = GeoPoint{*latitude, *longitude};
                }
            }
        }
    }
    // True means the structure was sound, whether or not a date or a location was found.
    return true;
}

}  // namespace kit::photos::detail
