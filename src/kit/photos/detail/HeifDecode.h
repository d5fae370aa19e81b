// HEIC/HEIF decoding through libheif. Stateless; any thread.
#pragma once

#include <QImage>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace kit::photos::detail {

// Whether the bytes start like a HEIF file (an ftyp box with a HEIF brand).
bool looksLikeHeif(const std::uint8_t* data, std::size_t size);

// The primary image, upright (libheif applies the file's rotation and mirroring).
std::optional<QImage> decodeHeif(const std::uint8_t* data, std::size_t size);

// The TIFF bytes of the primary image's Exif item, wherever the file keeps them (Exiv2 misses
// items in idat and some item location layouts). std::nullopt when there is none.
std::optional<std::string> heifPrimaryExif(const std::filesystem::path& file);

}  // namespace kit::photos::detail
