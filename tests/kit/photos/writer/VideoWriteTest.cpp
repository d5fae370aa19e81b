#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <sstream>

#include "Tools.h"
#include "kit/photos/writer/MetadataWriter.h"
#include "support/CommaDecimalLocale.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono;
using kit::photos::GeoPoint;
using nlohmann::json;
using writer_test::describe;
using writer_test::errorOf;
using writer_test::TempFolder;

// Every tag by its specific group (Keys, UserData, ItemList...), duplicates kept apart.
json videoTagsOf(const fs::path& file) {
    return writer_test::everyTagOf(file);
}

// Tag names to their values, whichever box holds them: the muxer may keep a tag in another box
// of the same file than the original had it, and readers still find the same value.
json valuesByName(const json& tags) {
    std::map<std::string, std::vector<std::string>> byName;
    for (const auto& [key, value] : tags.items()) {
        const auto colon = key.find(':');
        byName[colon == std::string::npos ? key : key.substr(colon + 1)].push_back(value.dump());
    }
    for (auto& [name, values] : byName) std::sort(values.begin(), values.end());
    return json(byName);
}

std::vector<GeoPoint> coordinatesIn(const json& tags) {
    std::vector<GeoPoint> points;
    for (const auto& [key, value] : tags.items()) {
        if (key.find("GPSCoordinates") == std::string::npos) continue;
        std::istringstream in(value.get<std::string>());
        GeoPoint point;
        in >> point.latitude >> point.longitude;
        points.push_back(point);
    }
    return points;
}

class VideoWriteTest : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        video_ = folder_.path() / ("clip" + GetParam());
        writer_test::makeMedia(video_);
        ASSERT_EQ(
            writer_test::run(
                {"exiftool", "-q", "-overwrite_original", "-Keys:GPSCoordinates=10.5, 20.25, 0",
                 "-UserData:GPSCoordinates=10.5, 20.25", "-Keys:Make=LumoraCam", video_.string()})
                .exitCode,
            0);
        frames_ = writer_test::pixelsOf(video_);
        tagsBefore_ = writer_test::withoutFileTags(videoTagsOf(video_));
    }

    // Every tag but `changed` reads back with its value as before. A remux lays the boxes out
    // anew: where they sit, the muxer's own handler and placeholder boxes and its software stamp
    // (as an image's XMP toolkit) are not compared.
    void expectOnlyChanged(const fs::path& file, std::vector<std::string> changed) {
        changed.insert(changed.end(),
                       {"Offset", "HandlerVendorID", "Wide", "Encoder", "SoftwareVersion"});
        const json after =
            writer_test::without(writer_test::withoutFileTags(videoTagsOf(file)), changed);
        const json before = writer_test::without(tagsBefore_, changed);
        EXPECT_EQ(valuesByName(after), valuesByName(before)) << after.dump(1);
    }

    TempFolder folder_;
    fs::path video_;
    std::string frames_;
    json tagsBefore_;
};

TEST_P(VideoWriteTest, NewLocationReplacesTheOldOneAndKeepsTheStreams) {
    const GeoPoint point{-33.85678441, -70.66926551};
    const auto result = kit::photos::setLocation(video_, point);
    ASSERT_FALSE(errorOf(result)) << describe(result);

    const json tags = videoTagsOf(video_);
    const auto points = coordinatesIn(tags);
    ASSERT_FALSE(points.empty()) << tags.dump(1);
    bool exact = false;
    for (const auto& found : points) {
        // The 3GPP location box holds 16.16 fixed point; every other field holds the text.
        EXPECT_NEAR(found.latitude, point.latitude, 1e-4);
        EXPECT_NEAR(found.longitude, point.longitude, 1e-4);
        exact = exact || (std::fabs(found.latitude - point.latitude) < 1e-7 &&
                          std::fabs(found.longitude - point.longitude) < 1e-7);
    }
    EXPECT_TRUE(exact) << tags.dump(1);
    EXPECT_EQ(tags.value("Keys:Make", ""), "LumoraCam");
    EXPECT_EQ(writer_test::pixelsOf(video_), frames_);
    expectOnlyChanged(video_, {"GPS", "Location"});
    EXPECT_EQ(writer_test::namesIn(folder_.path()),
              std::vector<std::string>{video_.filename().string()});
}

TEST_P(VideoWriteTest, ALocationIsWrittenWithAPointUnderADecimalCommaLocale) {
    const GeoPoint point{48.85837012, 2.29448131};
    {
        CommaDecimalLocale locale;
        ASSERT_TRUE(locale.active());
        const auto result = kit::photos::setLocation(video_, point);
        ASSERT_FALSE(errorOf(result)) << describe(result);
    }
    const json tags = videoTagsOf(video_);
    const auto points = coordinatesIn(tags);
    ASSERT_FALSE(points.empty()) << tags.dump(1);
    for (const auto& found : points) {
        EXPECT_NEAR(found.latitude, point.latitude, 1e-4) << tags.dump(1);
        EXPECT_NEAR(found.longitude, point.longitude, 1e-4) << tags.dump(1);
    }
}

TEST_P(VideoWriteTest, CreationDateIsWrittenInUtc) {
    const auto instant = sys_days{year{2021} / 3 / 4} + minutes(36) + seconds(7);
    const auto result = kit::photos::setCreationDate(video_, instant, minutes(330));
    ASSERT_FALSE(errorOf(result)) << describe(result);

    const json tags = videoTagsOf(video_);
    EXPECT_EQ(tags.value("QuickTime:CreateDate", ""), "2021:03:04 00:36:07");
    // The location stays as it was.
    const auto points = coordinatesIn(tags);
    ASSERT_FALSE(points.empty());
    for (const auto& found : points) EXPECT_NEAR(found.latitude, 10.5, 1e-4);
    EXPECT_EQ(writer_test::pixelsOf(video_), frames_);
    // The date's own fields, and the location re-expressed in the muxer's boxes (its coordinates
    // checked above).
    expectOnlyChanged(video_, {"Date", "CreationTime", "GPS", "Location"});
}

TEST_P(VideoWriteTest, CopyWithoutLocationLeavesTheOriginal) {
    const std::string before = writer_test::bytesOf(video_);

    const auto copied = kit::photos::copyWithoutLocation(video_);
    ASSERT_FALSE(errorOf(copied)) << describe(copied);

    const fs::path copy = std::get<fs::path>(copied);
    EXPECT_EQ(copy.filename(), "clip (no location)" + GetParam());
    EXPECT_EQ(writer_test::bytesOf(video_), before);
    const json tags = videoTagsOf(copy);
    EXPECT_FALSE(writer_test::mentionsLocation(tags)) << tags.dump(1);
    EXPECT_EQ(tags.value("Keys:Make", ""), "LumoraCam");
    EXPECT_EQ(writer_test::pixelsOf(copy), frames_);
    expectOnlyChanged(copy, {"GPS", "Location"});
}

INSTANTIATE_TEST_SUITE_P(Containers, VideoWriteTest, ::testing::Values(".mp4", ".mov"),
                         [](const auto& info) { return info.param.substr(1); });

}  // namespace
