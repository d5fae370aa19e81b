/*
 * Runs one timed thumbnail pass: it builds an ImageManager with its disk cache in cacheDir and a
 * pool of `threads` threads, requests a size-by-size aspect-fit image for every file, and blocks
 * until every handler has run. It then records the delivery time, waits for pending cache writes,
 * and records total seconds, CPU time and the manager's stats.
 */
#include "ThumbnailPass.h"

#include <algorithm>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>

#include "BenchClock.h"
#include "rx/ThreadPoolScheduler.h"

namespace bench {

namespace photos = kit::photos;

ThumbnailPass runThumbnailPass(const std::vector<std::filesystem::path>& files, int size,
                               const std::filesystem::path& cacheDir, int threads) {
    photos::ImageManagerOptions options;
    options.cacheFolder = cacheDir;
    options.scheduler =
        std::make_shared<rx::ThreadPoolScheduler>(static_cast<std::size_t>(threads));
    photos::ImageManager manager(options);
    std::mutex mutex;
    std::condition_variable done;
    std::size_t finished = 0;
    ThumbnailPass pass;
    const auto start = Clock::now();
    const double cpuStart = cpuSeconds();
    for (const auto& file : files) {
        photos::Asset asset;
        asset.localIdentifier = file.filename().string();
        asset.mediaType = photos::MediaType::image;
        asset.path = file;
        asset.originalFilename = file.filename().string();
        manager.requestImage(
            asset, {size, size}, photos::ContentMode::aspectFit, {},
            [&](std::optional<photos::Image> image, const photos::ImageRequestInfo&) {
                std::lock_guard lock(mutex);
                // A 300 request that returns 300x225 passes; no image, or a longer side other than
                // size, counts as a failure.
                if (!image || std::max(image->width, image->height) != size) ++pass.failures;
                ++finished;
                done.notify_one();
            });
    }
    {
        std::unique_lock lock(mutex);
        // With an empty file list the predicate holds at once and the pass reports near-zero
        // times.
        done.wait(lock, [&] { return finished == files.size(); });
    }
    pass.delivered = secondsSince(start);
    manager.waitForCacheWrites();
    pass.seconds = secondsSince(start);
    pass.cpu = cpuSeconds() - cpuStart;
    pass.stats = manager.stats();
    return pass;
}

}  // namespace bench
