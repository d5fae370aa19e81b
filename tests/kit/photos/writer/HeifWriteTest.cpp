// HEIC and AVIF files take their location and date into their own Exif item: the meta box is
// rewritten and the coded image stays as it was.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <stdexcept>

#include "HeifFiles.h"
#include "Tools.h"
#include "kit/photos/detail/MediaProbe.h"
#include "kit/photos/writer/MetadataWriter.h"
#include "kit/photos/writer/detail/PendingFile.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono;
using kit::photos::GeoPoint;
using kit::photos::WriteTarget;
using writer_test::bytesOf;
using writer_test::describe;
using writer_test::errorOf;
using writer_test::HeifKind;
using writer_test::TempFolder;

// A HEIC made by heif-enc from a JPEG whose Exif names a camera and holds no coordinate.
void makeCameraHeic(const fs::path& photo) {
    const fs::path jpeg = photo.parent_path() / "source.jpg";
    writer_test::makeMedia(jpeg);
    ASSERT_EQ(writer_test::run(
                  {"exiftool", "-q", "-overwrite_original", "-EXIF:Make=LumoraCam", jpeg.string()})
                  .exitCode,
              0);
    writer_test::makeHeif(jpeg, photo, HeifKind::heic);
    fs::remove(jpeg);
}

// Tags that change with the edit, with where the boxes sit in the file or with the XMP writer,
const std::vector<std::string> kEdited = {
    "GPS", "DateTimeOriginal", "OffsetTime", "SubSecTime", "CreateDate", "DateCreated", "MediaData",
    "Composite:", "DateTimeDigitized", "XMPToolkit",
    // the free box the idat fixture leaves where its meta box was
    "QuickTime:Free"};

struct Case {
    const char* name;
    HeifKind kind;
    const char* file;
};

class HeifWriteTest : public ::testing::TestWithParam<Case> {
protected:
    void SetUp() override {
        if (!writer_test::canMakeHeif(GetParam().kind)) GTEST_SKIP() << "no encoder";
        const fs::path jpeg = folder_.path() / "source.jpg";
        writer_test::makeMedia(jpeg);
        writer_test::tagLikeACamera(jpeg);
        const bool idat = GetParam().kind == HeifKind::heicIdat;
        writer_test::makeHeif(jpeg, photo_, idat ? HeifKind::heic : GetParam().kind);
        fs::remove(jpeg);
        // exiftool cannot read Exif from idat, so what the file holds is known from before.
        before_ = writer_test::withoutFileTags(writer_test::everyTagOf(photo_));
        if (idat) {
            writer_test::moveExifIntoIdat(photo_);
            EXPECT_NE(writer_test::everyTagOf(photo_)
                          .value("ExifTool:Warning", "")
                          .find("construction method 1"),
                      std::string::npos);
        }
    }

    TempFolder folder_;
    nlohmann::json before_;
    fs::path photo_ = folder_.path() / GetParam().file;
};

