/*
 * Checks when the image manager decodes a JPEG's embedded EXIF thumbnail instead of the main
 * picture. Each photo is written twice, with and without a thumbnail, and the thumbnail is painted
 * in other colours than the main image so the pixels of a result show which source was decoded. A
 * fresh ImageManager per decode makes its stats count that request alone. Cases cover how much
 * size the thumbnail must cover, orientation, letterboxed thumbnails and thumbnails of another
 * shape or broken data.
 */
#include <gtest/gtest.h>

#include <QBuffer>
#include <QColor>
#include <QImage>
#include <QPainter>

#include "ImageRequests.h"
#include "LibraryFixture.h"
#include "kit/photos/ImageManager.h"
#include "kit/photos/ImageQt.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include <exiv2/exiv2.hpp>
#pragma GCC diagnostic pop

namespace kit::photos::testing {
namespace {

// Encodes at quality 90 into memory; a failed save is reported and the bytes written so far are
// returned.
std::string jpegBytes(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(image.save(&buffer, "JPG", 90));
    return bytes.toStdString();
}

// Sets the orientation and, unless `preview` is empty, the EXIF thumbnail (IFD1) as a camera
// writes them.
void describe(const fs::path& file, int orientation, const std::string& preview) {
    // Reads the existing metadata first so writing back keeps what the file already holds and only
    // sets these tags.
    auto image = Exiv2::ImageFactory::open(file.string());
    image->readMetadata();
    Exiv2::ExifData& exif = image->exifData();
    exif["Exif.Image.Orientation"] = static_cast<std::uint16_t>(orientation);
    if (!preview.empty()) {
        Exiv2::ExifThumb(exif).setJpegThumbnail(
            reinterpret_cast<const Exiv2::byte*>(preview.data()),
            static_cast<long>(preview.size()));
    }
    image->writeMetadata();
}

class EmbeddedPreviewTest : public ::testing::Test {
protected:
    // The same main picture twice: with `preview` embedded, and without any.
    std::pair<Asset, Asset> photo(const std::string& name, const QImage& main,
                                  const std::string& preview, int orientation = 1) {
        // The plain copy is made before any metadata is written, so both files hold the same
        // main-image bytes and differ only by the thumbnail.
        const fs::path with = temp.path() / (name + ".jpg");
        const fs::path without = temp.path() / (name + "-plain.jpg");
        EXPECT_TRUE(main.save(QString::fromStdString(with.string()), "JPG", 90));
        fs::copy_file(with, without);
        describe(with, orientation, preview);
        describe(without, orientation, {});
        return {assetAt(with), assetAt(without)};
    }

    // A fresh manager without a disk cache, so its counters tell about this request alone.
    std::pair<Result, ImageManagerStats> decode(const Asset& asset, PixelSize target,
                                                ContentMode mode) {
        ImageManager manager({temp.path() / "cache", false, nullptr});
        Result result = request(manager, asset, target, mode);
        return {std::move(result), manager.stats()};
    }

