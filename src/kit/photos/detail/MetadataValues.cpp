/*
 * Turns date and coordinate strings from EXIF, XMP and video containers into milliseconds since
 * the epoch or into degrees. The three date parsers differ only in how they adjust the parsed
 * fields before millisOf converts them. EXIF takes the first 19 characters and a separate offset,
 * XMP drops the fraction, and container dates without an offset default to UTC.
 */
#include "kit/photos/detail/MetadataValues.h"

#include <cctype>
#include <chrono>
#include <cmath>
#include <string>

#include "kit/text/Iso8601.h"
#include "kit/text/Numbers.h"

namespace kit::photos::detail {
namespace {

// ISO 8601's fields, also where EXIF's colons separate those of the date.
std::optional<kit::text::DateTimeParts> readFields(std::string_view text) {
    // Text with colons at positions 4 and 7, such as "2021:03:04 05:06:07", is copied with those
    // two turned into dashes, giving "2021-03-04 05:06:07". Anything else goes to the ISO parser
    // unchanged.
    if (text.size() < 8 || text[4] != ':' || text[7] != ':') return kit::text::parseIso8601(text);
    std::string iso(text);
    iso[4] = '-';
    iso[7] = '-';
    return kit::text::parseIso8601(iso);
}

// Whole seconds are scaled to ms, and the fraction is truncated to ms rather than rounded:
// 999'999'999 ns adds 999, not 1000.
std::int64_t millisOf(const kit::text::DateTimeParts& parts) {
    return kit::text::secondsOf(parts).time_since_epoch().count() * 1000 +
           parts.nanoseconds / 1'000'000;
}

}  // namespace

std::optional<std::int64_t> parseExifDate(std::string_view text, std::string_view offset) {
    // Only the 19 characters up to and including the seconds are parsed, so any fraction or
    // trailing text never reaches the parser.
    if (text.size() < 19) return std::nullopt;
    // Refuses "0000:00:00 00:00:00" too, which cameras write when unset.
    auto parts = readFields(text.substr(0, 19));
    if (!parts) return std::nullopt;
    parts->offsetSeconds = kit::text::parseUtcOffset(offset);
    return millisOf(*parts);
}

std::optional<std::int64_t> parseXmpDate(std::string_view text) {
    auto parts = readFields(text);
    if (!parts) return std::nullopt;
    // Zeroed so an XMP date with a fraction gives the same value as the whole-second EXIF date
    // beside it.
    parts->nanoseconds = 0;
    return millisOf(*parts);
}

std::optional<std::int64_t> parseIsoDate(std::string_view text) {
    auto parts = kit::text::parseIso8601(text);
    if (!parts) return std::nullopt;
    if (!parts->offsetSeconds) parts->offsetSeconds = 0;  // containers store UTC
    return millisOf(*parts);
}

std::optional<GeoPoint> parseIso6709(std::string_view text) {
    // Reads one signed number: a required '+' or '-', then digits and dots up to the next sign. On
    // "+48.8577+002.2950+035.000/" the two calls take "+48.8577" and "+002.2950", and the altitude
    // is never read.
    auto number = [&](std::size_t& pos) -> std::optional<double> {
        if (pos >= text.size() || (text[pos] != '+' && text[pos] != '-')) return std::nullopt;
        std::size_t end = pos + 1;
        while (end < text.size() &&
               (std::isdigit(static_cast<unsigned char>(text[end])) || text[end] == '.')) {
            ++end;
        }
        if (end == pos + 1) return std::nullopt;
        const auto piece = text.substr(pos, end - pos);
        pos = end;
        return kit::text::parseDouble(piece);
    };
    std::size_t pos = 0;
    const auto latitude = number(pos);
    const auto longitude = number(pos);
    // A missing sign, a lone sign or a value out of range rejects the whole string.
    if (!latitude || !longitude || std::abs(*latitude) > 90 || std::abs(*longitude) > 180) {
        return std::nullopt;
    }
    return GeoPoint{*latitude, *longitude};
}

std::optional<double> parseXmpCoordinate(std::string_view text) {
    if (text.empty()) return std::nullopt;
    // A trailing hemisphere letter sets the sign and is stripped. A lone "N" leaves nothing to
    // parse, so no parts are read and the result is empty.
    const char last = static_cast<char>(std::toupper(static_cast<unsigned char>(text.back())));
    double sign = 1;
    if (last == 'N' || last == 'E' || last == 'S' || last == 'W') {
        if (last == 'S' || last == 'W') sign = -1;
        text.remove_suffix(1);
    }
    double value = 0;
    double scale = 1;
    std::size_t parts = 0;
    // Comma-separated degrees, minutes and seconds, each divided by a scale 60 times the last.
    // "48,51.462N" gives 48 + 51.462/60 = 48.8577, and "48,51,27.7N" gives 48 + 51/60 + 27.7/3600.
    while (!text.empty()) {
        const auto comma = text.find(',');
        auto piece = text.substr(0, comma);
        while (!piece.empty() && std::isspace(static_cast<unsigned char>(piece.front())))
            piece.remove_prefix(1);
        const auto v = kit::text::parseDouble(piece);
        if (!v) return std::nullopt;
        value += *v / scale;
        scale *= 60;
        // A fourth part fails, as does any piece the number reader rejects. Only leading spaces
        // are trimmed.
        if (++parts > 3) return std::nullopt;
        if (comma == std::string_view::npos) break;
        text.remove_prefix(comma + 1);
    }
    // The number reader takes "nan" and "inf"; NaN would pass every range check after this.
    if (parts == 0 || !std::isfinite(value)) return std::nullopt;
    return sign * value;
}

}  // namespace kit::photos::detail
