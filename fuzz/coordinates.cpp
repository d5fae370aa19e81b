// The text parsers behind a coordinate or a date: the ISO 6709 and XMP coordinates and the EXIF
// and ISO dates the index reads from files, and the coordinate typed into the map search.
// Every parser sees the whole input; the EXIF date takes what follows the first newline as its
// offset.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "kit/photos/detail/MediaProbe.h"
#include "lumora/Scenes/Location/Map/MapSearch/TypedCoordinate.h"

namespace {

void requireOnTheGlobe(double latitude, double longitude) {
    if (!(std::fabs(latitude) <= 90) || !(std::fabs(longitude) <= 180)) std::abort();
}

// Year 1 to 9999 at any offset within a day.
void requirePlausibleDate(std::int64_t ms) {
    constexpr std::int64_t kDay = 86'400'000;
    constexpr std::int64_t kYear1 = -62'135'596'800'000;
    constexpr std::int64_t kYear10000 = 253'402'300'800'000;
    if (ms < kYear1 - kDay || ms > kYear10000 + kDay) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    namespace probe = kit::photos::detail;
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    if (const auto point = probe::parseIso6709(text)) {
        requireOnTheGlobe(point->latitude, point->longitude);
    }
    // Degrees of either axis; the caller checks the range, but it must be a number.
    if (const auto degrees = probe::parseXmpCoordinate(text)) {
        if (!std::isfinite(*degrees)) std::abort();
    }
    if (const auto coordinate = typedCoordinate(text)) {
        requireOnTheGlobe(coordinate->latitude, coordinate->longitude);
    }

    const auto newline = text.find('\n');
    const auto dateTime = text.substr(0, newline);
    const auto offset = newline == text.npos ? std::string_view() : text.substr(newline + 1);
    if (const auto ms = probe::parseExifDate(dateTime, offset)) requirePlausibleDate(*ms);
    if (const auto ms = probe::parseIsoDate(text)) requirePlausibleDate(*ms);
    return 0;
}
