// The Lumora side of scripts/bench-thumbnails: thumbnails of a folder of photos through the image
// manager, one decoding thread, timed from the first request to the last result, printed as
// "key=value" words, one line per pass.
//   photos_thumbs_bench run DIR SIZE CACHEDIR
//       cold: an empty disk cache, until every image is delivered and every cache entry written;
//       warm: a second manager over the entries the cold pass left
//   photos_thumbs_bench corpus DIR COUNT WxH [THREADS]
//       photos_corpus's photos (same seeds, same pictures) with a WxH EXIF preview instead of the
//       usual 160x120
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "BenchClock.h"
#include "Corpus.h"
#include "kit/photos/ImageManager.h"
#include "rx/ThreadPoolScheduler.h"

namespace {

namespace fs = std::filesystem;
namespace photos = kit::photos;
using bench::Clock;
using bench::cpuSeconds;
using bench::secondsSince;

std::vector<fs::path> photosIn(const fs::path& dir) {
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(dir)) {
        if (entry.is_regular_file() && entry.path().extension() == ".jpg") {
            files.push_back(entry.path());
        }
    }
    std::sort(files.begin(), files.end());
    return files;
}

struct Pass {
    double delivered = 0;  // seconds until the last handler
    double seconds = 0;    // and until the cache holds every entry
    double cpu = 0;
    std::size_t failures = 0;
    photos::ImageManagerStats stats;
};

Pass thumbnails(const std::vector<fs::path>& files, int size, const fs::path& cacheDir) {
    auto pool = std::make_shared<rx::ThreadPoolScheduler>(1);
    photos::ImageManagerOptions options;
    options.cacheFolder = cacheDir;
    options.scheduler = pool;
    photos::ImageManager manager(options);
    std::mutex mutex;
    std::condition_variable done;
    std::size_t finished = 0;
    Pass pass;
    const auto start = Clock::now();
    const double cpuStart = cpuSeconds();
    for (const fs::path& file : files) {
        photos::Asset asset;
        asset.localIdentifier = file.filename().string();
        asset.mediaType = photos::MediaType::image;
        asset.path = file;
        asset.originalFilename = file.filename().string();
        manager.requestImage(
            asset, {size, size}, photos::ContentMode::aspectFit, {},
            [&](std::optional<photos::Image> image, const photos::ImageRequestInfo&) {
                std::lock_guard lock(mutex);
                if (!image || std::max(image->width, image->height) != size) ++pass.failures;
                ++finished;
                done.notify_one();
            });
    }
    {
        std::unique_lock lock(mutex);
        done.wait(lock, [&] { return finished == files.size(); });
    }
    pass.delivered = secondsSince(start);
    manager.waitForCacheWrites();
    pass.seconds = secondsSince(start);
    pass.cpu = cpuSeconds() - cpuStart;
    pass.stats = manager.stats();
    return pass;
}

int run(const fs::path& dir, int size, const fs::path& cacheDir) {
    const auto files = photosIn(dir);
    if (files.empty()) return 1;
    fs::remove_all(cacheDir);
    const Pass cold = thumbnails(files, size, cacheDir);
    const Pass warm = thumbnails(files, size, cacheDir);
    std::printf(
        "cold files=%zu seconds=%.4f cpu=%.4f delivered=%.4f failures=%zu previews=%zu "
        "cache_writes=%zu dct_scale=%d/%d\n",
        files.size(), cold.seconds, cold.cpu, cold.delivered, cold.failures,
        cold.stats.previewDecodes, cold.stats.cacheWrites, cold.stats.lastJpegScaleNum,
        cold.stats.lastJpegScaleDenom);
    std::printf("warm files=%zu seconds=%.4f cpu=%.4f delivered=%.4f failures=%zu hits=%zu\n",
                files.size(), warm.seconds, warm.cpu, warm.delivered, warm.failures,
                warm.stats.cacheHits);
    const bool complete =
        cold.stats.cacheWrites == files.size() && warm.stats.cacheHits == files.size();
    return cold.failures == 0 && warm.failures == 0 && complete ? 0 : 1;
}

int corpus(const fs::path& dir, int count, int previewWidth, int previewHeight, int threads) {
    fs::create_directories(dir);
    std::atomic<int> next{1};
    std::atomic<bool> failed{false};
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([&] {
            for (int i = next++; i <= count && !failed; i = next++) {
                char name[32];
                std::snprintf(name, sizeof name, "photo-%04d.jpg", i);
                if (fs::exists(dir / name)) continue;
                const fs::path partial = dir / (std::string(".") + name);
                try {
                    lumora::bench::CorpusPhotoOptions options;
                    options.seed = static_cast<std::uint32_t>(i);
                    options.previewWidth = previewWidth;
                    options.previewHeight = previewHeight;
                    lumora::bench::writeCorpusPhoto(partial, options);
                    fs::rename(partial, dir / name);
                } catch (const std::exception& error) {
                    std::fprintf(stderr, "photos_thumbs_bench: %s\n", error.what());
                    failed = true;
                }
            }
        });
    }
    for (auto& w : workers) w.join();
    return failed ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    int width = 0;
    int height = 0;
    if (args.size() == 4 && args[0] == "run") return run(args[1], std::stoi(args[2]), args[3]);
    if ((args.size() == 4 || args.size() == 5) && args[0] == "corpus" &&
        std::sscanf(args[3].c_str(), "%dx%d", &width, &height) == 2) {
        const int threads = args.size() == 5 ? std::max(1, std::stoi(args[4])) : 2;
        return corpus(args[1], std::stoi(args[2]), width, height, threads);
    }
    std::fprintf(stderr,
                 "usage: photos_thumbs_bench run DIR SIZE CACHEDIR |"
                 " corpus DIR COUNT WxH [THREADS]\n");
    return 2;
}
