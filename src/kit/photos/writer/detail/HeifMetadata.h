// Reads the Exif and XMP blocks a HEIF file carries inside, through libheif, which finds the
// blocks Exiv2's BMFF reader can miss. Pure function; any thread, once initExiv2() has run.
#pragma once

#include <optional>
#include <string>

namespace kit::photos::detail {

// Whether any of those blocks holds a coordinate; a block that cannot be parsed counts as
// holding one, since nothing can be promised about it. std::nullopt when the bytes are not HEIF.
std::optional<bool> heifCarriesLocation(const std::string& bytes);

}  // namespace kit::photos::detail
