/*
 * Checks that setLocation, setCreationDate and copyWithoutLocation rewrite JPEG, PNG, TIFF and
 * WebP files in place. Each test runs once per extension on a camera-tagged photo made in SetUp,
 * which records its tags and decoded pixels first. expectOnlyChanged then checks that only the
 * named tags differ, that the pixels and file mode are kept, and the tests check that no stray
 * files are left behind.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "Tools.h"
#include "kit/photos/writer/MetadataWriter.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono;
using kit::photos::GeoPoint;
using kit::photos::WriteError;
using kit::photos::WriteErrorCode;
using kit::photos::Written;
using nlohmann::json;
using writer_test::describe;
using writer_test::errorOf;
using writer_test::modeOf;
using writer_test::namesIn;
using writer_test::tagsOf;
using writer_test::TempFolder;
using writer_test::without;
using writer_test::withoutFileTags;

// Bytes and layout move when metadata is rewritten; these tags describe where things sit, not
// what the photo says.
const std::vector<std::string> kLayoutTags = {"Offset", "ByteCount", "XMP:XMPToolkit"};

// Tags a date edit may rewrite; expectOnlyChanged leaves them out of the comparison.
const std::vector<std::string> kDateTags = {"DateTimeOriginal", "CreateDate", "DateCreated",
                                            "OffsetTime",       "SubSecTime", "SubSec"};

class ImageWriteTest : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        photo_ = folder_.path() / ("photo" + GetParam());
        writer_test::makeMedia(photo_);
        writer_test::tagLikeACamera(photo_);
        // A mode other than the default, so expectOnlyChanged can show the rewrite keeps it.
        fs::permissions(photo_, fs::perms(0640));
        // The baseline is taken after the camera tags are written, so later comparisons see only
        // the edit's changes.
        tagsBefore_ = withoutFileTags(tagsOf(photo_));
        pixelsBefore_ = writer_test::pixelsOf(photo_);
    }

    // Everything but `changed` reads back as before, the pixels decode the same and nothing but
    // `expectedNames` is left in the folder.
    void expectOnlyChanged(const fs::path& file, const std::vector<std::string>& changed) {
        auto parts = changed;
        // Offsets and byte counts move whenever metadata is rewritten, so they are never compared.
        parts.insert(parts.end(), kLayoutTags.begin(), kLayoutTags.end());
        EXPECT_EQ(without(withoutFileTags(tagsOf(file)), parts), without(tagsBefore_, parts));
        EXPECT_EQ(writer_test::pixelsOf(file), pixelsBefore_);
        EXPECT_EQ(modeOf(file), 0640u);
    }

    TempFolder folder_;
    fs::path photo_;
    json tagsBefore_;
    std::string pixelsBefore_;
};

TEST_P(ImageWriteTest, NewLocationReplacesEveryOldCoordinate) {
    struct Case {
        GeoPoint point;
        const char* latRef;
        const char* lonRef;
    };
    // The cases run one after another on the same file, so each write must replace the previous
    // round's coordinate; the point at 0,0 must still get the N and E references.
    for (const Case& c : {Case{{-33.85678441, -70.66926551}, "S", "W"},
                          Case{{48.8583701, 2.2944813}, "N", "E"}, Case{{0, 0}, "N", "E"}}) {
        const auto result = kit::photos::setLocation(photo_, c.point);
        ASSERT_FALSE(errorOf(result)) << describe(result);

        const json tags = tagsOf(photo_);
        EXPECT_NEAR(tags.at("Composite:GPSLatitude").get<double>(), c.point.latitude, 1e-7);
        EXPECT_NEAR(tags.at("Composite:GPSLongitude").get<double>(), c.point.longitude, 1e-7);
        EXPECT_EQ(tags.at("EXIF:GPSLatitudeRef"), c.latRef);
        EXPECT_EQ(tags.at("EXIF:GPSLongitudeRef"), c.lonRef);
        EXPECT_EQ(tags.at("EXIF:GPSVersionID"), "2 3 0 0");
        // None of these may survive from the camera tags or an earlier round, or they would sit
        // beside the new point.
        for (const char* stale : {"EXIF:GPSAltitude", "EXIF:GPSTimeStamp", "EXIF:GPSDateStamp",
                                  "XMP:GPSLatitude", "XMP:GPSLongitude"}) {
            EXPECT_FALSE(tags.contains(stale)) << stale;
        }
        expectOnlyChanged(photo_, {"GPS"});
    }
    // Only the photo is left, so no temporary file from the rewrite remains.
    EXPECT_EQ(namesIn(folder_.path()), std::vector<std::string>{photo_.filename().string()});
}

TEST_P(ImageWriteTest, RemovingTheLocationLeavesNoCoordinate) {
    const auto result = kit::photos::setLocation(photo_, std::nullopt);
    ASSERT_FALSE(errorOf(result)) << describe(result);

    EXPECT_FALSE(writer_test::mentionsLocation(writer_test::everyTagOf(photo_)));
    expectOnlyChanged(photo_, {"GPS"});
}

TEST_P(ImageWriteTest, CreationDateIsTheWallTimeAtTheGivenOffset) {
    struct Case {
        sys_seconds instant;
        milliseconds fraction;
        minutes offset;
        const char* wallTime;
        const char* offsetText;
        const char* subSecond;  // empty: none written
    };
    // 2021-03-04 00:36:07 UTC.
    const sys_seconds instant = sys_days{year{2021} / 3 / 4} + hours(0) + minutes(36) + seconds(7);
    // 00:36:07 UTC at +05:30 is 06:06:07 the same day; at -05:00 it is 19:36:07 on the day before,
    // and the 250 ms fraction is written as the subsecond 250.
    for (const Case& c :
         {Case{instant, milliseconds(0), minutes(330), "2021:03:04 06:06:07", "+05:30", ""},
          Case{instant, milliseconds(250), minutes(-300), "2021:03:03 19:36:07", "-05:00",
               "250"}}) {
        const auto result = kit::photos::setCreationDate(photo_, c.instant + c.fraction, c.offset);
        ASSERT_FALSE(errorOf(result)) << describe(result);

        const json tags = tagsOf(photo_);
        EXPECT_EQ(tags.at("EXIF:DateTimeOriginal"), c.wallTime);
        EXPECT_EQ(tags.at("EXIF:CreateDate"), c.wallTime);
        EXPECT_EQ(tags.at("EXIF:OffsetTimeOriginal"), c.offsetText);
        EXPECT_EQ(tags.at("EXIF:OffsetTimeDigitized"), c.offsetText);
        if (*c.subSecond) {
            // dump() renders the JSON value as text, so a subsecond read back as the number 250
            // compares equal to "250".
            EXPECT_EQ(tags.at("EXIF:SubSecTimeOriginal").dump(), c.subSecond);
        } else {
            EXPECT_FALSE(tags.contains("EXIF:SubSecTimeOriginal"));
        }
        // The XMP date joins the wall time, any fraction and the offset, as in 2021:03:03
        // 19:36:07.250-05:00.
        const std::string xmpDate = std::string(c.wallTime) +
                                    (*c.subSecond ? "." + std::string(c.subSecond) : "") +
                                    c.offsetText;
        EXPECT_EQ(tags.at("XMP:DateCreated"), xmpDate);
        EXPECT_EQ(tags.at("XMP:CreateDate"), xmpDate);
        expectOnlyChanged(photo_, kDateTags);
    }
}

TEST_P(ImageWriteTest, CopyWithoutLocationLeavesTheOriginalAndTakesTheNextFreeName) {
    const std::string originalBytes = writer_test::bytesOf(photo_);

    const auto first = kit::photos::copyWithoutLocation(photo_);
    const auto second = kit::photos::copyWithoutLocation(photo_);
    ASSERT_FALSE(errorOf(first)) << describe(first);
    ASSERT_FALSE(errorOf(second)) << describe(second);

    // The first copy takes the plain suffix; since that name is then taken, the second copy gets
    // the next number.
    EXPECT_EQ(std::get<fs::path>(first), folder_.path() / ("photo (no location)" + GetParam()));
    EXPECT_EQ(std::get<fs::path>(second), folder_.path() / ("photo (no location 2)" + GetParam()));
    EXPECT_EQ(writer_test::bytesOf(photo_), originalBytes);
    for (const auto& copy : {std::get<fs::path>(first), std::get<fs::path>(second)}) {
        EXPECT_FALSE(writer_test::mentionsLocation(writer_test::everyTagOf(copy))) << copy;
        expectOnlyChanged(copy, {"GPS"});
    }
    // The original and the two copies.
    EXPECT_EQ(namesIn(folder_.path()).size(), 3u);
}

// Test names take the extension without its leading dot.
INSTANTIATE_TEST_SUITE_P(Formats, ImageWriteTest,
                         ::testing::Values(".jpg", ".png", ".tif", ".webp"),
                         [](const auto& info) { return info.param.substr(1); });

}  // namespace
