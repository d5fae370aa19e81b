// Reads what the index keeps about one file: media type by content, capture date, location.
// Each call stands alone; safe on any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

#include "kit/photos/Asset.h"
#include "kit/photos/GeoPoint.h"

namespace kit::photos::detail {

struct Sniffed {
    MediaType type = MediaType::unknown;
    bool raw = false;
    bool png = false;
};

// First bytes of the file, plus the extension to tell TIFF-based RAW from plain TIFF.
Sniffed sniff(const std::filesystem::path& file);
// The same from `head`, the first bytes of `file` (32 are enough).
Sniffed sniff(const unsigned char* head, std::size_t size, const std::filesystem::path& file);

struct ProbeResult {
    Sniffed kind;
    std::optional<std::int64_t> creationMs;  // ms since the epoch
    std::optional<GeoPoint> location;
};

// `sidecar` ("name.ext.xmp") wins over what the file itself says, since edits of files that
// cannot be rewritten land there.
ProbeResult probe(const std::filesystem::path& file, const std::filesystem::path& sidecar);

// What probe() takes from a JPEG's first EXIF and XMP segments, with `data` the whole file.
// False when those segments are unusual and probe() would ask Exiv2 instead; `result` may then
// hold part of what was read.
bool readJpegMetadata(const unsigned char* data, std::size_t size, ProbeResult& result);

// "YYYY:MM:DD HH:MM:SS" (or with '-' and 'T'), at `offset` ("+02:00", "Z") when given, else in
// the device's time zone.
std::optional<std::int64_t> parseExifDate(std::string_view dateTime, std::string_view offset);

// ISO 8601 with an offset or 'Z' as video containers store it ("2021-03-04T05:06:07.000000Z").
std::optional<std::int64_t> parseIsoDate(std::string_view text);

// ISO 6709 "+48.8577+002.2950+035.000/".
std::optional<GeoPoint> parseIso6709(std::string_view text);

// XMP GPS coordinate "48,51.462N" or "48,51,27.7N" or a plain decimal.
std::optional<double> parseXmpCoordinate(std::string_view text);

}  // namespace kit::photos::detail
