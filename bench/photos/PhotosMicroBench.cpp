// Per-file costs behind the photo benchmarks, on one generated 4000x3000 camera photo: the
// index's metadata probe against a full Exiv2 read, and the thumbnail decode and request.
#include <benchmark/benchmark.h>
#include <turbojpeg.h>

#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>

#include "Corpus.h"
#include "kit/photos/ImageManager.h"
#include "kit/photos/detail/JpegDecode.h"
#include "kit/photos/detail/MediaProbe.h"
#include "rx/ImmediateScheduler.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include <exiv2/exiv2.hpp>
#pragma GCC diagnostic pop

namespace {

namespace fs = std::filesystem;
namespace photos = kit::photos;

// A function-local static, so the photo is made once per process on first use; a file already in
// the temporary folder is reused, and seed 3 with default options gives a 4000x3000 picture.
const fs::path& photo() {
    static const fs::path file = [] {
        const fs::path dir = fs::temp_directory_path() / "lumora-photos-microbench";
        fs::create_directories(dir);
        const fs::path path = dir / "photo.jpg";
        if (!fs::exists(path)) lumora::bench::writeCorpusPhoto(path, {.seed = 3});
        return path;
    }();
    return file;
}

void BM_ProbeJpeg(benchmark::State& state) {
    // The probe is handed photo.jpg.xmp as the sidecar path whether or not that file exists.
    const fs::path sidecar = photo().string() + ".xmp";
    for (auto _ : state) {
        auto result = photos::detail::probe(photo(), sidecar);
        benchmark::DoNotOptimize(result);
    }
}
BENCHMARK(BM_ProbeJpeg);

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
void BM_ReadMetadataWithExiv2(benchmark::State& state) {
    // Initialized once before the loop, so XMP setup is not part of the measured reads.
    Exiv2::XmpParser::initialize();
    for (auto _ : state) {
        // Every iteration opens and parses the whole file again, matching what the probe does per
        // file.
        auto image = Exiv2::ImageFactory::open(photo().string());
        image->readMetadata();
        benchmark::DoNotOptimize(image->exifData().count());
    }
}
BENCHMARK(BM_ReadMetadataWithExiv2);
#pragma GCC diagnostic pop

void BM_DecodeJpegForThumbnail(benchmark::State& state) {
    std::ifstream in(photo(), std::ios::binary);
    // The file is read into memory once, so the loop times decoding alone, not disk reads.
    const std::vector<std::uint8_t> bytes(std::istreambuf_iterator<char>(in), {});
    for (auto _ : state) {
        auto decoded = photos::detail::decodeJpeg(bytes.data(), bytes.size(), {300, 300},
                                                  photos::ContentMode::aspectFit, state.range(0));
        benchmark::DoNotOptimize(decoded);
    }
}
BENCHMARK(BM_DecodeJpegForThumbnail)->Arg(0)->Arg(1)->ArgName("fast");

// libjpeg-turbo's own decode at 1/8 scale, for comparison with the thumbnail decode.
void BM_TurboJpegEighthScale(benchmark::State& state) {
    std::ifstream in(photo(), std::ios::binary);
    const std::vector<std::uint8_t> bytes(std::istreambuf_iterator<char>(in), {});
    tjhandle handle = tjInitDecompress();
    // 500x375 is 4000x3000 divided by 8, so asking tjDecompress2 for that size makes it decode at
    // 1/8 scale; the buffer holds exactly that many RGB pixels, with a pitch of 500*3 bytes per
    // row.
    std::vector<std::uint8_t> pixels(500 * 375 * 3);
    for (auto _ : state) {
        tjDecompress2(handle, bytes.data(), static_cast<unsigned long>(bytes.size()), pixels.data(),
                      500, 500 * 3, 375, TJPF_RGB, 0);
        benchmark::DoNotOptimize(pixels.data());
    }
    tjDestroy(handle);
}
BENCHMARK(BM_TurboJpegEighthScale);

void BM_ThumbnailRequest(benchmark::State& state) {
    // With the cache off, every iteration goes through a full decode instead of a cache hit.
    photos::ImageManager manager({.cacheFolder = {},
                                  .useCache = false,
                                  .scheduler = std::make_shared<rx::ImmediateScheduler>()});
    photos::Asset asset;
    asset.localIdentifier = "photo";
    asset.mediaType = photos::MediaType::image;
    asset.path = photo();
    for (auto _ : state) {
        manager.requestImage(asset, {300, 300}, photos::ContentMode::aspectFit,
                             {.deliveryHighQuality = true, .resizeFast = state.range(0) != 0},
                             [](std::optional<photos::Image> image, const auto&) {
                                 benchmark::DoNotOptimize(image);
                             });
    }
}
BENCHMARK(BM_ThumbnailRequest)->Arg(0)->Arg(1)->ArgName("fast");

}  // namespace