TEST_P(HeifWriteTest, LocationAndDateGoIntoTheFileAndNothingElseChanges) {
    const auto& before = before_;
    ASSERT_EQ(before.value("IFD0:Make", ""), "LumoraCam") << before.dump(1);
    const std::string pixels = writer_test::heifPixels(photo_);
    EXPECT_EQ(kit::photos::writeTargetFor(photo_), WriteTarget::inPlace);
    // The index reads the camera's fix wherever the Exif sits, idat included.
    const auto camera = kit::photos::detail::probe(photo_, kit::photos::sidecarPathFor(photo_));
    ASSERT_TRUE(camera.location);
    EXPECT_NEAR(camera.location->latitude, 10.5, 1e-7);
    EXPECT_NEAR(camera.location->longitude, 20.25, 1e-7);
    EXPECT_EQ(kit::photos::sidecarReason(photo_), "");

    const GeoPoint point{-33.8567844, 151.213108};
    const auto instant = sys_days{year{2024} / 2 / 29} + hours(23) + minutes(59) + seconds(58);
    auto written = kit::photos::setLocation(photo_, point);
    ASSERT_FALSE(errorOf(written)) << describe(written);
    written = kit::photos::setCreationDate(photo_, instant, minutes(570));
    ASSERT_FALSE(errorOf(written)) << describe(written);

    EXPECT_EQ(writer_test::namesIn(folder_.path()), std::vector<std::string>{photo_.filename()});
    const auto after = writer_test::withoutFileTags(writer_test::everyTagOf(photo_));
    EXPECT_FALSE(after.contains("ExifTool:Warning")) << after.dump(1);
    EXPECT_NEAR(after.at("Composite:GPSLatitude").get<double>(), point.latitude, 1e-7);
    EXPECT_NEAR(after.at("Composite:GPSLongitude").get<double>(), point.longitude, 1e-7);
    EXPECT_EQ(after.at("ExifIFD:DateTimeOriginal"), "2024:03:01 09:29:58");
    EXPECT_EQ(after.at("ExifIFD:OffsetTimeOriginal"), "+09:30");
    // The old XMP coordinate would contradict the new one; XMP keeps every other property.
    EXPECT_FALSE(after.contains("XMP-exif:GPSLatitude"));
    EXPECT_EQ(after.at("XMP-photoshop:DateCreated"), "2024:03:01 09:29:58+09:30");
    EXPECT_EQ(writer_test::without(after, kEdited), writer_test::without(before, kEdited))
        << nlohmann::json::diff(writer_test::without(before, kEdited),
                                writer_test::without(after, kEdited));
    EXPECT_EQ(writer_test::heifPixels(photo_), pixels);
    EXPECT_EQ(writer_test::primaryExifBlocks(photo_), 1);

    const auto probed = kit::photos::detail::probe(photo_, kit::photos::sidecarPathFor(photo_));
    ASSERT_TRUE(probed.location);
    EXPECT_NEAR(probed.location->latitude, point.latitude, 1e-7);
    EXPECT_NEAR(probed.location->longitude, point.longitude, 1e-7);
    EXPECT_EQ(probed.creationMs, duration_cast<milliseconds>(instant.time_since_epoch()).count());

    // Written again, the file takes the new values the same way.
    written = kit::photos::setLocation(photo_, GeoPoint{1.25, -2.5});
    ASSERT_FALSE(errorOf(written)) << describe(written);
    const auto again = writer_test::withoutFileTags(writer_test::everyTagOf(photo_));
    EXPECT_NEAR(again.at("Composite:GPSLatitude").get<double>(), 1.25, 1e-7);
    EXPECT_NEAR(again.at("Composite:GPSLongitude").get<double>(), -2.5, 1e-7);
    EXPECT_EQ(writer_test::without(again, kEdited), writer_test::without(before, kEdited));
    EXPECT_EQ(writer_test::heifPixels(photo_), pixels);
}

TEST_P(HeifWriteTest, CopyWithoutLocationHasNoCoordinateAnywhere) {
    const std::string original = bytesOf(photo_);
    const auto copied = kit::photos::copyWithoutLocation(photo_);
    ASSERT_FALSE(errorOf(copied)) << describe(copied);
    const fs::path copy = std::get<fs::path>(copied);
    EXPECT_EQ(bytesOf(photo_), original);
    EXPECT_EQ(writer_test::namesIn(folder_.path()),
              (std::vector<std::string>{copy.filename(), photo_.filename()}));

    const auto tags = writer_test::everyTagOf(copy);
    EXPECT_FALSE(writer_test::mentionsLocation(tags)) << tags.dump(1);
    const auto gps = writer_test::run({"exiftool", "-a", "-G1", "-gps*", copy.string()});
    EXPECT_EQ(gps.out, "");
    // The coordinates are gone from the bytes too, not only from what readers are shown.
    EXPECT_EQ(bytesOf(copy).find("10,30.0"), std::string::npos);
    EXPECT_EQ(tags.at("IFD0:Make"), "LumoraCam");
    EXPECT_EQ(tags.at("ExifIFD:DateTimeOriginal"), "2019:06:07 08:09:10");
    EXPECT_EQ(writer_test::heifPixels(copy), writer_test::heifPixels(photo_));
}

