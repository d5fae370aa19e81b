/*
 * Fills a ProbeResult's capture date and location from EXIF and XMP through Exiv2. Each entry
 * point calls initExiv2 first and catches Exiv2's exceptions, so a damaged file only leaves fields
 * unset. Whole files, HEIF Exif items and XMP packets fill only what is still missing, while a
 * sidecar's values replace what is there. Dates go through parseExifDate or parseXmpDate, and
 * locations beyond ±90 latitude or ±180 longitude are dropped.
 */
#include "kit/photos/detail/ExivMetadata.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <exiv2/exiv2.hpp>
#include <string>
#include <utility>

#include "kit/photos/detail/HeifDecode.h"
#include "kit/photos/detail/MetadataValues.h"
#include "kit/photos/writer/detail/ExivSetup.h"

namespace kit::photos::detail {
namespace {

// Sums up to three rationals as degrees, minutes and seconds, each divided by a further 60: 40/1,
// 26/1, 46/1 gives 40 + 26/60 + 46/3600 ≈ 40.446. A zero denominator rejects the whole coordinate.
std::optional<double> rationalCoordinate(const Exiv2::Value& value) {
    if (value.count() < 1) return std::nullopt;
    double result = 0;
    double scale = 1;
    for (long i = 0; i < std::min(value.count(), 3L); ++i) {
        const Exiv2::Rational r = value.toRational(i);
        if (r.second == 0) return std::nullopt;
        result += static_cast<double>(r.first) / r.second / scale;
        scale *= 60;
    }
    return result;
}

std::optional<GeoPoint> exifLocation(const Exiv2::ExifData& exif) {
    const auto lat = exif.findKey(Exiv2::ExifKey("Exif.GPSInfo.GPSLatitude"));
    const auto latRef = exif.findKey(Exiv2::ExifKey("Exif.GPSInfo.GPSLatitudeRef"));
    const auto lon = exif.findKey(Exiv2::ExifKey("Exif.GPSInfo.GPSLongitude"));
    const auto lonRef = exif.findKey(Exiv2::ExifKey("Exif.GPSInfo.GPSLongitudeRef"));
    if (lat == exif.end() || lon == exif.end()) return std::nullopt;
    auto latitude = rationalCoordinate(lat->value());
    auto longitude = rationalCoordinate(lon->value());
    if (!latitude || !longitude) return std::nullopt;
    // The references are read apart from the magnitudes; a missing reference leaves the value
    // positive, that is north or east.
    if (latRef != exif.end() && latRef->toString().starts_with("S")) *latitude = -*latitude;
    if (lonRef != exif.end() && lonRef->toString().starts_with("W")) *longitude = -*longitude;
    if (std::abs(*latitude) > 90 || std::abs(*longitude) > 180) return std::nullopt;
    return GeoPoint{*latitude, *longitude};
}

std::optional<std::int64_t> exifDate(const Exiv2::ExifData& exif) {
    // Tried in order, each date paired with the offset tag of the same kind; the first date that
    // parses wins, and one that fails to parse moves on to the next pair.
    static const std::array<std::pair<const char*, const char*>, 3> keys{{
        {"Exif.Photo.DateTimeOriginal", "Exif.Photo.OffsetTimeOriginal"},
        {"Exif.Photo.DateTimeDigitized", "Exif.Photo.OffsetTimeDigitized"},
        {"Exif.Image.DateTime", "Exif.Photo.OffsetTime"},
    }};
    for (const auto& [dateKey, offsetKey] : keys) {
        const auto date = exif.findKey(Exiv2::ExifKey(dateKey));
        if (date == exif.end()) continue;
        const auto offset = exif.findKey(Exiv2::ExifKey(offsetKey));
        const std::string offsetText = offset == exif.end() ? std::string() : offset->toString();
        if (auto ms = parseExifDate(date->toString(), offsetText)) return ms;
    }
    return std::nullopt;
}

std::optional<GeoPoint> xmpLocation(const Exiv2::XmpData& xmp) {
    const auto lat = xmp.findKey(Exiv2::XmpKey("Xmp.exif.GPSLatitude"));
    const auto lon = xmp.findKey(Exiv2::XmpKey("Xmp.exif.GPSLongitude"));
    if (lat == xmp.end() || lon == xmp.end()) return std::nullopt;
    auto latitude = parseXmpCoordinate(lat->toString());
    auto longitude = parseXmpCoordinate(lon->toString());
    if (!latitude || !longitude || std::abs(*latitude) > 90 || std::abs(*longitude) > 180) {
        return std::nullopt;
    }
    return GeoPoint{*latitude, *longitude};
}

std::optional<std::int64_t> xmpDate(const Exiv2::XmpData& xmp) {
    // As with EXIF, the first of these keys whose value parses gives the date.
    for (const char* key :
         {"Xmp.exif.DateTimeOriginal", "Xmp.photoshop.DateCreated", "Xmp.xmp.CreateDate"}) {
        const auto it = xmp.findKey(Exiv2::XmpKey(key));
        if (it == xmp.end()) continue;
        if (auto ms = parseXmpDate(it->toString())) return ms;
    }
    return std::nullopt;
}

}  // namespace

bool readImageMetadata(const std::filesystem::path& file, ProbeResult& result) {
    initExiv2();
    try {
        auto image = Exiv2::ImageFactory::open(file.string());
        if (image.get() == nullptr) return false;
        image->readMetadata();
        result.creationMs = exifDate(image->exifData());
        result.location = exifLocation(image->exifData());
        // XMP is consulted only for the fields EXIF left empty.
        if (!result.creationMs) result.creationMs = xmpDate(image->xmpData());
        if (!result.location) result.location = xmpLocation(image->xmpData());
        // Tells whether EXIF exists at all, not whether a date or location was found; a failed
        // open or a thrown exception gives false.
        return !image->exifData().empty();
    } catch (const std::exception&) {
        // Unreadable metadata leaves the file's own time and no location.
    }
    return false;
}

void readHeifExif(const std::filesystem::path& file, ProbeResult& result) {
    const auto tiff = heifPrimaryExif(file);
    if (!tiff || tiff->empty()) return;
    initExiv2();
    try {
        Exiv2::ExifData exif;
        Exiv2::ExifParser::decode(exif, reinterpret_cast<const Exiv2::byte*>(tiff->data()),
                                  static_cast<std::uint32_t>(tiff->size()));
        // Fills only fields still empty, so values read earlier take precedence.
        if (!result.creationMs) result.creationMs = exifDate(exif);
        if (!result.location) result.location = exifLocation(exif);
    } catch (const std::exception&) {
    }
}

void readSidecar(const std::filesystem::path& sidecar, ProbeResult& result) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(sidecar, ec)) return;
    initExiv2();
    try {
        auto image = Exiv2::ImageFactory::open(sidecar.string());
        if (image.get() == nullptr) return;
        image->readMetadata();
        // Unlike the other readers, a sidecar value overwrites whatever the file itself gave.
        if (auto ms = xmpDate(image->xmpData())) result.creationMs = ms;
        if (auto location = xmpLocation(image->xmpData())) result.location = location;
    } catch (const std::exception&) {
    }
}

bool readXmpPacket(std::string_view packet, ProbeResult& result) {
    initExiv2();
    Exiv2::XmpData data;
    try {
        // A nonzero return from the parser and an exception both count as an unparsable packet and
        // leave result untouched.
        if (Exiv2::XmpParser::decode(data, std::string(packet)) != 0) return false;
    } catch (const std::exception&) {
        return false;
    }
    if (!result.creationMs) result.creationMs = xmpDate(data);
    if (!result.location) result.location = xmpLocation(data);
    return true;
}

}  // namespace kit::photos::detail
