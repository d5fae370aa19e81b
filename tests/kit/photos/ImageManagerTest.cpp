/*
 * Checks ImageManager end to end against real files written into a per-test temporary folder:
 * JPEG, PNG, TIFF, WebP, HEIC and video sources, thumbnail sizes under aspectFill and aspectFit,
 * EXIF orientation, the on-disk thumbnail cache, cancellation and raw file data. Most tests go
 * through the fixture's request, which blocks on the handler using a fresh manager over the shared
 * cache folder. Cache, scale and cancellation tests keep their own manager so they can read its
 * stats after the call. Tests that need exiftool, ffmpeg, a Qt plugin or an HEVC encoder skip when
 * that tool is absent.
 */
#include <gtest/gtest.h>
#include <libheif/heif.h>

#include <QColor>
#include <QImage>
#include <QImageWriter>
#include <cstdlib>
#include <fstream>
#include <future>

#include "ImageRequests.h"
#include "LibraryFixture.h"
#include "kit/photos/ImageManager.h"
#include "kit/photos/ImageQt.h"
#include "rx/VirtualTimeScheduler.h"

// x265, behind libheif's HEVC encoder, keeps one allocation for the life of the process.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libx265.so\n";
}

namespace kit::photos::testing {
namespace {

// Runs a shell command with its output discarded and reports whether it exited with status zero.
// The tests use it both to probe for an external tool before skipping and to run that tool.
bool runs(const std::string& command) {
    return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

class ImageManagerTest : public ::testing::Test {
protected:
    // Every test file and the cache live inside the fixture's TempDir, so each test starts from an
    // empty folder.
    fs::path path(const std::string& name) const { return temp.path() / name; }
    fs::path cacheFolder() const { return temp.path() / "cache"; }

    // Quality 95 keeps flat JPEG colours close enough for near(). A null format lets Qt pick the
    // format from the file extension, while the TIFF and WebP test passes it explicitly. A failed
    // save is reported with the file name, but the test goes on.
    fs::path save(const QImage& image, const std::string& name, const char* format = nullptr) {
        const fs::path file = path(name);
        EXPECT_TRUE(image.save(QString::fromStdString(file.string()), format, 95)) << name;
        return file;
    }

    // Most tests use these options: the fixture's cache folder, the flag set to true and no
    // scheduler. The JPEG scale test passes false for the flag, and the cancellation test passes a
    // virtual-time scheduler in the third place.
    ImageManagerOptions options() const { return {cacheFolder(), true, nullptr}; }

    static Result request(ImageManager& manager, const Asset& asset, PixelSize target,
                          ContentMode mode = ContentMode::aspectFill) {
        return testing::request(manager, asset, target, mode);
    }

    // Builds a new manager for each call, so its stats start at zero. Every manager shares the
    // cache folder, though, so a thumbnail written by an earlier call stays on disk.
    Result request(const Asset& asset, PixelSize target,
                   ContentMode mode = ContentMode::aspectFill) {
        ImageManager manager(options());
        return request(manager, asset, target, mode);
    }

    TempDir temp;
};

TEST_F(ImageManagerTest, ExifOrientationTurnsTheThumbnailUpright) {
    // The orientation tag is written into the saved JPEG with exiftool afterwards; without
    // exiftool the whole test is skipped.
    if (!runs("exiftool -ver")) GTEST_SKIP() << "exiftool is missing";
    struct Case {
        int orientation;
        QSize size;
        QPoint redAt, blueAt;
    };
    // A 40x20 picture, red on the left and blue on the right, as stored.
    const Case cases[] = {
        {1, {40, 20}, {5, 10}, {35, 10}},
        {3, {40, 20}, {35, 10}, {5, 10}},
        {6, {20, 40}, {10, 5}, {10, 35}},
        {8, {20, 40}, {10, 35}, {10, 5}},
    };
    // Expected per case, starting from red on the left and blue on the right. Orientation 1 keeps
    // 40x20. Orientation 3 turns the picture by half a turn, so red moves right. Orientations 6
    // and 8 turn it a quarter to 20x40, with red on top for 6 and at the bottom for 8. With
    // aspectFit into 40x40, both shapes keep their own size, because the scale min(40/40, 40/20)
    // is 1.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.orientation);
        const std::string name = "o" + std::to_string(c.orientation) + ".jpg";
        const fs::path file = save(halves(40, 20, Qt::red, Qt::blue), name);
        // -n makes exiftool take the number as given rather than a tag name, and the path is
        // single-quoted for the shell.
        ASSERT_TRUE(runs("exiftool -overwrite_original -n -Orientation=" +
                         std::to_string(c.orientation) + " '" + file.string() + "'"));
        const Result r = request(assetAt(file), {40, 40}, ContentMode::aspectFit);
        ASSERT_TRUE(r.image);
        const QImage image = toQImage(*r.image);
        EXPECT_EQ(image.size(), c.size);
        EXPECT_TRUE(near(image.pixelColor(c.redAt), Qt::red))
            << image.pixelColor(c.redAt).name().toStdString();
        EXPECT_TRUE(near(image.pixelColor(c.blueAt), Qt::blue));
    }
}

TEST_F(ImageManagerTest, AspectFillCoversTheTargetWithTheWholePictureAndAspectFitKeepsTheShape) {
    // Red outer quarters around a green middle: a cropped picture would lose its red sides.
    QImage banded(400, 200, QImage::Format_RGB888);
    banded.fill(Qt::red);
    // Columns 100 to 299 of 400 are green, leaving a red quarter on each side.
    for (int y = 0; y < 200; ++y) {
        for (int x = 100; x < 300; ++x) banded.setPixelColor(x, y, Qt::green);
    }
    const Asset jpeg = assetAt(save(banded, "banded.jpg"));
    const Asset png = assetAt(save(banded, "banded.png"));
    const Asset small = assetAt(save(halves(50, 100, Qt::red, Qt::blue), "small.jpg"));
    struct Case {
        const char* name;
        Asset asset;
        PixelSize target;
        ContentMode mode;
        QSize expected;
    };
    // Sizes follow the covering or fitting scale. Fill scales 400x200 by max(100/400, 100/200) =
    // 0.5 to 200x100, and by 0.6 to 240x120 for the 120x120 target. Fit uses min(0.25, 0.5) = 0.25
    // to get 100x50. The 50x100 picture is enlarged by max(6, 3) = 6 to 300x600. A 0x0 target
    // returns the stored 400x200.
    const Case cases[] = {
        {"jpeg fill", jpeg, {100, 100}, ContentMode::aspectFill, {200, 100}},
        {"png fill", png, {120, 120}, ContentMode::aspectFill, {240, 120}},
        {"jpeg fit", jpeg, {100, 100}, ContentMode::aspectFit, {100, 50}},
        {"small image fills by enlarging", small, {300, 300}, ContentMode::aspectFill, {300, 600}},
        {"full size", jpeg, {0, 0}, ContentMode::aspectFill, {400, 200}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Result r = request(c.asset, c.target, c.mode);
        ASSERT_TRUE(r.image);
        const QImage image = toQImage(*r.image);
        EXPECT_EQ(image.size(), c.expected);
        // The pixel buffer has no bytes past the last row: its size is exactly stride times
        // height.
        EXPECT_EQ(r.image->stride * std::size_t(r.image->height), r.image->bytes.size());
        // Only the banded pictures are checked for colour, since the small one has a different
        // layout. Red at both edges shows that fill scaled the whole picture and cropped nothing.
        if (c.asset.path == jpeg.path || c.asset.path == png.path) {
            const int w = image.width(), h = image.height();
            EXPECT_TRUE(near(image.pixelColor(1, h / 2), Qt::red));
            EXPECT_TRUE(near(image.pixelColor(w / 2, h / 2), Qt::green));
            EXPECT_TRUE(near(image.pixelColor(w - 2, h / 2), Qt::red));
        }
    }
}

TEST_F(ImageManagerTest, JpegDecodingUsesTheSmallestDctScaleThatCoversTheTarget) {
    const Asset big = assetAt(save(halves(1600, 1200, Qt::red, Qt::blue), "big.jpg"));
    struct Case {
        PixelSize target;
        ContentMode mode;
        int num, denom;
    };
    // Expected fractions for the 1600x1200 source. Fill to 300x300 needs a scale of 0.25, which is
    // 400x300, and 1/4 gives exactly that. Fill to 100x100 needs 134x100 after rounding up, and
    // 1/8 gives 200x150, which still covers it. Fit to 300x300 needs 300x225; 200x150 at 1/8 falls
    // short, so 1/4 is used. The full size needs 1/1.
    const Case cases[] = {
        {{300, 300}, ContentMode::aspectFill, 1, 4},  // needs 400x300: 1/4 is exactly that
        {{100, 100}, ContentMode::aspectFill, 1, 8},  // needs 134x100: 1/8 gives 200x150
        {{300, 300}, ContentMode::aspectFit, 1, 4},   // needs 300x225
        {{1600, 1200}, ContentMode::aspectFill, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.target.width) +
                     (c.mode == ContentMode::aspectFill ? " fill" : " fit"));
        // A fresh manager per case, so sourceDecodes and the last JPEG scale describe only this
        // request.
        ImageManager manager({cacheFolder(), false, nullptr});
        const Result r = request(manager, big, c.target, c.mode);
        ASSERT_TRUE(r.image);
        const auto stats = manager.stats();
        EXPECT_EQ(stats.sourceDecodes, 1u);
        // The check cross-multiplies, so a fraction written in other terms, such as 2/8 for 1/4,
        // also passes.
        EXPECT_EQ(stats.lastJpegScaleNum * c.denom, c.num * stats.lastJpegScaleDenom)
            << stats.lastJpegScaleNum << "/" << stats.lastJpegScaleDenom;
    }
}

TEST_F(ImageManagerTest, TiffAndWebpThumbnailsComeThroughImagePlugins) {
    // GTEST_SKIP inside this loop ends the whole test, so a missing TIFF plugin also skips the
    // WebP case.
    for (const char* format : {"tiff", "webp"}) {
        SCOPED_TRACE(format);
        if (!QImageWriter::supportedImageFormats().contains(format)) {
            GTEST_SKIP() << "Qt has no " << format << " plugin";
        }
        const Asset asset = assetAt(
            save(halves(400, 200, Qt::red, Qt::blue), std::string("halves.") + format, format));
        // 400x200 fit into 100x100 gives 100x50, with x 10 in the red half and x 90 in the blue.
        // Fill to 60x60 uses max(60/400, 60/200) = 0.3, giving 120x60.
        const Result fit = request(asset, {100, 100}, ContentMode::aspectFit);
        ASSERT_TRUE(fit.image) << (fit.info.error ? fit.info.error->localizedDescription : "");
        const QImage image = toQImage(*fit.image);
        EXPECT_EQ(image.size(), QSize(100, 50));
        EXPECT_TRUE(near(image.pixelColor(10, 25), Qt::red));
        EXPECT_TRUE(near(image.pixelColor(90, 25), Qt::blue));
        const Result fill = request(asset, {60, 60}, ContentMode::aspectFill);
        ASSERT_TRUE(fill.image);
        EXPECT_EQ(toQImage(*fill.image).size(), QSize(120, 60));
    }
}

TEST_F(ImageManagerTest, VideoThumbnailIsItsFirstFrame) {
    const fs::path file = path("clip.mp4");
    // Makes a one-second, solid red 320x240 clip, or skips when ffmpeg cannot run.
    if (!runs("ffmpeg -nostdin -y -f lavfi -i color=c=red:size=320x240:rate=10 -t 1 "
              "-pix_fmt yuv420p '" +
              file.string() + "'")) {
        GTEST_SKIP() << "ffmpeg is missing";
    }
    // The default aspectFill to 100x100 scales 320x240 by max(100/320, 100/240) ≈ 0.417. That
    // gives 133.3 by 100, which becomes 133x100, so the centre pixel is at (66, 50).
    const Result r = request(assetAt(file, MediaType::video), {100, 100});
    ASSERT_TRUE(r.image);
    const QImage image = toQImage(*r.image);
    EXPECT_EQ(image.size(), QSize(133, 100));
    EXPECT_TRUE(near(image.pixelColor(66, 50), Qt::red));
}

TEST_F(ImageManagerTest, HeicIsDecodedThroughLibheif) {
    // Builds the HEIC file in memory: one interleaved RGB plane at 3 bytes a pixel, red in the
    // left 64 columns and blue in the right.
    heif_init(nullptr);
    if (!heif_have_encoder_for_format(heif_compression_HEVC)) GTEST_SKIP() << "no HEVC encoder";
    heif_context* context = heif_context_alloc();
    heif_image* image = nullptr;
    ASSERT_EQ(
        heif_image_create(128, 64, heif_colorspace_RGB, heif_chroma_interleaved_RGB, &image).code,
        heif_error_Ok);
    heif_image_add_plane(image, heif_channel_interleaved, 128, 64, 8);
    int stride = 0;
    // Rows are addressed through the stride libheif returns, which can be wider than 128 * 3
    // bytes.
    std::uint8_t* plane = heif_image_get_plane(image, heif_channel_interleaved, &stride);
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 128; ++x) {
            std::uint8_t* p = plane + y * stride + x * 3;
            p[0] = x < 64 ? 255 : 0;
            p[1] = 0;
            p[2] = x < 64 ? 0 : 255;
        }
    }
    heif_encoder* encoder = nullptr;
    ASSERT_EQ(heif_context_get_encoder_for_format(context, heif_compression_HEVC, &encoder).code,
              heif_error_Ok);
    heif_encoder_set_lossy_quality(encoder, 90);
    ASSERT_EQ(heif_context_encode_image(context, image, encoder, nullptr, nullptr).code,
              heif_error_Ok);
    heif_encoder_release(encoder);
    const fs::path file = path("photo.heic");
    ASSERT_EQ(heif_context_write_to_file(context, file.c_str()).code, heif_error_Ok);
    heif_image_release(image);
    heif_context_free(context);

