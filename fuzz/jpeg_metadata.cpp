// The index's own JPEG metadata reader: whole files as they come, and any other input as the TIFF
// block of an EXIF segment, so the TIFF walker is reached without the JPEG framing first.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "kit/photos/detail/MediaProbe.h"

namespace {

constexpr std::size_t kLargestSegmentPayload = 0xFFFF - 2;

std::vector<unsigned char> jpegWithExifBlock(const std::uint8_t* tiff, std::size_t size) {
    static constexpr unsigned char kExifId[] = {'E', 'x', 'i', 'f', 0, 0};
    const std::size_t length = 2 + sizeof kExifId + size;
    std::vector<unsigned char> file{0xFF,
                                    0xD8,
                                    0xFF,
                                    0xE1,
                                    static_cast<unsigned char>(length >> 8),
                                    static_cast<unsigned char>(length & 0xFF)};
    file.insert(file.end(), kExifId, kExifId + sizeof kExifId);
    file.insert(file.end(), tiff, tiff + size);
    file.insert(file.end(), {0xFF, 0xD9});
    return file;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using kit::photos::detail::ProbeResult;
    using kit::photos::detail::readJpegMetadata;

    ProbeResult result;
    const bool jpeg = size >= 2 && data[0] == 0xFF && data[1] == 0xD8;
    if (jpeg) {
        readJpegMetadata(data, size, result);
    } else if (size + 6 <= kLargestSegmentPayload) {
        const auto file = jpegWithExifBlock(data, size);
        readJpegMetadata(file.data(), file.size(), result);
    }
    // Whatever the bytes, a location that comes back is a place on the globe.
    if (result.location) {
        const auto [latitude, longitude] = *result.location;
        if (!(std::fabs(latitude) <= 90) || !(std::fabs(longitude) <= 180)) std::abort();
    }
    return 0;
}