// An earlier version kept HEIC edits in a sidecar. The next edit carries the sidecar's values
// into the file; a sidecar holding nothing else goes, one holding more is brought into step.
TEST(HeifSidecarCarryTest, ValuesLeftInASidecarMoveIntoTheFile) {
    if (!writer_test::canMakeHeif(HeifKind::heic)) GTEST_SKIP() << "no encoder";
    struct Row {
        const char* name;
        const char* extra;  // another tool's property in the sidecar, or nothing
    };
    for (const Row row : {Row{"only Lumora's values", ""},
                          Row{"another tool's title too", "-XMP-dc:Title=Harbour"}}) {
        SCOPED_TRACE(row.name);
        TempFolder folder;
        const fs::path photo = folder.path() / "IMG_0004.HEIC";
        ASSERT_NO_FATAL_FAILURE(makeCameraHeic(photo));
        const fs::path sidecar = kit::photos::sidecarPathFor(photo);
        std::vector<std::string> argv = {"exiftool",
                                         "-q",
                                         "-o",
                                         sidecar.string(),
                                         "-XMP-exif:GPSLatitude=48.8583701",
                                         "-XMP-exif:GPSLongitude=-2.2944813",
                                         "-XMP-exif:GPSVersionID=2.3.0.0",
                                         "-XMP-exif:DateTimeOriginal=2021:07:14 22:15:30+02:00",
                                         "-XMP-photoshop:DateCreated=2021:07:14 22:15:30+02:00"};
        if (*row.extra) argv.push_back(row.extra);
        ASSERT_EQ(writer_test::run(argv).exitCode, 0);
        const std::string pixels = writer_test::heifPixels(photo);

        // Only the date is edited now; the sidecar's location must not be lost on the way.
        const auto instant = sys_days{year{2022} / 1 / 2} + hours(3) + minutes(4) + seconds(5);
        const auto written = kit::photos::setCreationDate(photo, instant, minutes(60));
        ASSERT_FALSE(errorOf(written)) << describe(written);

        const auto tags = writer_test::everyTagOf(photo);
        EXPECT_NEAR(tags.at("Composite:GPSLatitude").get<double>(), 48.8583701, 1e-7);
        EXPECT_NEAR(tags.at("Composite:GPSLongitude").get<double>(), -2.2944813, 1e-7);
        EXPECT_EQ(tags.at("ExifIFD:DateTimeOriginal"), "2022:01:02 04:04:05");
        EXPECT_EQ(tags.at("ExifIFD:OffsetTimeOriginal"), "+01:00");
        EXPECT_EQ(tags.at("IFD0:Make"), "LumoraCam");
        // The Exif grew out of its old place; the old copy is cleared, not left for readers
        // that scan bytes.
        const std::string bytes = bytesOf(photo);
        EXPECT_EQ(bytes.find("LumoraCam"), bytes.rfind("LumoraCam"));
        EXPECT_EQ(writer_test::heifPixels(photo), pixels);
        if (*row.extra) {
            const auto kept = writer_test::everyTagOf(sidecar);
            EXPECT_EQ(kept.at("XMP-dc:Title"), "Harbour");
            EXPECT_NEAR(kept.at("XMP-exif:GPSLatitude").get<double>(), 48.8583701, 1e-7);
            EXPECT_EQ(kept.at("XMP-exif:DateTimeOriginal"), "2022:01:02 04:04:05+01:00");
        } else {
            EXPECT_FALSE(fs::exists(sidecar));
        }
        // Whichever of the two a reader prefers, it reads the same.
        const auto probed = kit::photos::detail::probe(photo, sidecar);
        ASSERT_TRUE(probed.location);
        EXPECT_NEAR(probed.location->latitude, 48.8583701, 1e-7);
        EXPECT_EQ(probed.creationMs,
                  duration_cast<milliseconds>(instant.time_since_epoch()).count());
    }
}

// Another program writes the sidecar while its values move into the file: the file takes the
// edit, and the sidecar keeps that program's version instead of being removed.
TEST(HeifSidecarCarryTest, ASidecarChangedMeanwhileIsKept) {
    if (!writer_test::canMakeHeif(HeifKind::heic)) GTEST_SKIP() << "no encoder";
    TempFolder folder;
    const fs::path jpeg = folder.path() / "source.jpg";
    writer_test::makeMedia(jpeg);
    const fs::path photo = folder.path() / "IMG_0007.HEIC";
    writer_test::makeHeif(jpeg, photo, HeifKind::heic);
    fs::remove(jpeg);
    const fs::path sidecar = kit::photos::sidecarPathFor(photo);
    ASSERT_EQ(writer_test::run({"exiftool", "-q", "-o", sidecar.string(),
                                "-XMP-exif:GPSLatitude=48.5", "-XMP-exif:GPSLongitude=2.5"})
                  .exitCode,
              0);
    kit::photos::detail::setBeforeReplaceHook([&](const fs::path&) {
        std::ofstream(sidecar, std::ios::app) << "<!-- another program -->";
    });
    const auto written = kit::photos::setLocation(photo, GeoPoint{1.25, 3.75});
    kit::photos::detail::setBeforeReplaceHook({});

    ASSERT_TRUE(errorOf(written));
    EXPECT_EQ(errorOf(written)->code,
              static_cast<std::int64_t>(kit::photos::WriteErrorCode::changedMeanwhile));
    EXPECT_NE(bytesOf(sidecar).find("another program"), std::string::npos);
    EXPECT_NEAR(writer_test::everyTagOf(photo).at("Composite:GPSLatitude").get<double>(), 1.25,
                1e-7);
}

