// The values an earlier Lumora left in the XMP sidecar of a file it now writes in place, read
// back so that the file can take them over. Pure; any thread, once initExiv2() has run.
#pragma once

#include <optional>

#include "kit/photos/writer/detail/ExivEdit.h"

namespace kit::photos::detail {

struct SidecarValues {
    std::optional<GeoPoint> location;
    std::optional<LocalDate> date;  // `offset` empty when the sidecar named none
    // Whether the sidecar holds nothing but such coordinates and dates.
    bool nothingElse = false;
};

SidecarValues lumoraValuesIn(const Exiv2::XmpData& xmp);

// Writes `values` into Exif as the writer's own edits do.
void apply(const SidecarValues& values, Exiv2::ExifData& exif);

}  // namespace kit::photos::detail
