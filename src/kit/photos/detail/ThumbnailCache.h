// Thumbnails on disk, one file per key: JPEG for opaque images, PNG with alpha.
// Any thread; writes are atomic (temporary file, then rename), so readers never see half a file.
#pragma once

#include <QImage>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "kit/photos/ImageManager.h"

namespace kit::photos::detail {

class ThumbnailCache {
public:
    explicit ThumbnailCache(std::filesystem::path folder);

    // Changes whenever the file is replaced or edited (size or modification time).
    static std::string keyFor(const std::string& identifier, PixelSize target, ContentMode mode,
                              std::uintmax_t fileSize, std::filesystem::file_time_type modified);

    // A corrupt entry is removed and reads as missing.
    std::optional<QImage> load(const std::string& key) const;
    bool store(const std::string& key, const QImage& image) const;

    const std::filesystem::path& folder() const { return folder_; }

private:
    std::filesystem::path folder_;
};

}  // namespace kit::photos::detail