    // 128x64 fit into 64x64 halves it to 64x32, with x 8 in the red half and x 56 in the blue.
    const Result r = request(assetAt(file), {64, 64}, ContentMode::aspectFit);
    ASSERT_TRUE(r.image);
    const QImage decoded = toQImage(*r.image);
    EXPECT_EQ(decoded.size(), QSize(64, 32));
    EXPECT_TRUE(near(decoded.pixelColor(8, 16), Qt::red));
    EXPECT_TRUE(near(decoded.pixelColor(56, 16), Qt::blue));
}

TEST_F(ImageManagerTest, CacheServesRepeatsAndFollowsFileEdits) {
    // Both halves are red. The later overwrite makes them blue, so a stale cache entry would show
    // up as the wrong colour.
    const fs::path file = save(halves(400, 300, Qt::red, Qt::red), "photo.jpg");
    const Asset asset = assetAt(file);
    {
        ImageManager first(options());
        EXPECT_FALSE(request(first, asset, {100, 100}).info.fromCache);
        // Waits for pending cache writes, so that the count below includes this request's entry.
        first.waitForCacheWrites();
        EXPECT_EQ(first.stats().sourceDecodes, 1u);
        EXPECT_EQ(first.stats().cacheWrites, 1u);
    }
    {
        // A new manager over the same cache folder serves the thumbnail from disk with no decode.
        // The size is 133x100, from 400x300 scaled by max(100/400, 100/300) = 1/3.
        ImageManager second(options());
        const Result r = request(second, asset, {100, 100});
        ASSERT_TRUE(r.image);
        EXPECT_TRUE(r.info.fromCache);
        EXPECT_EQ(toQImage(*r.image).size(), QSize(133, 100));
        EXPECT_EQ(second.stats().sourceDecodes, 0u);
        EXPECT_EQ(second.stats().cacheHits, 1u);
        // Another size is another thumbnail.
        EXPECT_FALSE(request(second, asset, {50, 50}).info.fromCache);
    }

    save(halves(400, 300, Qt::blue, Qt::blue), "photo.jpg");
    // The fixed modification time sets the edited file apart from the first save. Because the new
    // content is blue, a result served from the old entry would come back red.
    setMtime(file, 2000000000);
    ImageManager edited(options());
    const Result r = request(edited, asset, {100, 100});
    ASSERT_TRUE(r.image);
    EXPECT_FALSE(r.info.fromCache);
    EXPECT_TRUE(near(toQImage(*r.image).pixelColor(50, 50), Qt::blue));
}

