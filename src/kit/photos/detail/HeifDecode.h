// HEIC/HEIF decoding through libheif. Stateless; any thread.
#pragma once

#include <QImage>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace kit::photos::detail {

// Whether the bytes start like a HEIF file (an ftyp box with a HEIF brand).
bool looksLikeHeif(const std::uint8_t* data, std::size_t size);

// The primary image, upright (libheif applies the file's rotation and mirroring).
std::optional<QImage> decodeHeif(const std::uint8_t* data, std::size_t size);

}  // namespace kit::photos::detail
