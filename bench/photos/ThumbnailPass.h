// One pass of thumbnails through the image manager over a list of photos, as the photo
// benchmark drivers time it.
#pragma once

#include <cstddef>
#include <filesystem>
#include <vector>

#include "kit/photos/ImageManager.h"

namespace bench {

struct ThumbnailPass {
    double delivered = 0;  // seconds until the last handler
    double seconds = 0;    // and until the cache holds every entry
    double cpu = 0;
    std::size_t failures = 0;  // no image, or not SIZE on its longer side
    kit::photos::ImageManagerStats stats;
};

// SIZE px thumbnails of `files` (aspect fit), decoded on `threads` threads, with the disk cache
// in `cacheDir` as it is: empty for a cold pass, filled for a warm one.
ThumbnailPass runThumbnailPass(const std::vector<std::filesystem::path>& files, int size,
                               const std::filesystem::path& cacheDir, int threads);

}  // namespace bench