TEST_F(ImageManagerTest, CorruptCacheEntryIsIgnoredAndRewritten) {
    const Asset asset = assetAt(save(halves(200, 200, Qt::green, Qt::green), "photo.jpg"));
    {
        ImageManager manager(options());
        request(manager, asset, {64, 64});
    }
    // The first manager is gone by now. The one thumbnail requested should have left exactly one
    // entry, and each entry found is overwritten with bytes that are not a usable thumbnail.
    int entries = 0;
    for (const auto& entry : fs::directory_iterator(cacheFolder())) {
        writeBytes(entry.path(), "\xFF\xD8\xFF garbage");
        ++entries;
    }
    ASSERT_EQ(entries, 1);

    ImageManager manager(options());
    const Result r = request(manager, asset, {64, 64});
    ASSERT_TRUE(r.image);
    EXPECT_TRUE(near(toQImage(*r.image).pixelColor(32, 32), Qt::green));
    // The broken entry counts as a miss. The source is decoded once, a new entry is written, and
    // the next identical request is served from it.
    manager.waitForCacheWrites();
    EXPECT_EQ(manager.stats().sourceDecodes, 1u);
    EXPECT_EQ(manager.stats().cacheWrites, 1u);
    EXPECT_TRUE(request(manager, asset, {64, 64}).info.fromCache);
}

