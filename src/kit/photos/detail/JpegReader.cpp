/*
 * Reads a file's leading bytes on demand and pulls a JPEG's date and location from its first EXIF
 * and XMP APP1 segments. FileHead grows one buffer with pread, and readJpegHead walks the marker
 * segments from just after the start marker. After each reach the data pointer can move, so
 * positions are kept as offsets and resolved only once everything needed is in. EXIF is parsed
 * first, and the XMP packet is parsed only if it might add a missing date or place.
 */
#include "kit/photos/detail/JpegReader.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <optional>
#include <string_view>
#include <utility>

#include "kit/photos/detail/ExivMetadata.h"
#include "kit/photos/detail/TiffReader.h"

namespace kit::photos::detail {
namespace {

// A cheap substring check run before any real XMP parsing.
bool mentions(std::string_view packet, std::initializer_list<std::string_view> names) {
    return std::any_of(names.begin(), names.end(),
                       [&](std::string_view name) { return packet.find(name) != packet.npos; });
}

}  // namespace

FileHead::FileHead(const std::filesystem::path& file)
    : fd_(::open(file.c_str(), O_RDONLY | O_CLOEXEC)) {
    reach(kFirstRead);
}

FileHead::FileHead(const unsigned char* data, std::size_t size)
    : fd_(-1), eof_(true), bytes_(data, data + size) {}

FileHead::~FileHead() {
    if (fd_ >= 0) ::close(fd_);
}

// The buffer grows to at least double its size to limit the number of reads. A read error is
// treated like end of file. The buffer is trimmed to the bytes actually read, and true comes back
// only if `end` was reached.
bool FileHead::reach(std::size_t end) {
    if (end <= bytes_.size()) return true;
    if (fd_ < 0 || eof_) return false;
    std::size_t have = bytes_.size();
    bytes_.resize(std::max(end, have * 2));
    while (have < end) {
        const ssize_t n =
            ::pread(fd_, bytes_.data() + have, bytes_.size() - have, static_cast<off_t>(have));
        if (n <= 0) {
            eof_ = true;
            break;
        }
        have += static_cast<std::size_t>(n);
    }
    bytes_.resize(have);
    return have >= end;
}

bool readJpegHead(FileHead& head, ProbeResult& result) {
    static constexpr std::string_view exifId("Exif\0\0", 6);
    static constexpr std::string_view xmpId("http://ns.adobe.com/xap/1.0/\0", 29);
    std::optional<std::pair<std::size_t, std::size_t>> exif;
    std::optional<std::pair<std::size_t, std::size_t>> xmp;
    // Starts at 2, just past the start-of-image marker. Each step needs the marker and its
    // two-byte length, which is why it reaches pos+4.
    std::size_t pos = 2;
    while (!exif || !xmp) {
        if (!head.reach(pos + 4) || head.data()[pos] != 0xFF) return false;
        const unsigned char marker = head.data()[pos + 1];
        if (marker == 0xDA || marker == 0xD9) break;  // image data or end: no more metadata
        // Fill bytes and standalone markers carry no length field, so a stream containing them is
        // left to Exiv2.
        if (marker == 0xFF || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8)) return false;
        // The big-endian length counts its own two bytes, so anything under 2 is malformed.
        const std::size_t length = std::size_t{head.data()[pos + 2]} << 8 | head.data()[pos + 3];
        if (length < 2) return false;
        const std::size_t payload = pos + 4;
        const std::size_t payloadSize = length - 2;
        if (marker == 0xE1) {
            const auto starts = [&](std::string_view id) {
                return payloadSize >= id.size() && head.reach(payload + id.size()) &&
                       std::memcmp(head.data() + payload, id.data(), id.size()) == 0;
            };
            if (!exif && starts(exifId)) {
                exif.emplace(payload + exifId.size(), payloadSize - exifId.size());
            } else if (!xmp && starts(xmpId)) {
                xmp.emplace(payload + xmpId.size(), payloadSize - xmpId.size());
            }
        }
        // Skipping a segment only moves the offset. Its bytes are read later, and only if the
        // segment is one of the two kept.
        pos = payload + payloadSize;
    }
    for (const auto& segment : {exif, xmp}) {
        if (segment && !head.reach(segment->first + segment->second)) return false;
    }
    if (exif && !readExifBlock(head.data() + exif->first, exif->second, result)) return false;

    // Once EXIF has given both the date and the place, the XMP is not examined.
    if (!xmp || (result.creationMs && result.location)) return true;
    const std::string_view packet(reinterpret_cast<const char*>(head.data()) + xmp->first,
                                  xmp->second);
    // Names are spelled out in any XMP serialisation; a packet without them has nothing to add.
    const bool mayDate =
        !result.creationMs && mentions(packet, {"DateTimeOriginal", "DateCreated", "CreateDate"});
    const bool mayPlace =
        !result.location && mentions(packet, {"GPSLatitude"}) && mentions(packet, {"GPSLongitude"});
    if (!mayDate && !mayPlace) return true;
    return readXmpPacket(packet, result);
}

bool readJpegMetadata(const unsigned char* data, std::size_t size, ProbeResult& result) {
    FileHead head(data, size);
    return readJpegHead(head, result);
}

}  // namespace kit::photos::detail
