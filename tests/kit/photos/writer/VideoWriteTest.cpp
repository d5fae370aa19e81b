/*
 * Checks `kit::photos::setLocation`, `setCreationDate` and `copyWithoutLocation` on videos made by
 * the test helpers. The clips cover plain MP4 and MOV, rich clips with chapters, cover and
 * timecode, telemetry and timed metadata tracks, dashcam GPS blocks, fragmented layouts and
 * damaged files. Each fixture first records what independent readers see: exiftool tags, decoded
 * frames, stream hashes, ffprobe's streams and chapters, and raw bytes. After the write, the
 * written values must read back, everything else must match, a copy must leave the original
 * untouched, and no stray file may remain in the temporary folder.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <sstream>

#include "Tools.h"
#include "VideoClips.h"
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
    // Values are kept as JSON text and sorted, so the same tag in two groups compares equal
    // whatever order exiftool lists them in.
    std::map<std::string, std::vector<std::string>> byName;
    for (const auto& [key, value] : tags.items()) {
        const auto colon = key.find(':');
        // The group prefix is dropped at the first colon, so "Keys:Make" and "UserData:Make" both
        // land under "Make".
        byName[colon == std::string::npos ? key : key.substr(colon + 1)].push_back(value.dump());
    }
    for (auto& [name, values] : byName) std::sort(values.begin(), values.end());
    return json(byName);
}

std::vector<GeoPoint> coordinatesIn(const json& tags) {
    std::vector<GeoPoint> points;
    for (const auto& [key, value] : tags.items()) {
        // Every group's GPSCoordinates counts, so each stored copy of the location is checked.
        if (key.find("GPSCoordinates") == std::string::npos) continue;
        // The value must be a JSON string, or `get` throws. Its first two numbers are read as
        // latitude and longitude, and anything after them is ignored.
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
        // The parameter is the extension, giving clip.mp4 or clip.mov.
        video_ = folder_.path() / ("clip" + GetParam());
        writer_test::makeMedia(video_);
        // The same position goes into both the Keys and UserData groups, plus a make. Tests can
        // then see whether a write replaces both positions and keeps the unrelated tag.
        ASSERT_EQ(
            writer_test::run(
                {"exiftool", "-q", "-overwrite_original", "-Keys:GPSCoordinates=10.5, 20.25, 0",
                 "-UserData:GPSCoordinates=10.5, 20.25", "-Keys:Make=LumoraCam", video_.string()})
                .exitCode,
            0);
        // Frames and tags are recorded before any write, leaving out file-system tags, which
        // change with every write.
        frames_ = writer_test::pixelsOf(video_);
        tagsBefore_ = writer_test::withoutFileTags(videoTagsOf(video_));
    }

    // Every tag but `changed` reads back with its value as before. The media data moves when the
    // movie box before it grows, so where it sits is not compared.
    void expectOnlyChanged(const fs::path& file, std::vector<std::string> changed) {
        // `changed` is a copy, so adding "Offset" leaves the caller's list alone. Any tag whose
        // name holds one of these parts is dropped from both sides.
        changed.push_back("Offset");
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
    // Every field must agree to 1e-4, and at least one must hold the point to 1e-7.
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
    // Frames decode the same, so the write touched only metadata.
    EXPECT_EQ(writer_test::pixelsOf(video_), frames_);
    expectOnlyChanged(video_, {"GPS", "Location"});
    // Only the clip remains, with no temporary or backup file beside it.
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
    // The instant is in UTC. The 330-minute offset passed with it must not shift the QuickTime
    // date.
    const auto instant = sys_days{year{2021} / 3 / 4} + minutes(36) + seconds(7);
    const auto result = kit::photos::setCreationDate(video_, instant, minutes(330));
    ASSERT_FALSE(errorOf(result)) << describe(result);

    const json tags = videoTagsOf(video_);
    EXPECT_EQ(tags.value("QuickTime:CreateDate", ""), "2021:03:04 00:36:07");
    // The location stays as it was.
    const auto points = coordinatesIn(tags);
    ASSERT_FALSE(points.empty());
    // 10.5 is the latitude SetUp wrote.
    for (const auto& found : points) EXPECT_NEAR(found.latitude, 10.5, 1e-4);
    EXPECT_EQ(writer_test::pixelsOf(video_), frames_);
    // Only the date's own fields.
    expectOnlyChanged(video_, {"Date", "CreationTime"});
}

TEST_P(VideoWriteTest, CopyWithoutLocationLeavesTheOriginal) {
    const std::string before = writer_test::bytesOf(video_);

    const auto copied = kit::photos::copyWithoutLocation(video_);
    ASSERT_FALSE(errorOf(copied)) << describe(copied);

    const fs::path copy = std::get<fs::path>(copied);
    // The copy goes next to the original and keeps its name, with " (no location)" inserted before
    // the extension.
    EXPECT_EQ(copy.filename(), "clip (no location)" + GetParam());
    // The original stays byte for byte as it was.
    EXPECT_EQ(writer_test::bytesOf(video_), before);
    const json tags = videoTagsOf(copy);
    EXPECT_FALSE(writer_test::mentionsLocation(tags)) << tags.dump(1);
    EXPECT_EQ(tags.value("Keys:Make", ""), "LumoraCam");
    EXPECT_EQ(writer_test::pixelsOf(copy), frames_);
    expectOnlyChanged(copy, {"GPS", "Location"});
}

// The name lambda drops the leading dot, so the instances are named mp4 and mov.
INSTANTIATE_TEST_SUITE_P(Containers, VideoWriteTest, ::testing::Values(".mp4", ".mov"),
                         [](const auto& info) { return info.param.substr(1); });

}  // namespace

namespace {

using writer_test::embeddedTagsOf;
using writer_test::streamHashes;
using writer_test::streamsAndChapters;

json formatTagsOf(const fs::path& file) {
    // A file without format tags yields an empty object. Output that is not JSON makes `parse`
    // throw.
    const auto result = writer_test::run(
        {"ffprobe", "-v", "error", "-of", "json", "-show_entries", "format_tags", file.string()});
    return json::parse(result.out).at("format").value("tags", json::object());
}

// Copies `video` without location and checks what every such copy must hold: the original
// byte for byte as it was and no location tag in any track. The copy's bytes, or nothing after
// a failure.
std::optional<std::string> copyWithoutAnyLocationTag(const fs::path& video, fs::path* copyOut) {
    const std::string before = writer_test::bytesOf(video);
    const auto copied = kit::photos::copyWithoutLocation(video);
    // ADD_FAILURE records a failure without leaving the test, so the empty optional lets the
    // caller stop with ASSERT_TRUE.
    if (errorOf(copied)) {
        ADD_FAILURE() << describe(copied);
        return std::nullopt;
    }
    *copyOut = std::get<fs::path>(copied);
    EXPECT_EQ(writer_test::bytesOf(video), before);
    const json tags = embeddedTagsOf(*copyOut);
    EXPECT_FALSE(writer_test::mentionsLocation(tags)) << tags.dump(1);
    return writer_test::bytesOf(*copyOut);
}

// Clips with more than picture and sound keep every stream packet for packet, their chapters
// and their cover, whatever their metadata becomes.
class RichVideoTest : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        video_ = folder_.path() / ("rich" + GetParam());
        writer_test::makeRichClip(video_);
        hashes_ = streamHashes(video_);
        streams_ = streamsAndChapters(video_);
        // At least four streams and both chapters must survive muxing; otherwise the later
        // comparisons would prove nothing.
        ASSERT_GE(streams_.at("streams").size(), 4u) << streams_.dump(1);
        ASSERT_EQ(streams_.at("chapters").size(), 2u) << streams_.dump(1);
    }

    TempFolder folder_;
    fs::path video_;
    std::string hashes_;
    json streams_;
};

TEST_P(RichVideoTest, LocationAndDateAreWrittenAndEveryStreamStays) {
    const GeoPoint point{51.50072919, -0.12462366};
    const auto instant = sys_days{year{2019} / 7 / 8} + hours(9) + minutes(10) + seconds(11);
    const auto located = kit::photos::setLocation(video_, point);
    ASSERT_FALSE(errorOf(located)) << describe(located);
    // 120 minutes east of UTC; the QuickTime date must still read as UTC.
    const auto dated = kit::photos::setCreationDate(video_, instant, minutes(120));
    ASSERT_FALSE(errorOf(dated)) << describe(dated);

    // Every packet of every stream, the stream list and the chapters are as before.
    EXPECT_EQ(streamHashes(video_), hashes_);
    EXPECT_EQ(streamsAndChapters(video_), streams_);
    const json tags = videoTagsOf(video_);
    EXPECT_EQ(tags.value("QuickTime:CreateDate", ""), "2019:07:08 09:10:11") << tags.dump(1);
    const auto points = coordinatesIn(tags);
    ASSERT_FALSE(points.empty()) << tags.dump(1);
    for (const auto& found : points) {
        EXPECT_NEAR(found.latitude, point.latitude, 1e-7);
        EXPECT_NEAR(found.longitude, point.longitude, 1e-7);
    }
    // What the library's own reader (libav) finds.
    const json format = formatTagsOf(video_);
    // ISO 6709 text with eight decimals and a signed longitude zero-padded to three whole digits:
    // -0.12462366 becomes -000.12462366.
    EXPECT_EQ(format.value("com.apple.quicktime.location.ISO6709", ""),
              "+51.50072919-000.12462366/")
        << format.dump(1);
    EXPECT_EQ(format.value("location", ""), "+51.50072919-000.12462366/") << format.dump(1);
    // libav shows creation_time as UTC with microseconds.
    EXPECT_EQ(format.value("creation_time", ""), "2019-07-08T09:10:11.000000Z");
    EXPECT_EQ(writer_test::namesIn(folder_.path()),
              std::vector<std::string>{video_.filename().string()});
}

// XMP as Lightroom or exiftool leave it inside a video: a coordinate, a place name, a title, a
// date.
void addXmp(const fs::path& file) {
    // `-overwrite_original` leaves no backup file behind for the folder checks.
    ASSERT_EQ(writer_test::run({"exiftool", "-q", "-overwrite_original", "-XMP:GPSLatitude=10.5",
                                "-XMP:GPSLongitude=20.25", "-XMP:City=Lyon", "-XMP:Title=Walk",
                                "-XMP:CreateDate=2001:02:03T04:05:06", file.string()})
                  .exitCode,
              0);
    // The XMP box sits before the media when the movie box does, so the media moves with it.
    ASSERT_EQ(videoTagsOf(file).value("XMP-exif:GPSLatitude", 0.0), 10.5);
}

TEST_P(RichVideoTest, XmpInsideFollowsTheLocationAndDate) {
    addXmp(video_);
    // Hashes are taken again after exiftool has rewritten the file.
    hashes_ = streamHashes(video_);
    const GeoPoint point{-12.04637, -77.04279};
    const auto instant = sys_days{year{2019} / 7 / 8} + hours(9) + minutes(10) + seconds(11);
    const auto located = kit::photos::setLocation(video_, point);
    ASSERT_FALSE(errorOf(located)) << describe(located);
    const auto dated = kit::photos::setCreationDate(video_, instant, minutes(120));
    ASSERT_FALSE(errorOf(dated)) << describe(dated);

    const json tags = videoTagsOf(video_);
    EXPECT_NEAR(tags.value("XMP-exif:GPSLatitude", 0.0), point.latitude, 1e-6) << tags.dump(1);
    EXPECT_NEAR(tags.value("XMP-exif:GPSLongitude", 0.0), point.longitude, 1e-6);
    // XMP keeps local time with its offset: the UTC time plus 120 minutes, marked +02:00.
    EXPECT_EQ(tags.value("XMP-xmp:CreateDate", ""), "2019:07:08 11:10:11+02:00");
    // `setLocation` and `setCreationDate` leave the title and city as `addXmp` wrote them.
    EXPECT_EQ(tags.value("XMP-dc:Title", ""), "Walk");
    EXPECT_EQ(tags.value("XMP-photoshop:City", ""), "Lyon");
    EXPECT_EQ(streamHashes(video_), hashes_);
    EXPECT_EQ(streamsAndChapters(video_), streams_);
}

TEST_P(RichVideoTest, ADateAfter2040WidensTheHeadersThatHoldIt) {
    const auto instant = sys_days{year{2061} / 5 / 6} + hours(7) + minutes(8) + seconds(9);
    // Offset 0, so UTC and local time are the same.
    const auto dated = kit::photos::setCreationDate(video_, instant, minutes(0));
    ASSERT_FALSE(errorOf(dated)) << describe(dated);

    const json tags = videoTagsOf(video_);
    EXPECT_EQ(tags.value("QuickTime:CreateDate", ""), "2061:05:06 07:08:09") << tags.dump(1);
    // Version 0 movie headers hold 32-bit times, too small for this instant, so the header must be
    // rewritten as version 1 with 64-bit times.
    EXPECT_EQ(tags.value("QuickTime:MovieHeaderVersion", 0), 1);
    EXPECT_EQ(formatTagsOf(video_).value("creation_time", ""), "2061-05-06T07:08:09.000000Z");
    EXPECT_EQ(streamHashes(video_), hashes_);
    EXPECT_EQ(streamsAndChapters(video_), streams_);
}

TEST_P(RichVideoTest, ACopyWithoutLocationKeepsEveryStream) {
    addXmp(video_);
    hashes_ = streamHashes(video_);
    // A location is written first, so the copy has one in both the XMP and the QuickTime boxes to
    // remove.
    const auto located = kit::photos::setLocation(video_, GeoPoint{-22.95191, -43.21049});
    ASSERT_FALSE(errorOf(located)) << describe(located);
    const std::string before = writer_test::bytesOf(video_);

    const auto copied = kit::photos::copyWithoutLocation(video_);
    ASSERT_FALSE(errorOf(copied)) << describe(copied);

    const fs::path copy = std::get<fs::path>(copied);
    EXPECT_EQ(writer_test::bytesOf(video_), before);
    const json tags = embeddedTagsOf(copy);
    EXPECT_FALSE(writer_test::mentionsLocation(tags)) << tags.dump(1);
    const json xmp = videoTagsOf(copy);
    // A place name counts as location and is removed; the title stays.
    EXPECT_FALSE(xmp.contains("XMP-photoshop:City")) << xmp.dump(1);
    EXPECT_EQ(xmp.value("XMP-dc:Title", ""), "Walk");
    EXPECT_EQ(streamHashes(copy), hashes_);
    EXPECT_EQ(streamsAndChapters(copy), streams_);
}

INSTANTIATE_TEST_SUITE_P(Containers, RichVideoTest, ::testing::Values(".mp4", ".mov"),
                         [](const auto& info) { return info.param.substr(1); });

// The stream hash lines of the picture streams.
std::string pictureHashes(const fs::path& file) {
    std::istringstream lines(streamHashes(file));
    std::string picture;
    for (std::string line; std::getline(lines, line);) {
        // streamhash lines read "INDEX,TYPE,...", and picture streams have type v.
        if (line.find(",v,") != std::string::npos) picture += line + "\n";
    }
    return picture;
}

class TelemetryVideoTest : public ::testing::Test {
protected:
    void SetUp() override {
        video_ = folder_.path() / "ride.mp4";
        writer_test::makeGpsTelemetryClip(video_, point_);
        // The fixture means something only if readers find the position in it.
        const json tags = embeddedTagsOf(video_);
        ASSERT_TRUE(writer_test::mentionsLocation(tags)) << tags.dump(1);
        // The first sample's latitude bytes are in the file, so their absence from a copy shows
        // the samples were dropped.
        ASSERT_NE(
            writer_test::bytesOf(video_).find(writer_test::cammCoordinateBytes(point_.latitude)),
            std::string::npos);
        pictures_ = pictureHashes(video_);
        ASSERT_FALSE(pictures_.empty());
    }

    TempFolder folder_;
    fs::path video_;
    const GeoPoint point_{45.43719081, 12.33458987};
    std::string pictures_;
};

TEST_F(TelemetryVideoTest, ACopyWithoutLocationLeavesOutTheGpsTrackAndItsSamples) {
    fs::path copy;
    const auto copied = copyWithoutAnyLocationTag(video_, &copy);
    ASSERT_TRUE(copied);
    const std::string& bytes = *copied;
    // Neither coordinate's bytes may remain anywhere in the copy.
    EXPECT_EQ(bytes.find(writer_test::cammCoordinateBytes(point_.latitude)), std::string::npos);
    EXPECT_EQ(bytes.find(writer_test::cammCoordinateBytes(point_.longitude)), std::string::npos);
    const json streams = streamsAndChapters(copy).at("streams");
    // Only the picture stream remains; the telemetry track is gone.
    ASSERT_EQ(streams.size(), 1u) << streams.dump(1);
    EXPECT_EQ(streams.at(0).value("codec_type", ""), "video");
    EXPECT_EQ(pictureHashes(copy), pictures_);
}

TEST_F(TelemetryVideoTest, ANewLocationKeepsTheTelemetry) {
    const std::string hashes = streamHashes(video_);
    const auto located = kit::photos::setLocation(video_, GeoPoint{1.5, 2.5});
    ASSERT_FALSE(errorOf(located)) << describe(located);

    // The telemetry packets hash the same as before and still hold the old position.
    EXPECT_EQ(streamHashes(video_), hashes);
    EXPECT_NE(writer_test::bytesOf(video_).find(writer_test::cammCoordinateBytes(point_.latitude)),
              std::string::npos);
}

// Apple timed metadata: a track keyed by location goes from a copy without location, one keyed
// by anything else stays.
struct TimedMetadata {
    // Used as the test instance name.
    const char* name;
    const char* key;
    const char* value;
    // Whether exiftool should report a location from this key.
    bool carriesLocation;
};

// Makes gtest print the case's name instead of the struct's bytes.
void PrintTo(const TimedMetadata& metadata, std::ostream* out) {
    *out << metadata.name;
}

class TimedMetadataTest : public ::testing::TestWithParam<TimedMetadata> {};

TEST_P(TimedMetadataTest, ACopyWithoutLocationKeepsOnlyTracksWithoutPositions) {
    TempFolder folder;
    const fs::path video = folder.path() / "keyed.mov";
    writer_test::makeTimedMetadataClip(video, GetParam().key, GetParam().value);
    const json before = embeddedTagsOf(video);
    // The track must read as a location exactly when the case says it should.
    ASSERT_EQ(writer_test::mentionsLocation(before), GetParam().carriesLocation) << before.dump(1);
    // Readers find the value (a location as coordinates).
    if (!GetParam().carriesLocation) {
        // A value that is not a location must be readable before the copy, so that keeping it in
        // the copy can be checked.
        ASSERT_NE(before.dump().find(GetParam().value), std::string::npos) << before.dump(1);
    }
    const std::string hashes = streamHashes(video);

    const auto copied = kit::photos::copyWithoutLocation(video);
    ASSERT_FALSE(errorOf(copied)) << describe(copied);

    const fs::path copy = std::get<fs::path>(copied);
    const json after = embeddedTagsOf(copy);
    EXPECT_FALSE(writer_test::mentionsLocation(after)) << after.dump(1);
    // Searched in raw bytes: a location sample must be gone entirely, while any other sample must
    // stay.
    const bool valueLeft = writer_test::bytesOf(copy).find(GetParam().value) != std::string::npos;
    EXPECT_EQ(valueLeft, !GetParam().carriesLocation);
    if (GetParam().carriesLocation) {
        // The location track is dropped, the picture stays packet for packet, and it is the only
        // stream left.
        EXPECT_EQ(pictureHashes(copy), pictureHashes(video));
        EXPECT_EQ(streamsAndChapters(copy).at("streams").size(), 1u);
    } else {
        // Nothing is dropped, so every stream hashes as before.
        EXPECT_EQ(streamHashes(copy), hashes);
        EXPECT_NE(after.dump().find(GetParam().value), std::string::npos) << after.dump(1);
    }
}

// The location key is the one libav shows for QuickTime positions. The second key carries a marker
// text that is searched for in raw bytes.
INSTANTIATE_TEST_SUITE_P(
    Keys, TimedMetadataTest,
    ::testing::Values(TimedMetadata{"Location", "com.apple.quicktime.location.ISO6709",
                                    "+48.8584+002.2945+034.000/", true},
                      TimedMetadata{"SceneIlluminance", "com.apple.quicktime.scene-illuminance",
                                    "LumoraLux", false}),
    [](const auto& info) { return std::string(info.param.name); });

class DashcamVideoTest : public ::testing::Test {
protected:
    void SetUp() override {
        video_ = folder_.path() / "drive.mp4";
        // The NMEA sentence encodes these coordinates as 4807.0380 and 01131.0020.
        writer_test::makeDashcamClip(video_, {48.1173, 11.5167});
        const json tags = embeddedTagsOf(video_);
        ASSERT_TRUE(writer_test::mentionsLocation(tags)) << tags.dump(1);
        // `substr(4)` skips the block's size word, leaving its tag.
        ASSERT_EQ(writer_test::dashcamBlockAtListedOffset(video_).substr(4), "freeGPS ");
        pictures_ = pictureHashes(video_);
    }

    TempFolder folder_;
    fs::path video_;
    std::string pictures_;
};

TEST_F(DashcamVideoTest, ACopyWithoutLocationLeavesOutTheGpsBlocks) {
    fs::path copy;
    const auto copied = copyWithoutAnyLocationTag(video_, &copy);
    ASSERT_TRUE(copied);
    const std::string& bytes = *copied;
    // Neither the block's tag nor its NMEA sentence may remain.
    EXPECT_EQ(bytes.find("freeGPS"), std::string::npos);
    EXPECT_EQ(bytes.find("$GPRMC"), std::string::npos);
    EXPECT_EQ(pictureHashes(copy), pictures_);
}

TEST_F(DashcamVideoTest, ANewLocationKeepsTheGpsListPointingAtItsBlocks) {
    // The media data box holding the block lies after the movie box. When the movie box grows, the
    // block moves, and the list's offset must follow it.
    const auto located = kit::photos::setLocation(video_, GeoPoint{1.5, 2.5});
    ASSERT_FALSE(errorOf(located)) << describe(located);

    EXPECT_EQ(writer_test::dashcamBlockAtListedOffset(video_).substr(4), "freeGPS ");
    EXPECT_EQ(pictureHashes(video_), pictures_);
}

// Fragmented clips: the fragments' absolute offsets (ffmpeg's base data offsets, the random
// access index) follow the movie box when it grows, and a segment index stays valid.
class FragmentedVideoTest : public ::testing::TestWithParam<std::string> {};

TEST_P(FragmentedVideoTest, LocationAndDateAreWrittenAndEveryPacketStays) {
    TempFolder folder;
    const fs::path video = folder.path() / "stream.mp4";
    // In these layouts the movie box carries no samples. The media is in fragments after it, and
    // their index offsets are absolute.
    writer_test::makeFragmentedClip(video, GetParam());
    const std::string hashes = streamHashes(video);
    const int indexed = writer_test::fragmentIndexEntries(video);
    // -1 would mean the freshly made index is already broken, which would make the check after the
    // writes meaningless.
    ASSERT_GE(indexed, 0);

    const GeoPoint point{35.65858, 139.74543};
    const auto located = kit::photos::setLocation(video, point);
    ASSERT_FALSE(errorOf(located)) << describe(located);
    const auto dated =
        kit::photos::setCreationDate(video, sys_days{year{2022} / 10 / 11}, minutes(540));
    ASSERT_FALSE(errorOf(dated)) << describe(dated);

    EXPECT_EQ(streamHashes(video), hashes);
    // The index still lists as many fragments, and each entry still points at a moof.
    EXPECT_EQ(writer_test::fragmentIndexEntries(video), indexed);
    const json tags = videoTagsOf(video);
    EXPECT_EQ(tags.value("QuickTime:CreateDate", ""), "2022:10:11 00:00:00") << tags.dump(1);
    const auto points = coordinatesIn(tags);
    ASSERT_FALSE(points.empty()) << tags.dump(1);
    EXPECT_NEAR(points.front().latitude, point.latitude, 1e-4);

    // The copy is made from the already rewritten file and must keep the fragments intact as well.
    const auto copied = kit::photos::copyWithoutLocation(video);
    ASSERT_FALSE(errorOf(copied)) << describe(copied);
    const fs::path copy = std::get<fs::path>(copied);
    EXPECT_FALSE(writer_test::mentionsLocation(embeddedTagsOf(copy)));
    EXPECT_EQ(streamHashes(copy), hashes);
    EXPECT_EQ(writer_test::fragmentIndexEntries(copy), indexed);
}

INSTANTIATE_TEST_SUITE_P(Layouts, FragmentedVideoTest,
                         ::testing::Values("frag_keyframe+empty_moov",
                                           "frag_keyframe+empty_moov+default_base_moof",
                                           "frag_keyframe+empty_moov+global_sidx"),
                         [](const auto& info) {
                             // "frag_keyframe+empty_moov" loses its underscores, then its plus
                             // signs become underscores, giving "fragkeyframe_emptymoov".
                             std::string name = info.param;
                             std::erase(name, '_');
                             std::replace(name.begin(), name.end(), '+', '_');
                             return name;
                         });

// Damaged or unusual files are refused, and neither the original nor a half-written file is
// left changed or behind.
struct BadVideo {
    const char* name;
    // Writes the damaged file at the given path.
    std::function<void(const fs::path&)> make;
    // The error code both operations must report.
    kit::photos::WriteErrorCode code;
};

void PrintTo(const BadVideo& bad, std::ostream* out) {
    *out << bad.name;
}

void damage(const fs::path& file, const std::function<void(std::string&)>& change) {
    // Starts from a valid clip for the path's extension, then rewrites the file whole.
    writer_test::makeMedia(file);
    std::string bytes = writer_test::bytesOf(file);
    change(bytes);
    // The temporary ofstream is flushed and closed at the end of the statement.
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

// Big-endian, like the box fields; `bytes.at` throws if fewer than four bytes remain.
void setU32(std::string& bytes, std::size_t at, std::uint32_t value) {
    for (std::size_t i = 0; i < 4; ++i) bytes.at(at + i) = char((value >> (24 - 8 * i)) & 0xff);
}

std::uint32_t u32At(const std::string& bytes, std::size_t at) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i) value = (value << 8) | std::uint8_t(bytes.at(at + i));
    return value;
}

class BadVideoTest : public ::testing::TestWithParam<BadVideo> {};

TEST_P(BadVideoTest, IsRefusedAndLeftAsItWas) {
    TempFolder folder;
    const fs::path video = folder.path() / "clip.mp4";
    GetParam().make(video);
    const std::string before = writer_test::bytesOf(video);

    const auto located = kit::photos::setLocation(video, GeoPoint{10, 20});
    // Both operations must fail, with the case's code.
    ASSERT_TRUE(errorOf(located));
    EXPECT_EQ(errorOf(located)->code, static_cast<std::int64_t>(GetParam().code))
        << describe(located);
    const auto copied = kit::photos::copyWithoutLocation(video);
    ASSERT_TRUE(errorOf(copied));
    EXPECT_EQ(errorOf(copied)->code, static_cast<std::int64_t>(GetParam().code))
        << describe(copied);

    // The original is unchanged, and no half-written or temporary file is left.
    EXPECT_EQ(writer_test::bytesOf(video), before);
    EXPECT_EQ(writer_test::namesIn(folder.path()), std::vector<std::string>{"clip.mp4"});
}

// Three kinds of damage must report corruptFile; a data reference pointing outside the file
// reports unsupportedFormat.
INSTANTIATE_TEST_SUITE_P(
    Files, BadVideoTest,
    ::testing::Values(BadVideo{"TrackOverrunsTheMovie",
                               [](const fs::path& file) {
                                   damage(file, [](std::string& bytes) {
                                       // `find` gives the type's position, and the size field sits
                                       // 4 bytes before it. Adding 4096 makes the track claim more
                                       // bytes than its parent holds.
                                       const std::size_t track = bytes.find("trak") - 4;
                                       setU32(bytes, track, u32At(bytes, track) + 4096);
                                   });
                               },
                               kit::photos::WriteErrorCode::corruptFile},
                      BadVideo{"CutShort",
                               [](const fs::path& file) {
                                   damage(file, [](std::string& bytes) {
                                       // Cuts off the last 100 bytes, so some box runs past the
                                       // end of the file.
                                       bytes.resize(bytes.size() - 100);
                                   });
                               },
                               kit::photos::WriteErrorCode::corruptFile},
                      BadVideo{"ChunkOutsideTheFile",
                               [](const fs::path& file) {
                                   damage(file, [](std::string& bytes) {
                                       // In stco, +4 is version and flags, +8 the entry count and
                                       // +12 the first chunk offset, which is set far past the
                                       // end.
                                       setU32(bytes, bytes.find("stco") + 12, 0xfffffff0u);
                                   });
                               },
                               kit::photos::WriteErrorCode::corruptFile},
                      BadVideo{"MediaInAnotherFile",
                               [](const fs::path& file) {
                                   // In "url ", +4 is the version byte and +5 to +7 are the flags;
                                   // +7 holds the lowest flag bits.
                                   damage(file, [](std::string& bytes) {
                                       // The data reference's flags no longer say "in this file".
                                       bytes.at(bytes.find("url ") + 7) = 0;
                                   });
                               },
                               kit::photos::WriteErrorCode::unsupportedFormat}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