TEST_F(ImageManagerTest, CancelledRequestsNeverCallTheirHandler) {
    const Asset asset = assetAt(save(halves(40, 40, Qt::red, Qt::red), "photo.jpg"));
    // Under the virtual-time scheduler nothing runs until start(), so both cancellations land
    // before any work is done.
    auto scheduler = std::make_shared<rx::VirtualTimeScheduler>();
    ImageManager manager({cacheFolder(), true, scheduler});
    int cancelledCalls = 0;
    int keptCalls = 0;
    const auto cancelledImage = manager.requestImage(
        asset, {20, 20}, ContentMode::aspectFill, {},
        [&](std::optional<Image>, const ImageRequestInfo&) { ++cancelledCalls; });
    const auto cancelledData =
        manager.requestImageData(asset, [&](std::optional<std::vector<std::uint8_t>>,
                                            std::optional<LibraryError>) { ++cancelledCalls; });
    const auto kept = manager.requestImage(
        asset, {20, 20}, ContentMode::aspectFill, {},
        [&](std::optional<Image> image, const ImageRequestInfo&) { keptCalls += image ? 1 : 100; });
    manager.cancelImageRequest(cancelledImage);
    manager.cancelImageRequest(cancelledData);
    // start() runs all queued work; afterwards only the kept handler should have fired.
    scheduler->start();
    EXPECT_EQ(cancelledCalls, 0);
    EXPECT_EQ(keptCalls, 1);
    EXPECT_EQ(manager.stats().sourceDecodes, 1u) << "cancelled work is not done";

    manager.cancelImageRequest(kept);  // already delivered: nothing to do
    // An identifier that was never handed out is also ignored, and the second start() shows there
    // is no late delivery.
    manager.cancelImageRequest(12345);
    scheduler->start();
    EXPECT_EQ(keptCalls, 1);
}

