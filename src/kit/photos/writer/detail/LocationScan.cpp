#include "kit/photos/writer/detail/LocationScan.h"

#include <exiv2/exiv2.hpp>

#include "kit/photos/writer/detail/ExivEdit.h"

namespace kit::photos::detail {

namespace {

// Property names of XMP that hold coordinates or place names, in any namespace spelling.
constexpr std::string_view kXmpLocationNames[] = {"GPSLatitude",
                                                  "GPSLongitude",
                                                  "GPSPosition",
                                                  "GPSCoordinates",
                                                  "photoshop:City",
                                                  "photoshop:State",
                                                  "photoshop:Country",
                                                  "Iptc4xmpCore:Location",
                                                  "Iptc4xmpExt:LocationCreated",
                                                  "Iptc4xmpExt:LocationShown"};

constexpr std::string_view kExifHeader("Exif\0\0", 6);

// Whether the TIFF structure at `tiff` has a GPS directory; an unreadable one counts as having
// one, since nothing can be promised about it.
bool exifBlockHasLocation(std::string_view tiff) {
    try {
        Exiv2::ExifData exif;
        Exiv2::ExifParser::decode(exif, reinterpret_cast<const Exiv2::byte*>(tiff.data()),
                                  static_cast<uint32_t>(tiff.size()));
        return hasLocation(exif);
    } catch (const Exiv2::AnyError&) {
        return true;
    }
}

bool isTiffHeader(std::string_view at) {
    return at.substr(0, 4) == std::string_view("II*\0", 4) ||
           at.substr(0, 4) == std::string_view("MM\0*", 4);
}

}  // namespace

bool mayCarryLocation(std::string_view bytes) {
    for (const std::string_view name : kXmpLocationNames) {
        if (bytes.find(name) != std::string_view::npos) return true;
    }
    for (std::size_t at = bytes.find(kExifHeader); at != std::string_view::npos;
         at = bytes.find(kExifHeader, at + 1)) {
        const std::string_view tiff = bytes.substr(at + kExifHeader.size());
        if (isTiffHeader(tiff) && exifBlockHasLocation(tiff)) return true;
    }
    return false;
}

}  // namespace kit::photos::detail
