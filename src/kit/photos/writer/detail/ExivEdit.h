// Location and date edits on Exiv2 metadata held in memory. Exiv2 must be set up once through
// initExiv2() before any use; after that the functions may run on several threads at once.
#pragma once

#include <chrono>
#include <exiv2/exiv2.hpp>
#include <exiv2/webpimage.hpp>
#include <optional>
#include <string>

#include "kit/photos/writer/MetadataWriter.h"
#include "kit/photos/writer/detail/ExivSetup.h"

namespace kit::photos::detail {

// A date as the wall time at one UTC offset, in the spellings EXIF and XMP use.
struct LocalDate {
    std::string exif;       // "2024:05:01 14:30:00"
    std::string offset;     // "+02:00"
    std::string subSecond;  // "250", empty for a whole second
    std::string xmp;        // "2024-05-01T14:30:00.250+02:00"
};

// std::nullopt when the date or offset cannot be written (years outside 1..9999, |offset| > 18 h).
std::optional<LocalDate> localDateFor(std::chrono::system_clock::time_point date,
                                      std::chrono::minutes utcOffset);

bool isValidLocation(const GeoPoint& point);

bool hasLocation(const Exiv2::ExifData& exif);
bool hasLocation(const Exiv2::XmpData& xmp);
void removeLocation(Exiv2::ExifData& exif);
void removeLocation(Exiv2::XmpData& xmp);
void setLocation(Exiv2::ExifData& exif, const GeoPoint& point);

// Names of the place a photo shows or was taken at (city, region, country, sublocation), which
// give the location away as surely as coordinates do.
bool hasPlaceNames(const Exiv2::XmpData& xmp);
bool hasPlaceNames(const Exiv2::IptcData& iptc);
void removePlaceNames(Exiv2::XmpData& xmp);
void removePlaceNames(Exiv2::IptcData& iptc);
void setLocation(Exiv2::XmpData& xmp, const GeoPoint& point);

void setDate(Exiv2::ExifData& exif, const LocalDate& date);
// With onlyExisting, touches only the XMP dates the packet already has.
void setDate(Exiv2::XmpData& xmp, const LocalDate& date, bool onlyExisting);

}  // namespace kit::photos::detail
