// Thumbnails and original bytes of assets: scaled decoding (from a camera's embedded preview when
// it is large enough), orientation, a size-bounded disk cache written in the background.
// Every method may be called from any thread; handlers run on the manager's worker scheduler.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "kit/photos/Asset.h"
#include "kit/photos/LibraryError.h"
#include "rx/Scheduler.h"

namespace kit::photos {

struct PixelSize {
    int width = 0;
    int height = 0;

    // A size without both sides positive asks for the whole image.
    bool isFull() const { return width <= 0 || height <= 0; }
    friend bool operator==(const PixelSize&, const PixelSize&) = default;
};

enum class ContentMode { aspectFit, aspectFill };

// Rows top to bottom, 8 bits per channel, alpha not premultiplied.
struct Image {
    enum class Format { rgb888, rgba8888 };

    int width = 0;
    int height = 0;
    std::size_t stride = 0;  // bytes per row
    Format format = Format::rgb888;
    std::vector<std::uint8_t> bytes;
};

struct ImageRequestOptions {
    // Requests always deliver one final image, never a degraded one first; kept for callers
    // that state it.
    bool deliveryHighQuality = true;
    // Trades a little sharpness for speed: fast DCT and fast scaling.
    bool resizeFast = false;
};

struct ImageRequestInfo {
    std::optional<LibraryError> error;  // why there is no image
    bool fromCache = false;
};

using ImageRequestId = std::int64_t;

// Counters for tests and benchmarks: what the manager actually decoded.
struct ImageManagerStats {
    std::size_t sourceDecodes = 0;  // files decoded (cache hits excluded)
    std::size_t cacheHits = 0;
    std::size_t cacheWrites = 0;     // entries on disk, counted once written
    std::size_t cacheEvictions = 0;  // entries dropped to keep the cache under its bound
    std::size_t previewDecodes = 0;  // decodes served by a JPEG's embedded EXIF preview
    // The DCT scaling of the last JPEG decoded from its source, e.g. 1/8.
    int lastJpegScaleNum = 0;
    int lastJpegScaleDenom = 0;
};

struct ImageManagerOptions {
    std::filesystem::path cacheFolder;  // empty: appCacheDir()/"thumbnails"
    bool useCache = true;
    rx::SchedulerPtr scheduler;  // empty: rx::ThreadPoolScheduler::shared()
    // Least recently used entries go once the cache folder holds more than this.
    std::uintmax_t cacheLimitBytes = std::uintmax_t{256} << 20;
    // Runs the cache's writes, which follow the delivery of each image; empty: a thread of the
    // manager's own.
    rx::SchedulerPtr cacheScheduler = nullptr;
};

class ImageManager {
public:
    using Options = ImageManagerOptions;
    using ImageHandler = std::function<void(std::optional<Image>, const ImageRequestInfo&)>;
    using DataHandler =
        std::function<void(std::optional<std::vector<std::uint8_t>>, std::optional<LibraryError>)>;

    explicit ImageManager(Options options = {});
    // Requests still running finish on their worker; their handlers may still be called. Cache
    // writes already handed over are finished first.
    ~ImageManager();
    ImageManager(const ImageManager&) = delete;
    ImageManager& operator=(const ImageManager&) = delete;

    // The handler is called exactly once, unless the request is cancelled first. Aspect fill
    // gives the whole picture at the smallest size that covers `target` (a frame of another
    // shape crops it when drawing); aspect fit gives the largest size that fits inside it.
    ImageRequestId requestImage(const Asset& asset, PixelSize target, ContentMode mode,
                                const ImageRequestOptions& options, ImageHandler handler);
    // The file's bytes as they are on disk.
    ImageRequestId requestImageData(const Asset& asset, DataHandler handler);
    // Once this returns, the request's handler is never called (unless it was already running).
    void cancelImageRequest(ImageRequestId id);

    // Returns once every thumbnail delivered so far is in the disk cache, doing the pending
    // writes on the calling thread if the cache's scheduler has not got to them.
    void waitForCacheWrites();

    ImageManagerStats stats() const;

private:
    struct Impl;
    std::shared_ptr<Impl> impl_;
};

}  // namespace kit::photos
