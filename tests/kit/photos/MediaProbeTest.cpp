#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "LibraryFixture.h"
#include "kit/photos/detail/MediaProbe.h"

namespace kit::photos::testing {
namespace {

using detail::parseExifDate;
using detail::parseIso6709;
using detail::parseXmpCoordinate;
using detail::probe;
using detail::sniff;

std::string s(std::initializer_list<unsigned char> bytes) {
    return std::string(bytes.begin(), bytes.end());
}

TEST(MediaProbe, TellsMediaTypeByContentNotName) {
    struct Case {
        const char* name;
        std::string head;
        MediaType type;
        bool raw;
    };
    const std::string tiff("II*\0\x08\0\0\0", 8);
    const Case cases[] = {
        {"photo.png", s({0xFF, 0xD8, 0xFF, 0xE1, 0, 0}), MediaType::image, false},  // JPEG
        {"shot.jpg", "\x89PNG\r\n\x1a\n....", MediaType::image, false},
        {"scan.tif", tiff, MediaType::image, false},
        {"IMG_1.CR2", tiff, MediaType::image, true},
        {"d.nef", std::string("MM\0*\0\0\0\x08", 8), MediaType::image, true},
        {"a.dng", tiff, MediaType::image, true},
        {"p.webp", std::string("RIFF\x10\0\0\0WEBPVP8 ", 16), MediaType::image, false},
        {"p.heic",
         std::string("\0\0\0\x18"
                     "ftypheic\0\0\0\0",
                     16),
         MediaType::image, false},
        {"clip.mp4",
         std::string("\0\0\0\x20"
                     "ftypisom\0\0\x02\0",
                     16),
         MediaType::video, false},
        {"clip.mov",
         std::string("\0\0\0\x14"
                     "ftypqt  \0\0\0\0",
                     16),
         MediaType::video, false},
        {"song.m4a",
         std::string("\0\0\0\x20"
                     "ftypM4A \0\0\0\0",
                     16),
         MediaType::audio, false},
        {"song.mp3", "ID3\x03\0\0\0\0", MediaType::audio, false},
        {"frame.mp3", s({0xFF, 0xFB, 0x90, 0x64}), MediaType::audio, false},
        {"take.wav", std::string("RIFF\x10\0\0\0WAVEfmt ", 16), MediaType::audio, false},
        {"take.flac", "fLaC\0\0\0\x22", MediaType::audio, false},
        {"notes.jpg", "hello, world", MediaType::unknown, false},
        {"empty.jpg", "", MediaType::unknown, false},
    };
    TempDir dir;
    for (const Case& c : cases) {
        const fs::path file = dir.path() / c.name;
        writeBytes(file, c.head);
        const detail::Sniffed sniffed = sniff(file);
        EXPECT_EQ(sniffed.type, c.type) << c.name;
        EXPECT_EQ(sniffed.raw, c.raw) << c.name;
    }
}

TEST(MediaProbe, ParsesDatesCoordinatesAndIso6709) {
    ::setenv("TZ", "America/New_York", 1);
    ::tzset();
    struct DateCase {
        const char* date;
        const char* offset;
        std::optional<std::int64_t> epochSeconds;
    };
    const DateCase dates[] = {
        {"2020:06:15 12:00:00", "+02:00", 1592215200},
        {"2020:06:15 12:00:00", "-0530", 1592242200},
        {"2020:06:15 12:00:00", "Z", 1592222400},
        {"2020-06-15T12:00:00", "+00:00", 1592222400},
        // No offset: the device's zone (New York is at -4 in June, -5 in January).
        {"2020:06:15 12:00:00", "", 1592236800},
        {"2020:01:15 12:00:00", "", 1579107600},
        {"0000:00:00 00:00:00", "", std::nullopt},
        {"2020:13:01 00:00:00", "", std::nullopt},
        {"garbage", "", std::nullopt},
    };
    for (const DateCase& c : dates) {
        const auto ms = parseExifDate(c.date, c.offset);
        const auto expected =
            c.epochSeconds ? std::optional<std::int64_t>(*c.epochSeconds * 1000) : std::nullopt;
        EXPECT_EQ(ms, expected) << c.date << " " << c.offset;
    }
    EXPECT_EQ(detail::parseIsoDate("2021-03-04T05:06:07.250000Z"), 1614834367250);

    struct IsoCase {
        const char* text;
        std::optional<GeoPoint> point;
    };
    const IsoCase isoCases[] = {
        {"+48.8577+002.2950/", GeoPoint{48.8577, 2.2950}},
        {"-33.8688+151.2093+058.000/", GeoPoint{-33.8688, 151.2093}},
        {"+40.7-074.0/", GeoPoint{40.7, -74.0}},
        {"+91.0+000.0/", std::nullopt},
        {"48.85 2.29", std::nullopt},
        {"", std::nullopt},
    };
    for (const IsoCase& c : isoCases) EXPECT_EQ(parseIso6709(c.text), c.point) << c.text;

    EXPECT_DOUBLE_EQ(*parseXmpCoordinate("48,30.0N"), 48.5);
    EXPECT_DOUBLE_EQ(*parseXmpCoordinate("2,15,36W"), -(2 + 15 / 60.0 + 36 / 3600.0));
    EXPECT_DOUBLE_EQ(*parseXmpCoordinate("-12.25"), -12.25);
    EXPECT_FALSE(parseXmpCoordinate("north"));
}

TEST(MediaProbe, ReadsExifDateOffsetAndGpsOfAJpeg) {
    TempDir dir;
    const fs::path file = dir.path() / "IMG_0001.JPG";
    writeJpeg(file, {"2019:07:04 18:30:15", "+09:00", GeoPoint{-33.8568, -151.2153}});

    const detail::ProbeResult r = probe(file, fs::path(file.string() + ".xmp"));
    EXPECT_EQ(r.kind.type, MediaType::image);
    EXPECT_EQ(r.creationMs, 1562232615000);  // 09:30:15 UTC
    ASSERT_TRUE(r.location);
    EXPECT_NEAR(r.location->latitude, -33.8568, 1e-6);
    EXPECT_NEAR(r.location->longitude, -151.2153, 1e-6);
}

TEST(MediaProbe, SidecarLocationWinsOverTheFileAndServesFilesWithout) {
    TempDir dir;
    const fs::path tagged = dir.path() / "tagged.jpg";
    writeJpeg(tagged, {std::nullopt, std::nullopt, GeoPoint{10, 20}});
    writeSidecar(tagged, "48,30.0N", "2,15.0W");
    const fs::path bare = dir.path() / "bare.png";
    writePng(bare);
    writeSidecar(bare, "-12.5", "130.25");

    const auto fromTagged = probe(tagged, fs::path(tagged.string() + ".xmp"));
    ASSERT_TRUE(fromTagged.location);
    EXPECT_NEAR(fromTagged.location->latitude, 48.5, 1e-9);
    EXPECT_NEAR(fromTagged.location->longitude, -2.25, 1e-9);

    const auto fromBare = probe(bare, fs::path(bare.string() + ".xmp"));
    EXPECT_EQ(fromBare.location, (GeoPoint{-12.5, 130.25}));
    EXPECT_FALSE(fromBare.creationMs);
}

TEST(MediaProbe, ReadsCreationTimeAndLocationOfAVideo) {
    TempDir dir;
    for (const char* name : {"clip.mp4", "clip.mov"}) {
        const fs::path file = dir.path() / name;
        if (!makeVideo(file, "2021-03-04T05:06:07Z", "+48.8577+002.2950/")) {
            GTEST_SKIP() << "ffmpeg is not installed";
        }
        const auto r = probe(file, fs::path(file.string() + ".xmp"));
        EXPECT_EQ(r.kind.type, MediaType::video) << name;
        EXPECT_EQ(r.creationMs, 1614834367000) << name;
        EXPECT_EQ(r.location, (GeoPoint{48.8577, 2.2950})) << name;
    }
}

}  // namespace
}  // namespace kit::photos::testing
