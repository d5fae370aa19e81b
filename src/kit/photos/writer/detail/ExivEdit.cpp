/*
 * Works on Exiv2 metadata containers for the writer: finds and removes GPS coordinates and place
 * names in EXIF, XMP and IPTC, writes a location as EXIF rationals and as XMP strings, and turns
 * an instant and a UTC offset into EXIF and XMP date strings. Each setLocation first clears every
 * location entry of its container, so writing replaces the old coordinates instead of adding to
 * them. localDateFor rejects offsets beyond 18 hours and years outside 1 to 9999.
 */
#include "kit/photos/writer/detail/ExivEdit.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <set>

namespace kit::photos::detail {

namespace {

bool isXmpLocationKey(const Exiv2::Xmpdatum& datum) {
    const std::string key = datum.key();
    // Matches a tag name starting with "GPS", such as Xmp.exif.GPSLatitude, and keys with ":GPS"
    // or "/GPS" inside, which catches GPS fields of other namespaces and nested structure paths.
    return datum.tagName().rfind("GPS", 0) == 0 || key.find(":GPS") != std::string::npos ||
           key.find("/GPS") != std::string::npos;
}

bool isXmpPlaceKey(const Exiv2::Xmpdatum& datum) {
    const std::string key = datum.key();
    for (const char* prefix :
         {"Xmp.photoshop.City", "Xmp.photoshop.State", "Xmp.photoshop.Country", "Xmp.iptc.Location",
          "Xmp.iptc.CountryCode", "Xmp.iptcExt.LocationCreated", "Xmp.iptcExt.LocationShown",
          "Xmp.iptcExt.City", "Xmp.iptcExt.CountryName", "Xmp.iptcExt.CountryCode",
          "Xmp.iptcExt.ProvinceState", "Xmp.iptcExt.Sublocation"}) {
        // A prefix match, so array items and structure fields beneath these properties are caught
        // as well.
        if (key.rfind(prefix, 0) == 0) return true;
    }
    return false;
}

bool isIptcPlaceKey(const Exiv2::Iptcdatum& datum) {
    static const std::set<std::string> keys = {
        "Iptc.Application2.City",          "Iptc.Application2.SubLocation",
        "Iptc.Application2.ProvinceState", "Iptc.Application2.CountryCode",
        "Iptc.Application2.CountryName",   "Iptc.Application2.LocationCode",
        "Iptc.Application2.LocationName"};
    // IPTC has no nesting, so exact keys are enough here.
    return keys.count(datum.key()) > 0;
}

template <class Data, class Key>
void eraseKey(Data& data, const char* name) {
    // Erases only the first entry with that key.
    auto it = data.findKey(Key(name));
    if (it != data.end()) data.erase(it);
}

// 3,600,000,000 micro-arcseconds per degree.
constexpr long long kMicroArcSecondsPerDegree = 3600LL * 1000000LL;

// Degrees, minutes and seconds as EXIF rationals, seconds to a millionth.
std::string exifDms(double value) {
    // Rounding once on the total carries overflow into minutes and degrees, so seconds never reach
    // 60. Example: 48.85837 gives 175,890,132,000 units, so 48 degrees, 51 minutes and 30,132,000
    // microseconds, written "48/1 51/1 30132000/1000000". The sign is dropped; the Ref tag carries
    // it.
    const long long total = std::llround(std::fabs(value) * kMicroArcSecondsPerDegree);
    const long long degrees = total / kMicroArcSecondsPerDegree;
    const long long rest = total % kMicroArcSecondsPerDegree;
    const long long minutes = rest / (60LL * 1000000LL);
    const long long microSeconds = rest % (60LL * 1000000LL);
    char text[96];
    std::snprintf(text, sizeof text, "%lld/1 %lld/1 %lld/1000000", degrees, minutes, microSeconds);
    return text;
}

// XMP's "DDD,MM.mmmmmmmmR" with minutes to 1e-8.
std::string xmpCoordinate(double value, char positive, char negative) {
    constexpr long long unitsPerMinute = 100000000LL;
    constexpr long long unitsPerDegree = 60LL * unitsPerMinute;
    // Example: -122.5 gives 735,000,000,000 units: 122 degrees, 30 minutes, fraction 0, so
    // "122,30.00000000W".
    const long long total = std::llround(std::fabs(value) * unitsPerDegree);
    char text[64];
    std::snprintf(text, sizeof text, "%lld,%02lld.%08lld%c", total / unitsPerDegree,
                  (total % unitsPerDegree) / unitsPerMinute, total % unitsPerMinute,
                  value < 0 ? negative : positive);
    return text;
}

void addValue(Exiv2::ExifData& exif, const char* key, Exiv2::TypeId type, const std::string& text) {
    Exiv2::Value::AutoPtr value = Exiv2::Value::create(type);
    value->read(text);
    // add() appends rather than replaces, which is why setLocation removes the old entries first.
    exif.add(Exiv2::ExifKey(key), value.get());
}

}  // namespace

std::optional<LocalDate> localDateFor(std::chrono::system_clock::time_point date,
                                      std::chrono::minutes utcOffset) {
    using namespace std::chrono;
    if (abs(utcOffset) > hours(18)) return std::nullopt;
    // Truncated to milliseconds before the offset is added, so the fields below read the local
    // wall clock.
    const auto local = floor<milliseconds>(date) + utcOffset;
    // floor rounds down for instants before the epoch, so the time of day stays non-negative.
    const auto day = floor<days>(local);
    const year_month_day ymd{day};
    // Outside this range the year would not fit the four-digit formats below.
    if (int(ymd.year()) < 1 || int(ymd.year()) > 9999) return std::nullopt;
    const hh_mm_ss time{local - day};
    const int y = int(ymd.year());
    const unsigned mo = unsigned(ymd.month());
    const unsigned d = unsigned(ymd.day());
    const long h = time.hours().count();
    const long mi = time.minutes().count();
    const long s = static_cast<long>(time.seconds().count());
    const long ms = static_cast<long>(time.subseconds().count());
    const long offsetMinutes = static_cast<long>(abs(utcOffset).count());
    // Example: -330 minutes gives '-' and then "-05:30".
    const char sign = utcOffset < minutes(0) ? '-' : '+';

    LocalDate out;
    char text[64];
    std::snprintf(text, sizeof text, "%04d:%02u:%02u %02ld:%02ld:%02ld", y, mo, d, h, mi, s);
    out.exif = text;
    std::snprintf(text, sizeof text, "%c%02ld:%02ld", sign, offsetMinutes / 60, offsetMinutes % 60);
    out.offset = text;
    // Left empty when there are no milliseconds, so setDate erases old SubSec tags and the XMP
    // date gets no fraction. A local time 13:04:05.250 gives "250" and an XMP time "T13:04:05.250"
    // before the offset.
    if (ms != 0) {
        std::snprintf(text, sizeof text, "%03ld", ms);
        out.subSecond = text;
    }
    std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02ld:%02ld:%02ld", y, mo, d, h, mi, s);
    out.xmp = text;
    if (!out.subSecond.empty()) out.xmp += "." + out.subSecond;
    out.xmp += out.offset;
    return out;
}

bool isValidLocation(const GeoPoint& point) {
    // NaN and infinities fail isfinite; ±90 and ±180 themselves are accepted.
    return std::isfinite(point.latitude) && std::isfinite(point.longitude) &&
           std::fabs(point.latitude) <= 90.0 && std::fabs(point.longitude) <= 180.0;
}

bool hasLocation(const Exiv2::ExifData& exif) {
    for (const auto& datum : exif) {
        if (datum.groupName() == "GPSInfo") return true;
    }
    return false;
}

bool hasLocation(const Exiv2::XmpData& xmp) {
    for (const auto& datum : xmp) {
        if (isXmpLocationKey(datum)) return true;
    }
    return false;
}

void removeLocation(Exiv2::ExifData& exif) {
    for (auto it = exif.begin(); it != exif.end();) {
        it = it->groupName() == "GPSInfo" ? exif.erase(it) : std::next(it);
    }
    // The pointer to the GPS directory is outside the GPSInfo group, so it is erased on its own.
    eraseKey<Exiv2::ExifData, Exiv2::ExifKey>(exif, "Exif.Image.GPSTag");
}

void removeLocation(Exiv2::XmpData& xmp) {
    for (auto it = xmp.begin(); it != xmp.end();) {
        it = isXmpLocationKey(*it) ? xmp.erase(it) : std::next(it);
    }
}

bool hasPlaceNames(const Exiv2::XmpData& xmp) {
    return std::any_of(xmp.begin(), xmp.end(), isXmpPlaceKey);
}

bool hasPlaceNames(const Exiv2::IptcData& iptc) {
    return std::any_of(iptc.begin(), iptc.end(), isIptcPlaceKey);
}

void removePlaceNames(Exiv2::XmpData& xmp) {
    for (auto it = xmp.begin(); it != xmp.end();) {
        it = isXmpPlaceKey(*it) ? xmp.erase(it) : std::next(it);
    }
}

void removePlaceNames(Exiv2::IptcData& iptc) {
    for (auto it = iptc.begin(); it != iptc.end();) {
        it = isIptcPlaceKey(*it) ? iptc.erase(it) : std::next(it);
    }
}

void setLocation(Exiv2::ExifData& exif, const GeoPoint& point) {
    removeLocation(exif);
    addValue(exif, "Exif.GPSInfo.GPSVersionID", Exiv2::unsignedByte, "2 3 0 0");
    // A zero coordinate is written as N or E.
    exif["Exif.GPSInfo.GPSLatitudeRef"] = std::string(point.latitude < 0 ? "S" : "N");
    addValue(exif, "Exif.GPSInfo.GPSLatitude", Exiv2::unsignedRational, exifDms(point.latitude));
    exif["Exif.GPSInfo.GPSLongitudeRef"] = std::string(point.longitude < 0 ? "W" : "E");
    addValue(exif, "Exif.GPSInfo.GPSLongitude", Exiv2::unsignedRational, exifDms(point.longitude));
}

void setLocation(Exiv2::XmpData& xmp, const GeoPoint& point) {
    removeLocation(xmp);
    xmp["Xmp.exif.GPSVersionID"] = std::string("2.3.0.0");
    xmp["Xmp.exif.GPSLatitude"] = xmpCoordinate(point.latitude, 'N', 'S');
    xmp["Xmp.exif.GPSLongitude"] = xmpCoordinate(point.longitude, 'E', 'W');
}

// Both original and digitized dates get the same value and offset.
void setDate(Exiv2::ExifData& exif, const LocalDate& date) {
    exif["Exif.Photo.DateTimeOriginal"] = date.exif;
    exif["Exif.Photo.DateTimeDigitized"] = date.exif;
    exif["Exif.Photo.OffsetTimeOriginal"] = date.offset;
    exif["Exif.Photo.OffsetTimeDigitized"] = date.offset;
    // A fraction left from the old date would shift the new one.
    for (const char* key : {"Exif.Photo.SubSecTimeOriginal", "Exif.Photo.SubSecTimeDigitized"}) {
        if (date.subSecond.empty()) {
            eraseKey<Exiv2::ExifData, Exiv2::ExifKey>(exif, key);
        } else {
            exif[key] = date.subSecond;
        }
    }
}

void setDate(Exiv2::XmpData& xmp, const LocalDate& date, bool onlyExisting) {
    for (const char* key : {"Xmp.exif.DateTimeOriginal", "Xmp.exif.DateTimeDigitized",
                            "Xmp.photoshop.DateCreated", "Xmp.xmp.CreateDate"}) {
        // With `onlyExisting`, only the date properties already in the packet are updated and none
        // are added.
        if (onlyExisting && xmp.findKey(Exiv2::XmpKey(key)) == xmp.end()) continue;
        xmp[key] = date.xmp;
    }
}

}  // namespace kit::photos::detail
