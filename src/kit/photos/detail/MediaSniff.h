// The kind of a file from its first bytes (and its extension, to tell TIFF-based RAW from plain
// TIFF): image, video, audio or unknown. Pure functions; any thread.
#pragma once

#include <cstddef>
#include <filesystem>

#include "kit/photos/Asset.h"

namespace kit::photos::detail {

struct Sniffed {
    MediaType type = MediaType::unknown;
    bool raw = false;
    bool png = false;
};

// Reads the first bytes of `file`.
Sniffed sniff(const std::filesystem::path& file);
// The same from `head`, the first bytes of `file` (32 are enough).
Sniffed sniff(const unsigned char* head, std::size_t size, const std::filesystem::path& file);

// Whether `head` starts like a JPEG.
bool looksLikeJpeg(const unsigned char* head, std::size_t size);

}  // namespace kit::photos::detail
