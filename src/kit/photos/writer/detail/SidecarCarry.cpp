/*
 * Reads a location and a capture date back from an XMP sidecar and writes them into Exif.
 * lumoraValuesIn turns the GPS texts from XMP's degree-and-minute form into signed decimal
 * degrees. It takes the first date key, in kDateKeys order, whose value parses, and keeps both an
 * Exif "YYYY:MM:DD HH:MM:SS" form and the XMP text. It then erases those keys from a copy to tell
 * whether the sidecar holds anything else. apply writes the values with setLocation and setDate.
 */
#include "kit/photos/writer/detail/SidecarCarry.h"

#include <cctype>
#include <charconv>
#include <string>
#include <string_view>

namespace kit::photos::detail {

namespace {

// Order matters: the first key whose value parses gives the date, and this same list decides which
// keys are erased when judging nothingElse.
constexpr const char* kDateKeys[] = {"Xmp.exif.DateTimeOriginal", "Xmp.exif.DateTimeDigitized",
                                     "Xmp.photoshop.DateCreated", "Xmp.xmp.CreateDate"};

std::optional<double> number(std::string_view text) {
    double value = 0;
    // from_chars must consume the whole text, so "12.5x" and an empty text both give nullopt.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// XMP's "DDD,MM.mmmR" or "DDD,MM,SSR".
std::optional<double> coordinate(std::string_view text, char positive, char negative) {
    // "1,2N" is the shortest text with degrees, a comma, minutes and a direction letter.
    if (text.size() < 4) return std::nullopt;
    // The direction letter is matched without regard to case, so "n" counts as 'N'.
    const char direction = static_cast<char>(std::toupper(static_cast<unsigned char>(text.back())));
    if (direction != positive && direction != negative) return std::nullopt;
    text.remove_suffix(1);
    const std::size_t comma = text.find(',');
    if (comma == std::string_view::npos) return std::nullopt;
    const auto degrees = number(text.substr(0, comma));
    std::string_view rest = text.substr(comma + 1);
    std::optional<double> minutes;
    // With a second comma the seconds are folded into minutes, e.g. "37,46,30N": 46 + 30/60 = 46.5
    // minutes, 37 + 46.5/60 = 37.775. Without one, "122,25.2W" gives 122 + 25.2/60 = 122.42,
    // negated to -122.42.
    if (const std::size_t second = rest.find(','); second != std::string_view::npos) {
        const auto whole = number(rest.substr(0, second));
        const auto seconds = number(rest.substr(second + 1));
        // If either part fails to parse, minutes stays empty and the check below rejects the whole
        // coordinate.
        if (whole && seconds) minutes = *whole + *seconds / 60.0;
    } else {
        minutes = number(rest);
    }
    if (!degrees || !minutes) return std::nullopt;
    const double value = *degrees + *minutes / 60.0;
    return direction == negative ? -value : value;
}

// Returns false rather than reading past the end, so callers can probe positions beyond a short
// text.
bool digitsAt(std::string_view text, std::size_t at, std::size_t count) {
    if (text.size() < at + count) return false;
    for (std::size_t i = at; i < at + count; ++i) {
        if (!std::isdigit(static_cast<unsigned char>(text[i]))) return false;
    }
    return true;
}

// "YYYY-MM-DDTHH:MM[:SS[.fff]][Z|+HH:MM]".
std::optional<LocalDate> date(std::string_view text) {
    // Each digitsAt check runs before the substr at the next position, so no substr is ever given
    // a start beyond the text's size.
    if (!digitsAt(text, 0, 4) || text.substr(4, 1) != "-" || !digitsAt(text, 5, 2) ||
        text.substr(7, 1) != "-" || !digitsAt(text, 8, 2) || text.substr(10, 1) != "T" ||
        !digitsAt(text, 11, 2) || text.substr(13, 1) != ":" || !digitsAt(text, 14, 2)) {
        return std::nullopt;
    }
    LocalDate out;
    // A time written without seconds gets "00".
    std::string seconds = "00";
    std::size_t pos = 16;
    if (text.substr(pos, 1) == ":" && digitsAt(text, pos + 1, 2)) {
        seconds = std::string(text.substr(pos + 1, 2));
        pos += 3;
        if (text.substr(pos, 1) == ".") {
            // Every digit after the dot is taken; "." followed by no digits leaves subSecond
            // empty.
            std::size_t end = pos + 1;
            while (digitsAt(text, end, 1)) ++end;
            out.subSecond = std::string(text.substr(pos + 1, end - pos - 1));
            pos = end;
        }
    }
    // What follows must be "Z", a "+HH:MM" or "-HH:MM" offset, or nothing. For example,
    // "2021-07-04T09:15:30.25-05:00" gives exif "2021:07:04 09:15:30", subSecond "25" and offset
    // "-05:00".
    const std::string_view zone = text.substr(pos);
    if (zone == "Z") {
        // UTC is stored as an explicit zero offset, so "…T09:15Z" gets offset "+00:00" and seconds
        // "00".
        out.offset = "+00:00";
    } else if (zone.size() == 6 && (zone[0] == '+' || zone[0] == '-') && digitsAt(zone, 1, 2) &&
               zone[3] == ':' && digitsAt(zone, 4, 2)) {
        out.offset = std::string(zone);
    } else if (!zone.empty()) {
        return std::nullopt;
    }
    out.exif = std::string(text.substr(0, 4)) + ":" + std::string(text.substr(5, 2)) + ":" +
               std::string(text.substr(8, 2)) + " " + std::string(text.substr(11, 5)) + ":" +
               seconds;
    out.xmp = std::string(text);
    return out;
}

// nullopt only when the key is absent; a present key yields its value as text.
std::optional<std::string> text(const Exiv2::XmpData& xmp, const char* key) {
    const auto it = xmp.findKey(Exiv2::XmpKey(key));
    if (it == xmp.end()) return std::nullopt;
    return it->toString();
}

}  // namespace

SidecarValues lumoraValuesIn(const Exiv2::XmpData& xmp) {
    SidecarValues values;
    const auto latitude = text(xmp, "Xmp.exif.GPSLatitude");
    const auto longitude = text(xmp, "Xmp.exif.GPSLongitude");
    // A location needs both coordinates; a lone latitude or longitude is ignored.
    if (latitude && longitude) {
        const auto lat = coordinate(*latitude, 'N', 'S');
        const auto lon = coordinate(*longitude, 'E', 'W');
        if (lat && lon && isValidLocation(GeoPoint{*lat, *lon})) {
            values.location = GeoPoint{*lat, *lon};
        }
    }
    for (const char* key : kDateKeys) {
        // The assignment happens before the check, so a value that fails to parse leaves date
        // empty and the loop tries the next key.
        if (auto found = text(xmp, key)) {
            values.date = date(*found);
            if (values.date) break;
        }
    }
    // The input is left untouched; the copy loses the location and one entry per date key, and
    // whatever remains shows other content.
    Exiv2::XmpData rest = xmp;
    removeLocation(rest);
    for (const char* key : kDateKeys) {
        const auto it = rest.findKey(Exiv2::XmpKey(key));
        if (it != rest.end()) rest.erase(it);
    }
    // A sidecar with no entries at all also counts as holding nothing else.
    values.nothingElse = rest.empty();
    return values;
}

void apply(const SidecarValues& values, Exiv2::ExifData& exif) {
    if (values.location) setLocation(exif, *values.location);
    if (values.date) {
        setDate(exif, *values.date);
        // Without a zone in the sidecar, stale offset tags are removed so that Exif does not pair
        // the new time with an offset it never stated.
        if (values.date->offset.empty()) {
            for (const char* key :
                 {"Exif.Photo.OffsetTimeOriginal", "Exif.Photo.OffsetTimeDigitized"}) {
                const auto it = exif.findKey(Exiv2::ExifKey(key));
                if (it != exif.end()) exif.erase(it);
            }
        }
    }
}

}  // namespace kit::photos::detail