// A HEIC without any Exif gets an Exif item of its own, described as the primary image's.
TEST(HeifExifItemTest, AFileWithoutExifGetsAnExifItem) {
    if (!writer_test::canMakeHeif(HeifKind::heic)) GTEST_SKIP() << "no encoder";
    TempFolder folder;
    const fs::path png = folder.path() / "source.png";
    writer_test::makeMedia(png);
    const fs::path photo = folder.path() / "IMG_0005.heif";
    writer_test::makeHeif(png, photo, HeifKind::heic);
    ASSERT_EQ(writer_test::primaryExifBlocks(photo), 0);
    const std::string pixels = writer_test::heifPixels(photo);

    const auto written = kit::photos::setLocation(photo, GeoPoint{64.1466, -21.9426});
    ASSERT_FALSE(errorOf(written)) << describe(written);
    EXPECT_EQ(writer_test::primaryExifBlocks(photo), 1);
    const auto tags = writer_test::everyTagOf(photo);
    EXPECT_NEAR(tags.at("Composite:GPSLatitude").get<double>(), 64.1466, 1e-7);
    EXPECT_NEAR(tags.at("Composite:GPSLongitude").get<double>(), -21.9426, 1e-7);
    EXPECT_EQ(writer_test::heifPixels(photo), pixels);
    EXPECT_EQ(writer_test::namesIn(folder.path()),
              (std::vector<std::string>{"IMG_0005.heif", "source.png"}));
}

// Unusual layouts: one the rewrite can handle is edited in place, the ones it cannot vouch for
// keep their edits in the sidecar and say why, with the file's bytes untouched.
TEST(HeifUnusualLayoutTest, EachLayoutIsEditedInPlaceOrKeepsTheSidecar) {
    if (!writer_test::canMakeHeif(HeifKind::heic)) GTEST_SKIP() << "no encoder";
    struct Row {
        const char* name;
        std::function<void(std::string&)> change;
        const char* refusal;  // part of the reason given, or null when written in place
    };
    const auto at = [](const std::string& bytes, const char* type) {
        const std::size_t found = bytes.find(type);
        if (found == std::string::npos) throw std::runtime_error(std::string("no ") + type);
        return found;
    };
    const Row rows[] = {
        {"the coded data's box runs to the end of the file",
         [&](std::string& bytes) { bytes.replace(at(bytes, "mdat") - 4, 4, 4, '\0'); }, nullptr},
        {"a movie box after the image, whose offsets would have to move",
         [](std::string& bytes) { bytes += std::string("\0\0\0\x10moov\0\0\0\x08free", 16); },
         "moov"},
        {"a uuid box, where some writers keep XMP the edit would not reach",
         [](std::string& bytes) {
             bytes += std::string("\0\0\0\x18uuid", 8) + std::string(16, 'x');
         },
         "uuid"},
        {"item locations of a version not yet defined",
         [&](std::string& bytes) { bytes[at(bytes, "iloc") + 4] = 3; }, "item locations"},
        {"the image's data in another file",
         [&](std::string& bytes) { bytes[at(bytes, "iloc") + 15] = 1; }, "another file"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TempFolder folder;
        // No coordinate yet, so the new Exif outgrows its place and goes to the end of the file.
        const fs::path photo = folder.path() / "IMG_0006.HEIC";
        ASSERT_NO_FATAL_FAILURE(makeCameraHeic(photo));
        std::string bytes = bytesOf(photo);
        row.change(bytes);
        std::ofstream(photo, std::ios::binary | std::ios::trunc) << bytes;

        const auto written = kit::photos::setLocation(photo, GeoPoint{1.5, 2.5});
        ASSERT_FALSE(errorOf(written)) << describe(written);
        const fs::path sidecar = kit::photos::sidecarPathFor(photo);
        if (row.refusal) {
            EXPECT_EQ(kit::photos::writeTargetFor(photo), WriteTarget::sidecar);
            EXPECT_NE(kit::photos::sidecarReason(photo).find(row.refusal), std::string::npos)
                << kit::photos::sidecarReason(photo);
            EXPECT_EQ(bytesOf(photo), bytes);
            EXPECT_NEAR(writer_test::tagsOf(sidecar).at("XMP:GPSLatitude").get<double>(), 1.5,
                        1e-7);
        } else {
            EXPECT_EQ(kit::photos::writeTargetFor(photo), WriteTarget::inPlace);
            EXPECT_FALSE(fs::exists(sidecar));
            const auto tags = writer_test::everyTagOf(photo);
            EXPECT_FALSE(tags.contains("ExifTool:Warning")) << tags.dump(1);
            EXPECT_NEAR(tags.at("Composite:GPSLatitude").get<double>(), 1.5, 1e-7);
            EXPECT_NO_THROW(writer_test::heifPixels(photo));
            // The new Exif sits in a box of its own, not inside the one that ran to the end.
            EXPECT_EQ(writer_test::topLevelBoxes(photo),
                      (std::vector<std::string>{"ftyp", "meta", "mdat", "mdat"}));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(HeifLayouts, HeifWriteTest,
                         ::testing::Values(Case{"Heic", HeifKind::heic, "IMG_0001.HEIC"},
                                           Case{"HeicWithThumbnail", HeifKind::heicThumbnail,
                                                "IMG_0004.HEIC"},
                                           Case{"Avif", HeifKind::avif, "IMG_0002.avif"},
                                           Case{"ExifInIdat", HeifKind::heicIdat, "IMG_0003.heic"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
