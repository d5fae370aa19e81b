// A last look at a file's bytes for a location that the metadata rewrite may not have reached:
// XMP text anywhere (extended XMP, XMP inside other blocks) and Exif blocks beyond the one
// Exiv2 edits (the preview images of a multi-picture JPEG, for one). Pure; any thread, once
// initExiv2() has run.
#pragma once

#include <string_view>

namespace kit::photos::detail {

// True when the bytes may still hold coordinates or place names. Errs towards true.
bool mayCarryLocation(std::string_view bytes);

}  // namespace kit::photos::detail
