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
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "Corpus.h"
#include "ThumbnailPass.h"

namespace {

namespace fs = std::filesystem;
namespace photos = kit::photos;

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

int run(const fs::path& dir, int size, const fs::path& cacheDir) {
    const auto files = photosIn(dir);
    if (files.empty()) return 1;
    fs::remove_all(cacheDir);
    // One decoding thread, as vipsthumbnail gets.
    const auto cold = bench::runThumbnailPass(files, size, cacheDir, 1);
    const auto warm = bench::runThumbnailPass(files, size, cacheDir, 1);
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
    lumora::bench::CorpusPhotoOptions shape;
    shape.previewWidth = previewWidth;
    shape.previewHeight = previewHeight;
    return lumora::bench::writeCorpus(dir, count, threads, shape, "photos_thumbs_bench") ? 0 : 1;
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