TEST_F(ImageManagerTest, ImageDataIsTheFilesBytes) {
    const fs::path file = save(halves(64, 48, Qt::red, Qt::blue), "photo.jpg");
    std::ifstream in(file, std::ios::binary);
    // Reads the saved file directly as the reference for a byte-for-byte comparison.
    const std::vector<std::uint8_t> expected(std::istreambuf_iterator<char>(in), {});

    ImageManager manager(options());
    // Blocks for at most 30 seconds on a promise that the handler fulfils. Because fetch waits,
    // the handler's by-reference captures stay valid.
    const auto fetch = [&](const Asset& asset) {
        std::promise<
            std::pair<std::optional<std::vector<std::uint8_t>>, std::optional<LibraryError>>>
            done;
        manager.requestImageData(asset, [&](auto bytes, auto error) {
            done.set_value({std::move(bytes), std::move(error)});
        });
        auto future = done.get_future();
        EXPECT_EQ(future.wait_for(30s), std::future_status::ready);
        return future.get();
    };
    const auto [bytes, error] = fetch(assetAt(file));
    ASSERT_TRUE(bytes);
    EXPECT_FALSE(error);
    EXPECT_EQ(*bytes, expected);

    // A file that does not exist gives no bytes and an error with code fileMissing.
    const auto [none, missing] = fetch(assetAt(path("gone.jpg")));
    EXPECT_FALSE(none);
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->code, static_cast<std::int64_t>(LibraryErrorCode::fileMissing));
}

TEST_F(ImageManagerTest, UnreadableFilesGiveNoImage) {
    // Unreadable inputs: bytes that do not form a picture, an empty PNG, a .heic file with a short
    // header followed by junk, and below, a PNG cut to its first 40 bytes.
    writeBytes(path("garbage.jpg"), "\xFF\xD8\xFF\xE0 this is not a picture");
    writeBytes(path("empty.png"), "");
    writeBytes(path("text.heic"), std::string("\0\0\0\x18"
                                              "ftypheic",
                                              12) +
                                      "broken");
    const fs::path truncated = save(halves(64, 64, Qt::red, Qt::red), "truncated.png");
    fs::resize_file(truncated, 40);
    const char* names[] = {"gone.jpg", "garbage.jpg", "empty.png", "text.heic", "truncated.png"};
    for (const char* name : names) {
        SCOPED_TRACE(name);
        const Result r = request(assetAt(path(name)), {32, 32});
        EXPECT_FALSE(r.image);
        ASSERT_TRUE(r.info.error);
        // Each failure comes back as an error in the library's domain, not only as a missing
        // image.
        EXPECT_EQ(r.info.error->domain, kLibraryErrorDomain);
    }
    // The same broken file requested as a video also yields no image.
    const Result video = request(assetAt(path("garbage.jpg"), MediaType::video), {32, 32});
    EXPECT_FALSE(video.image);
}

}  // namespace
}  // namespace kit::photos::testing
