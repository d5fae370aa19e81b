#include <gtest/gtest.h>

#include <fstream>

#include "Tools.h"
#include "kit/photos/writer/MetadataWriter.h"

// x265, behind libheif's HEVC encoder, keeps one allocation for the life of the process.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libx265.so\n";
}

namespace {

namespace fs = std::filesystem;
using namespace std::chrono;
using kit::photos::GeoPoint;
using kit::photos::WriteErrorCode;
using writer_test::bytesOf;
using writer_test::describe;
using writer_test::errorOf;
using writer_test::tagsOf;
using writer_test::TempFolder;

// RAW files are TIFF inside; a tagged TIFF named .nef stands in for a camera's raw file.
class SidecarWriteTest : public ::testing::Test {
protected:
    void SetUp() override {
        const fs::path tiff = folder_.path() / "source.tif";
        writer_test::makeMedia(tiff);
        writer_test::tagLikeACamera(tiff);
        fs::rename(tiff, raw_);
        rawBytes_ = bytesOf(raw_);
    }

    TempFolder folder_;
    fs::path raw_ = folder_.path() / "IMG_0001.NEF";
    std::string rawBytes_;
};

TEST_F(SidecarWriteTest, EditsGoIntoOneSidecarAndLeaveTheRawFileAlone) {
    EXPECT_EQ(kit::photos::writeTargetFor(raw_), kit::photos::WriteTarget::sidecar);
    const fs::path sidecar = kit::photos::sidecarPathFor(raw_);
    EXPECT_EQ(sidecar.filename(), "IMG_0001.NEF.xmp");

    const auto located = kit::photos::setLocation(raw_, GeoPoint{-12.3456789, 130.9876543});
    ASSERT_FALSE(errorOf(located)) << describe(located);
    const auto dated = kit::photos::setCreationDate(
        raw_, sys_days{year{2020} / 2 / 29} + hours(23) + minutes(30), minutes(90));
    ASSERT_FALSE(errorOf(dated)) << describe(dated);

    EXPECT_EQ(bytesOf(raw_), rawBytes_);
    const auto tags = tagsOf(sidecar);
    // The date edit kept the location the first edit put there.
    EXPECT_NEAR(tags.at("XMP:GPSLatitude").get<double>(), -12.3456789, 1e-7);
    EXPECT_NEAR(tags.at("XMP:GPSLongitude").get<double>(), 130.9876543, 1e-7);
    EXPECT_EQ(tags.at("XMP:DateTimeOriginal"), "2020:03:01 01:00:00+01:30");
    EXPECT_EQ(tags.at("XMP:DateCreated"), "2020:03:01 01:00:00+01:30");
    EXPECT_EQ(tags.at("XMP:CreateDate"), "2020:03:01 01:00:00+01:30");

    const auto moved = kit::photos::setLocation(raw_, GeoPoint{1.5, -2.5});
    ASSERT_FALSE(errorOf(moved)) << describe(moved);
    const auto movedTags = tagsOf(sidecar);
    EXPECT_NEAR(movedTags.at("XMP:GPSLatitude").get<double>(), 1.5, 1e-7);
    EXPECT_NEAR(movedTags.at("XMP:GPSLongitude").get<double>(), -2.5, 1e-7);
    EXPECT_EQ(movedTags.at("XMP:DateTimeOriginal"), "2020:03:01 01:00:00+01:30");
}

TEST_F(SidecarWriteTest, CopyCarriesNoLocationInTheFileOrItsSidecar) {
    ASSERT_FALSE(
        errorOf(kit::photos::setCreationDate(raw_, sys_days{year{2022} / 1 / 2}, minutes(0))));
    ASSERT_FALSE(errorOf(kit::photos::setLocation(raw_, GeoPoint{5, 6})));
    const std::string sidecarBefore = bytesOf(kit::photos::sidecarPathFor(raw_));

    const auto copied = kit::photos::copyWithoutLocation(raw_);
    ASSERT_FALSE(errorOf(copied)) << describe(copied);

    const fs::path copy = std::get<fs::path>(copied);
    EXPECT_EQ(copy.filename(), "IMG_0001 (no location).NEF");
    EXPECT_EQ(bytesOf(raw_), rawBytes_);
    EXPECT_EQ(bytesOf(kit::photos::sidecarPathFor(raw_)), sidecarBefore);
    EXPECT_FALSE(writer_test::mentionsLocation(writer_test::everyTagOf(copy)));
    const auto copySidecar = tagsOf(kit::photos::sidecarPathFor(copy));
    EXPECT_FALSE(
        writer_test::mentionsLocation(writer_test::everyTagOf(kit::photos::sidecarPathFor(copy))));
    EXPECT_EQ(copySidecar.at("XMP:DateTimeOriginal"), "2022:01:02 00:00:00+00:00");
    EXPECT_EQ(writer_test::pixelsOf(copy), writer_test::pixelsOf(raw_));
    // Only the coordinate left the copy; where the rewritten blocks sit, and the XMP toolkit that
    // wrote them, are not compared.
    const std::vector<std::string> changed = {"GPS", "Offset", "ByteCount", "XMPToolkit"};
    EXPECT_EQ(writer_test::without(writer_test::withoutFileTags(tagsOf(copy)), changed),
              writer_test::without(writer_test::withoutFileTags(tagsOf(raw_)), changed));
}

TEST_F(SidecarWriteTest, FileWhoseLocationCannotBeCheckedIsNotCopied) {
    const fs::path heic = folder_.path() / "IMG_0002.HEIC";
    std::ofstream(heic) << "not a container Exiv2 can read";

    const auto copied = kit::photos::copyWithoutLocation(heic);

    ASSERT_TRUE(errorOf(copied));
    EXPECT_EQ(errorOf(copied)->code,
              static_cast<std::int64_t>(WriteErrorCode::locationNotRemovable));
    EXPECT_EQ(writer_test::namesIn(folder_.path()),
              (std::vector<std::string>{"IMG_0001.NEF", "IMG_0002.HEIC"}));
}

// A real HEIC whose layout the in-place rewrite turns down (a movie box after the image, whose
// offsets it does not move): edits go to the sidecar, the file's bytes stay, and a copy is
// refused only while the file itself carries a coordinate.
TEST(HeicSidecarTest, EditsAndCopiesGoThroughTheSidecar) {
    if (!writer_test::canMakeHeic()) GTEST_SKIP() << "libheif has no HEVC encoder";
    TempFolder folder;
    const fs::path heic = folder.path() / "IMG_0003.HEIC";
    writer_test::makeMedia(heic);
    ASSERT_EQ(writer_test::run({"exiftool", "-q", "-overwrite_original", "-EXIF:Make=LumoraCam",
                                "-EXIF:Model=Test One", heic.string()})
                  .exitCode,
              0);
    std::ofstream(heic, std::ios::binary | std::ios::app) << std::string("\0\0\0\x08moov", 8);
    const std::string heicBytes = bytesOf(heic);
    EXPECT_EQ(kit::photos::writeTargetFor(heic), kit::photos::WriteTarget::sidecar);

    ASSERT_FALSE(errorOf(kit::photos::setLocation(heic, GeoPoint{51.4778, -0.0014})));
    const auto instant = sys_days{year{2023} / 10 / 1} + hours(6) + minutes(7) + seconds(8);
    ASSERT_FALSE(errorOf(kit::photos::setCreationDate(heic, instant, minutes(-240))));

    EXPECT_EQ(bytesOf(heic), heicBytes);
    const auto sidecar = tagsOf(kit::photos::sidecarPathFor(heic));
    EXPECT_NEAR(sidecar.at("XMP:GPSLatitude").get<double>(), 51.4778, 1e-7);
    EXPECT_NEAR(sidecar.at("XMP:GPSLongitude").get<double>(), -0.0014, 1e-7);
    EXPECT_EQ(sidecar.at("XMP:DateTimeOriginal"), "2023:10:01 02:07:08-04:00");

    const auto copied = kit::photos::copyWithoutLocation(heic);
    ASSERT_FALSE(errorOf(copied)) << describe(copied);
    const fs::path copy = std::get<fs::path>(copied);
    EXPECT_EQ(copy.filename(), "IMG_0003 (no location).HEIC");
    // Nothing inside the file needed removing, so the copy is the same picture, byte for byte.
    EXPECT_EQ(bytesOf(copy), heicBytes);
    EXPECT_EQ(writer_test::withoutFileTags(tagsOf(copy)),
              writer_test::withoutFileTags(tagsOf(heic)));
    const auto copySidecar = writer_test::everyTagOf(kit::photos::sidecarPathFor(copy));
    EXPECT_FALSE(writer_test::mentionsLocation(copySidecar)) << copySidecar.dump(1);
    EXPECT_EQ(copySidecar.at("XMP-exif:DateTimeOriginal"), "2023:10:01 02:07:08-04:00");

    // A coordinate inside the HEIC itself cannot be taken out, so no copy may claim to be free
    // of it.
    ASSERT_EQ(writer_test::run({"exiftool", "-q", "-overwrite_original", "-GPSLatitude=1.5",
                                "-GPSLatitudeRef=N", "-GPSLongitude=2.5", "-GPSLongitudeRef=E",
                                heic.string()})
                  .exitCode,
              0);
    if (kit::photos::writeTargetFor(heic) != kit::photos::WriteTarget::sidecar) {
        // exiftool tidied the layout up; the movie box comes back.
        std::ofstream(heic, std::ios::binary | std::ios::app) << std::string("\0\0\0\x08moov", 8);
    }
    ASSERT_EQ(kit::photos::writeTargetFor(heic), kit::photos::WriteTarget::sidecar);
    const auto refused = kit::photos::copyWithoutLocation(heic);
    ASSERT_TRUE(errorOf(refused));
    EXPECT_EQ(errorOf(refused)->code,
              static_cast<std::int64_t>(WriteErrorCode::locationNotRemovable));
    EXPECT_EQ(
        writer_test::namesIn(folder.path()),
        (std::vector<std::string>{"IMG_0003 (no location).HEIC", "IMG_0003 (no location).HEIC.xmp",
                                  "IMG_0003.HEIC", "IMG_0003.HEIC.xmp"}));
}

}  // namespace
