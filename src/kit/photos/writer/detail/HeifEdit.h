// Edits of the Exif and XMP items inside HEIF files (HEIC, HEIF, AVIF). Only the `meta` box is
// rebuilt; new metadata goes into its old place when it fits, else into a new `mdat` at the end,
// and every other byte, the coded images above all, is copied unchanged. Blocking file reads;
// one thread per call, once initExiv2() has run.
#pragma once

#include <cstdint>
#include <exiv2/exiv2.hpp>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "kit/photos/writer/MetadataWriter.h"
#include "kit/photos/writer/detail/HeifLayout.h"
#include "kit/photos/writer/detail/PendingFile.h"

namespace kit::photos::detail {

// What happens to each metadata item; `primary` tells the items of the primary image from those
// of other images (thumbnails, auxiliary images).
struct HeifMetadataEdit {
    std::function<void(Exiv2::ExifData&, bool primary)> exif;
    std::function<void(Exiv2::XmpData&, bool primary)> xmp;
    // Gives the primary image an Exif item when it has none.
    bool addExif = false;
};

// The edited file as pieces: the original's bytes with `patches` laid over them (never inside
// the meta box), the meta box replaced by `meta`, and `tail` appended.
struct HeifRewrite {
    std::uint64_t fileSize = 0;
    std::uint64_t metaStart = 0;
    std::uint64_t metaEnd = 0;
    std::string meta;
    std::vector<std::pair<std::uint64_t, std::string>> patches;  // by offset, apart
    std::string tail;
    // Old metadata bytes that another item shares could not be cleared and stay in the file.
    bool oldBytesKept = false;
};

std::variant<HeifRewrite, HeifRefusal, WriteError> planHeifEdit(int fd, std::uint64_t size,
                                                                const std::filesystem::path& file,
                                                                const HeifMetadataEdit& edit);

// Writes the edited file planned from the original open at `fd` into `out`.
std::optional<WriteError> writeHeif(const HeifRewrite& rewrite, int fd, PendingFile& out);

bool isHeifExtension(const std::filesystem::path& file);

}  // namespace kit::photos::detail