    TempDir temp;
};

TEST_F(EmbeddedPreviewTest, PreviewIsUsedOnlyWhenItCoversTheCellAndGivesTheMainImagesSize) {
    // The preview is painted in other colours than the main image, so each pixel says its source.
    const auto [asset, plain] = photo("photo", halves(1600, 1200, Qt::red, Qt::blue),
                                      jpegBytes(halves(320, 240, Qt::green, Qt::yellow)));
    struct Case {
        const char* name;
        PixelSize target;
        ContentMode mode;
        QSize size;
        bool fromPreview;
        int num, denom;  // DCT scale of whichever was decoded
    };
    // A 1600x1200 picture with a 320x240 preview; the preview serves when the needed size fits
    // inside 320x240. Fit into 300x300 needs 300x225 and uses it at 1/1; fill into 200x200 needs
    // 267x200 and decodes it at 7/8, giving 280x210 before resizing; fill into 300x300 needs
    // 400x300, too large, so the main image is decoded at 1/4, exactly 400x300.
    const Case cases[] = {
        {"fit needs 300x225", {300, 300}, ContentMode::aspectFit, {300, 225}, true, 1, 1},
        {"fill needs 267x200", {200, 200}, ContentMode::aspectFill, {267, 200}, true, 7, 8},
        {"the preview itself is scaled", {100, 100}, ContentMode::aspectFit, {100, 75}, true, 3, 8},
        {"exactly the preview's size", {320, 240}, ContentMode::aspectFit, {320, 240}, true, 1, 1},
        {"fill needs 400x300", {300, 300}, ContentMode::aspectFill, {400, 300}, false, 1, 4},
        {"one pixel wider than it", {321, 321}, ContentMode::aspectFit, {321, 241}, false, 1, 4},
        {"full size", {0, 0}, ContentMode::aspectFill, {1600, 1200}, false, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto [r, stats] = decode(asset, c.target, c.mode);
        ASSERT_TRUE(r.image);
        const QImage image = toQImage(*r.image);
        EXPECT_EQ(image.size(), c.size);
        EXPECT_EQ(stats.previewDecodes, c.fromPreview ? 1u : 0u);
        // Compares the scales by cross-multiplying so equal fractions such as 2/8 and 1/4 match.
        EXPECT_EQ(stats.lastJpegScaleNum * c.denom, c.num * stats.lastJpegScaleDenom)
            << stats.lastJpegScaleNum << "/" << stats.lastJpegScaleDenom;
        // Samples near each edge at mid-height, where the left and right halves of either picture
        // lie.
        const int y = image.height() / 2;
        EXPECT_TRUE(near(image.pixelColor(2, y), c.fromPreview ? Qt::green : Qt::red));
        EXPECT_TRUE(
            near(image.pixelColor(image.width() - 3, y), c.fromPreview ? Qt::yellow : Qt::blue));

        // The plain copy must give the same size from the main image alone, so taking the preview
        // never changes the result's dimensions.
        const auto [main, mainStats] = decode(plain, c.target, c.mode);
        ASSERT_TRUE(main.image);
        EXPECT_EQ(mainStats.previewDecodes, 0u);
        EXPECT_EQ(QSize(main.image->width, main.image->height), c.size)
            << "the main image gives the same size";
    }
}

TEST_F(EmbeddedPreviewTest, PreviewTurnsUprightLikeTheMainImage) {
    struct Case {
        int orientation;
        QSize size;
        QPoint leftAt, rightAt;  // where the stored left and right halves end up
    };
    // Orientation 3 swaps left and right; 6 and 8 turn the result to 225x300, putting the stored
    // left half at the top for 6 and at the bottom for 8.
    const Case cases[] = {
        {1, {300, 225}, {20, 112}, {280, 112}},
        {3, {300, 225}, {280, 112}, {20, 112}},
        {6, {225, 300}, {112, 20}, {112, 280}},
        {8, {225, 300}, {112, 280}, {112, 20}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.orientation);
        const auto [asset, plain] =
            photo("o" + std::to_string(c.orientation), halves(1600, 1200, Qt::red, Qt::blue),
                  jpegBytes(halves(320, 240, Qt::green, Qt::yellow)), c.orientation);
        const auto [fromPreview, stats] = decode(asset, {300, 300}, ContentMode::aspectFit);
        const auto [fromMain, mainStats] = decode(plain, {300, 300}, ContentMode::aspectFit);
        ASSERT_TRUE(fromPreview.image);
        ASSERT_TRUE(fromMain.image);
        // The preview must be used in every orientation, and both decodes must place the halves
        // alike.
        EXPECT_EQ(stats.previewDecodes, 1u);
        const QImage preview = toQImage(*fromPreview.image);
        const QImage main = toQImage(*fromMain.image);
        EXPECT_EQ(preview.size(), c.size);
        EXPECT_EQ(main.size(), c.size);
        EXPECT_TRUE(near(preview.pixelColor(c.leftAt), Qt::green));
        EXPECT_TRUE(near(preview.pixelColor(c.rightAt), Qt::yellow));
        EXPECT_TRUE(near(main.pixelColor(c.leftAt), Qt::red));
        EXPECT_TRUE(near(main.pixelColor(c.rightAt), Qt::blue));
    }
}

TEST_F(EmbeddedPreviewTest, LetterboxedPreviewLosesItsBarsAndForeignOrBrokenOnesAreSkipped) {
    // A 160x120 camera thumbnail of a 16:10 picture: black bars above and below the picture.
    QImage letterboxed(160, 120, QImage::Format_RGB888);
    letterboxed.fill(Qt::black);
    QPainter(&letterboxed).drawImage(0, 10, halves(160, 100, Qt::green, Qt::yellow));
    struct Case {
        const char* name;
        std::string preview;
        bool used;
    };
    // A 400x640 preview has a shape unlike the main picture's and is skipped; the broken one is no
    // decodable picture, so decoding falls back to the main image.
    const Case cases[] = {
        {"letterboxed", jpegBytes(letterboxed), true},
        {"of another shape", jpegBytes(halves(400, 640, Qt::green, Qt::yellow)), false},
        {"broken", "\xFF\xD8\xFF\xDB not a picture at all", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto [asset, plain] = photo(c.name, halves(1600, 1000, Qt::red, Qt::blue), c.preview);
        const auto [r, stats] = decode(asset, {150, 150}, ContentMode::aspectFit);
        ASSERT_TRUE(r.image);
        const QImage image = toQImage(*r.image);
        // Fitting 1600x1000 into 150x150 gives 150x94 (1000 times 150/1600 is 93.75) whichever
        // source is used, so a used letterboxed preview must have lost its bars.
        EXPECT_EQ(image.size(), QSize(150, 94));
        EXPECT_EQ(stats.previewDecodes, c.used ? 1u : 0u);
        // Rows 1 and 92 sit at the very top and bottom, where uncropped black bars would show.
        for (const QPoint at : {QPoint(20, 1), QPoint(20, 92)}) {
            EXPECT_TRUE(near(image.pixelColor(at), c.used ? Qt::green : Qt::red))
                << at.y() << ": " << image.pixelColor(at).name().toStdString();
        }
        EXPECT_TRUE(near(image.pixelColor(130, 47), c.used ? Qt::yellow : Qt::blue));
    }
}

}  // namespace
}  // namespace kit::photos::testing
