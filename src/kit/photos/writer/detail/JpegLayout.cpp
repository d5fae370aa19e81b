#include "kit/photos/writer/detail/JpegLayout.h"

namespace kit::photos::detail {

namespace {

unsigned byteAt(std::string_view bytes, std::size_t at) {
    return static_cast<unsigned char>(bytes[at]);
}

}  // namespace

ScanStart findScanStart(std::string_view head) {
    using Found = ScanStart::Found;
    if (head.size() < 2) return {Found::needMore, 0};
    if (byteAt(head, 0) != 0xFF || byteAt(head, 1) != 0xD8) return {Found::notJpeg, 0};
    std::size_t at = 2;
    for (;;) {
        if (at + 2 > head.size()) return {Found::needMore, 0};
        if (byteAt(head, at) != 0xFF) return {Found::notJpeg, 0};
        // Any number of fill bytes may come before a marker.
        while (byteAt(head, at + 1) == 0xFF) {
            ++at;
            if (at + 2 > head.size()) return {Found::needMore, 0};
        }
        const unsigned marker = byteAt(head, at + 1);
        if (marker == 0xDA) return {Found::scan, at};
        // Markers without a length: TEM and the restart markers.
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
            at += 2;
            continue;
        }
        // A second SOI, an EOI or a stuffed zero before any scan: nothing to rely on.
        if (marker == 0x00 || marker == 0xD8 || marker == 0xD9) return {Found::notJpeg, 0};
        if (at + 4 > head.size()) return {Found::needMore, 0};
        const std::size_t length = (byteAt(head, at + 2) << 8) | byteAt(head, at + 3);
        if (length < 2) return {Found::notJpeg, 0};
        at += 2 + length;
    }
}

}  // namespace kit::photos::detail
