// Dates and coordinates as photo and video metadata spell them, read the same whatever the
// user's locale. Pure functions; any thread (dates without an offset use the process's zone).
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "kit/photos/GeoPoint.h"

namespace kit::photos::detail {

// "YYYY:MM:DD HH:MM:SS" (or with '-' and 'T'), at `offset` ("+02:00", "Z") when given, else in
// the device's time zone; ms since the epoch. What follows the seconds is ignored.
std::optional<std::int64_t> parseExifDate(std::string_view dateTime, std::string_view offset);

// An XMP date, ISO 8601 with an optional fraction and offset; without an offset, in the device's
// time zone. To the whole second, as the EXIF date it stands for.
std::optional<std::int64_t> parseXmpDate(std::string_view text);

// ISO 8601 with an offset or 'Z' as video containers store it ("2021-03-04T05:06:07.000000Z"),
// to the millisecond; without an offset, UTC.
std::optional<std::int64_t> parseIsoDate(std::string_view text);

// ISO 6709 "+48.8577+002.2950+035.000/".
std::optional<GeoPoint> parseIso6709(std::string_view text);

// XMP GPS coordinate "48,51.462N" or "48,51,27.7N" or a plain decimal.
std::optional<double> parseXmpCoordinate(std::string_view text);

}  // namespace kit::photos::detail
