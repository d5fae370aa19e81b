/*
 * Exercises the media probe. It covers content sniffing, the date, ISO 6709 and XMP coordinate
 * parsers, and whole-file probes of JPEGs, PNGs, XMP sidecars and videos built with the fixture's
 * writers. The JPEG helpers reopen a fixture JPEG in Exiv2 and apply an edit, or splice raw
 * segments, so each case controls the tag types, byte order and segment layout the probe must
 * read. Creation times are compared in milliseconds since the epoch against hand-worked values.
 * Video cases skip without ffmpeg, and one test sets TZ for the whole process so dates without an
 * offset resolve in a known zone.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <fstream>
#include <functional>
#include <iterator>
#include <variant>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include <exiv2/exiv2.hpp>
#pragma GCC diagnostic pop

#include "LibraryFixture.h"
#include "kit/photos/detail/MediaProbe.h"
#include "kit/photos/writer/MetadataWriter.h"
#include "support/CommaDecimalLocale.h"

namespace kit::photos::testing {
namespace {

using detail::parseExifDate;
using detail::parseIso6709;
using detail::parseXmpCoordinate;
using detail::probe;
using detail::sniff;

// Builds a string from byte values, keeping zero bytes and values above 0x7F exactly.
std::string s(std::initializer_list<unsigned char> bytes) {
    return std::string(bytes.begin(), bytes.end());
}

std::string readAll(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    // Reads the whole file in binary mode so JPEG segments can be cut out and reassembled byte for
    // byte.
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::int64_t ms(std::chrono::system_clock::time_point t) {
    // Whole milliseconds since the epoch, the unit in which creationMs is compared.
    return std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count();
}

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
using Edit = std::function<void(Exiv2::Image&)>;

// A small JPEG with the metadata `edit` gives it, written by Exiv2.
void jpegWith(const fs::path& file, const Edit& edit) {
    writeJpeg(file);
    // The file starts as the fixture's plain JPEG. Its metadata is read before the edit so
    // writeMetadata keeps what was already there.
    auto image = Exiv2::ImageFactory::open(file.string());
    image->readMetadata();
    edit(*image);
    image->writeMetadata();
}

void set(Exiv2::ExifData& exif, const char* key, Exiv2::TypeId type, const std::string& text) {
    // Value::create with an explicit type lets a case store a tag under a type other than its
    // usual one. read parses text in that type's syntax, such as "33/1 30/1 0/1" for rationals or
    // "33 30 0" for shorts.
    Exiv2::Value::AutoPtr value = Exiv2::Value::create(type);
    value->read(text);
    exif.add(Exiv2::ExifKey(key), value.get());
}
#pragma GCC diagnostic pop

// The APP1 (EXIF) segment Exiv2 wrote first into `file`, marker included.
std::string firstApp1(const std::string& jpeg) {
    // Scanning starts after the two-byte SOI marker. Each segment's big-endian length counts its
    // own two bytes but not the marker, so a segment spans length + 2 bytes. An empty result means
    // no APP1 was met before the data ran out.
    for (std::size_t pos = 2; pos + 4 <= jpeg.size();) {
        const std::size_t length = std::size_t(static_cast<unsigned char>(jpeg[pos + 2])) << 8 |
                                   static_cast<unsigned char>(jpeg[pos + 3]);
        if (static_cast<unsigned char>(jpeg[pos + 1]) == 0xE1) return jpeg.substr(pos, length + 2);
        pos += length + 2;
    }
    return {};
}

std::string segment(unsigned char marker, const std::string& payload) {
    // The length field includes its own two bytes: the ICC payload below, 11 + 60000 bytes, gives
    // 60013, which fits the 16-bit field.
    const std::size_t length = payload.size() + 2;
    return s({0xFF, marker, static_cast<unsigned char>(length >> 8),
              static_cast<unsigned char>(length & 0xFF)}) +
           payload;
}

TEST(MediaProbe, TellsMediaTypeByContentNotName) {
    struct Case {
        const char* name;
        std::string head;
        MediaType type;
        bool raw;
    };
    // A little-endian TIFF header. The cases below expect the same bytes to count as raw or not
    // depending on the extension.
    const std::string tiff("II*\0\x08\0\0\0", 8);
    // Several names contradict their content, photo.png holding a JPEG and shot.jpg a PNG, so the
    // type must come from the bytes. Text and an empty file are unknown whatever their extension.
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
    // Each head is written as the file's whole content under its case's name, and sniff decides
    // from those bytes alone.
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
    // Offsets are subtracted from the wall time: 12:00 at +02:00 is 10:00 UTC, 1592215200, and
    // 12:00 at -0530 is 17:30 UTC, 1592242200. A zero date, month 13 and text that is no date all
    // give no value.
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
    // An ISO date keeps its fraction to the millisecond: 05:06:07.25 UTC gives 1614834367250.
    EXPECT_EQ(detail::parseIsoDate("2021-03-04T05:06:07.250000Z"), 1614834367250);

    // XMP dates: ISO 8601 with or without seconds, fraction and offset, to the whole second.
    const DateCase xmpDates[] = {
        {"2020-06-15T12:00:00+02:00", "", 1592215200}, {"2020-06-15T12:00+02:00", "", 1592215200},
        {"2020-06-15T12:00:00.750Z", "", 1592222400},  {"2020-06-15T12:00:00", "", 1592236800},
        {"2020:06:15 12:00:00", "", 1592236800},       {"2020-06-15", "", std::nullopt},
        {"2020-02-30T12:00:00Z", "", std::nullopt},
    };
    // A date with no offset is again read as New York time. A date with no time, or 30 February,
    // gives nothing.
    for (const DateCase& c : xmpDates) {
        const auto expected =
            c.epochSeconds ? std::optional<std::int64_t>(*c.epochSeconds * 1000) : std::nullopt;
        EXPECT_EQ(detail::parseXmpDate(c.date), expected) << c.date;
    }

    struct IsoCase {
        const char* text;
        std::optional<GeoPoint> point;
    };
    // The latitude's sign and digits come first, then the longitude, an optional altitude and a
    // closing slash. +91 lies beyond the pole, and text without signs and slash is refused.
    const IsoCase isoCases[] = {
        {"+48.8577+002.2950/", GeoPoint{48.8577, 2.2950}},
        {"-33.8688+151.2093+058.000/", GeoPoint{-33.8688, 151.2093}},
        {"+40.7-074.0/", GeoPoint{40.7, -74.0}},
        {"+91.0+000.0/", std::nullopt},
        {"48.85 2.29", std::nullopt},
        {"", std::nullopt},
    };
    for (const IsoCase& c : isoCases) EXPECT_EQ(parseIso6709(c.text), c.point) << c.text;

    // XMP coordinates are degrees and decimal minutes, or degrees, minutes and seconds, with S or
    // W making them negative. 48,30.0N is 48 + 30/60 = 48.5, and 2,15,36W is -(2 + 0.25 + 0.01) =
    // -2.26.
    EXPECT_DOUBLE_EQ(*parseXmpCoordinate("48,30.0N"), 48.5);
    EXPECT_DOUBLE_EQ(*parseXmpCoordinate("2,15,36W"), -(2 + 15 / 60.0 + 36 / 3600.0));
    EXPECT_DOUBLE_EQ(*parseXmpCoordinate("-12.25"), -12.25);
    EXPECT_FALSE(parseXmpCoordinate("north"));
}

TEST(MediaProbe, CoordinatesAreReadWithAPointUnderADecimalCommaLocale) {
    // The guard switches the process to a locale whose decimal separator is a comma. The parsers
    // must still read a point as the separator.
    CommaDecimalLocale locale;
    ASSERT_TRUE(locale.active());
    EXPECT_EQ(parseIso6709("+48.85837+002.29448/"), (GeoPoint{48.85837, 2.29448}));
    EXPECT_EQ(parseIso6709("-33.8688+151.2093+058.000/"), (GeoPoint{-33.8688, 151.2093}));
    EXPECT_DOUBLE_EQ(*parseXmpCoordinate("48,30.5N"), 48 + 30.5 / 60);
    EXPECT_DOUBLE_EQ(*parseXmpCoordinate("-12.25"), -12.25);

    TempDir dir;
    const fs::path file = dir.path() / "clip.mp4";
    // The container keeps four decimals; its demuxer prints them with snprintf.
    if (!makeVideo(file, "2021-03-04T05:06:07Z", "+48.8584+002.2945/")) {
        GTEST_SKIP() << "ffmpeg is not installed";
    }
    // No sidecar is written here, so the location has to come from the container.
    EXPECT_EQ(probe(file, fs::path(file.string() + ".xmp")).location, (GeoPoint{48.8584, 2.2945}));
}

TEST(MediaProbe, ReadsExifDateOffsetAndGpsOfAJpeg) {
    TempDir dir;
    const fs::path file = dir.path() / "IMG_0001.JPG";
    // A negative point is stored as magnitudes with S and W references and must come back
    // negative.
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
    // 48,30.0N and 2,15.0W are 48.5 and -2.25, distinct from the EXIF point, so the assertions
    // show which source won.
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
    // The PNG has no date anywhere, so only the location is filled.
    EXPECT_FALSE(fromBare.creationMs);
}

TEST(MediaProbe, XmpCoordinatesThatAreNoNumberOfDegreesAreRefused) {
    // The C library's number reader takes these words, and NaN passes every range check.
    for (const char* text : {"nan", "nanN", "-NaNS", "nan,30N", "48,nanE", "48,30,nanW", "inf",
                             "-Infinity", "infE", "1.79e308,1e308N"}) {
        // Each word is refused alone, with a hemisphere letter, or as the degrees, minutes or
        // seconds part. 1.79e308,1e308N is finite in each part, but degrees plus minutes/60
        // exceeds the largest double.
        EXPECT_FALSE(parseXmpCoordinate(text)) << text;
    }

    TempDir dir;
    const fs::path tagged = dir.path() / "tagged.jpg";
    writeJpeg(tagged, {std::nullopt, std::nullopt, GeoPoint{10, 20}});
    // A refused sidecar latitude leaves the JPEG's own EXIF point in place. On the PNG, a refused
    // longitude leaves no location at all rather than half of one.
    writeSidecar(tagged, "nanN", "2,15.0W");
    const fs::path bare = dir.path() / "bare.png";
    writePng(bare);
    writeSidecar(bare, "48,30.0N", "nanE");
    EXPECT_EQ(probe(tagged, fs::path(tagged.string() + ".xmp")).location, (GeoPoint{10, 20}));
    EXPECT_FALSE(probe(bare, fs::path(bare.string() + ".xmp")).location);
}

TEST(MediaProbe, JpegDateAndLocationFollowExifThenXmpWhateverTheEncoding) {
    const std::int64_t taken = ms(utc(2019, 7, 4, 9, 30, 15));  // 18:30:15 at +09:00
    const std::int64_t digitized = ms(utc(2019, 7, 4, 10, 0, 0));
    const GeoPoint sydney{-33.5, 151.25};
    // date and gps build edits. gps always sets the S and E references and skips the longitude
    // when its text is empty.
    auto date = [](const char* key, const char* value) {
        return [=](Exiv2::Image& i) { i.exifData()[key] = std::string(value); };
    };
    auto gps = [](Exiv2::TypeId type, const char* lat, const char* lon) {
        return [=](Exiv2::Image& i) {
            i.exifData()["Exif.GPSInfo.GPSLatitudeRef"] = std::string("S");
            i.exifData()["Exif.GPSInfo.GPSLongitudeRef"] = std::string("E");
            set(i.exifData(), "Exif.GPSInfo.GPSLatitude", type, lat);
            if (*lon) set(i.exifData(), "Exif.GPSInfo.GPSLongitude", type, lon);
        };
    };
    // Applies two or three edits in order; c defaults to an empty function and is then skipped.
    auto both = [](Edit a, Edit b, Edit c = {}) {
        return [=](Exiv2::Image& i) {
            a(i);
            b(i);
            if (c) c(i);
        };
    };
    const Edit original = both(date("Exif.Photo.DateTimeOriginal", "2019:07:04 18:30:15"),
                               date("Exif.Photo.OffsetTimeOriginal", "+09:00"));
    const Edit located = gps(Exiv2::unsignedRational, "33/1 30/1 0/1", "151/1 15/1 0/1");
    // Each case names an edit and the expected creation time and location; nullopt means the probe
    // must report none.
    struct Case {
        const char* name;
        Edit edit;
        std::optional<std::int64_t> creationMs;
        std::optional<GeoPoint> location;
    };
    // digitized is 12:00 at +02:00, that is 10:00 UTC, which the image-date case and the
    // zero-original case also yield. In the zero-original case, an all-zero original date counts
    // as absent. Signed rationals give 33.5 because the S reference negates -33.5. A zero
    // denominator, a lone latitude and 95 degrees give no location. Shorts are read like
    // whole-number rationals.
    const Case cases[] = {
        {"exif", both(original, located), taken, sydney},
        {"big-endian",
         both(original, located, [](Exiv2::Image& i) { i.setByteOrder(Exiv2::bigEndian); }), taken,
         sydney},
        {"digitized",
         both(date("Exif.Photo.DateTimeDigitized", "2019:07:04 12:00:00"),
              date("Exif.Photo.OffsetTimeDigitized", "+02:00")),
         digitized, std::nullopt},
        {"image date with plain offset",
         both(date("Exif.Image.DateTime", "2019:07:04 12:00:00"),
              date("Exif.Photo.OffsetTime", "+02:00")),
         digitized, std::nullopt},
        {"unset original falls to digitized",
         both(date("Exif.Photo.DateTimeOriginal", "0000:00:00 00:00:00"),
              date("Exif.Photo.DateTimeDigitized", "2019:07:04 10:00:00"),
              date("Exif.Photo.OffsetTimeDigitized", "Z")),
         digitized, std::nullopt},
        {"date of the wrong type",
         [](Exiv2::Image& i) {
             set(i.exifData(), "Exif.Photo.DateTimeOriginal", Exiv2::undefined,
                 "50 48 49 57 58 48 55 58 48 52 32 49 56 58 51 48 58 49 53 0");
         },
         std::nullopt, std::nullopt},
        {"signed rationals", gps(Exiv2::signedRational, "-33/1 -30/1 0/1", "151/1 15/1 0/1"),
         std::nullopt, GeoPoint{33.5, 151.25}},
        {"zero denominator", gps(Exiv2::unsignedRational, "33/0 30/1 0/1", "151/1 15/1 0/1"),
         std::nullopt, std::nullopt},
        {"latitude alone", gps(Exiv2::unsignedRational, "33/1 30/1 0/1", ""), std::nullopt,
         std::nullopt},
        {"off the globe", gps(Exiv2::unsignedRational, "95/1 0/1 0/1", "151/1 15/1 0/1"),
         std::nullopt, std::nullopt},
        {"degrees as shorts", gps(Exiv2::unsignedShort, "33 30 0", "151 15 0"), std::nullopt,
         GeoPoint{-33.5, 151.25}},
        {"xmp fills what exif lacks",
         both(original,
              [](Exiv2::Image& i) {
                  // The XMP coordinates apply here only because this case has no EXIF GPS tags.
                  i.xmpData()["Xmp.exif.GPSLatitude"] = std::string("48,30.0N");
                  i.xmpData()["Xmp.exif.GPSLongitude"] = std::string("2,15.0W");
              }),
         taken, GeoPoint{48.5, -2.25}},
        {"xmp date",
         [](Exiv2::Image& i) {
             // An XMP original date with its own offset gives the same instant as the EXIF date
             // and offset pair.
             i.xmpData()["Xmp.exif.DateTimeOriginal"] = std::string("2019-07-04T18:30:15+09:00");
         },
         taken, std::nullopt},
        {"exif wins over xmp",
         both(original, located,
              [](Exiv2::Image& i) {
                  // These XMP values differ from the EXIF ones, so expecting taken and sydney
                  // shows EXIF taking precedence.
                  i.xmpData()["Xmp.exif.GPSLatitude"] = std::string("48,30.0N");
                  i.xmpData()["Xmp.exif.GPSLongitude"] = std::string("2,15.0W");
                  i.xmpData()["Xmp.xmp.CreateDate"] = std::string("2001-01-01T00:00:00Z");
              }),
         taken, sydney},
        {"xmp without the fields",
         [](Exiv2::Image& i) { i.xmpData()["Xmp.dc.format"] = std::string("image/jpeg"); },
         std::nullopt, std::nullopt},
    };
    TempDir dir;
    for (const Case& c : cases) {
        const fs::path file = dir.path() / (std::string(c.name) + ".jpg");
        // Each case gets its own file, named after the case, so a failure message points at it.
        jpegWith(file, c.edit);
        const auto r = probe(file, fs::path(file.string() + ".xmp"));
        EXPECT_EQ(r.kind.type, MediaType::image) << c.name;
        EXPECT_EQ(r.creationMs, c.creationMs) << c.name;
        // ASSERT ends the test on a presence mismatch, so the dereference below never reads an
        // empty optional.
        ASSERT_EQ(r.location.has_value(), c.location.has_value()) << c.name;
        if (c.location) {
            // 1e-9 leaves room for the division of minutes by 60.
            EXPECT_NEAR(r.location->latitude, c.location->latitude, 1e-9) << c.name;
            EXPECT_NEAR(r.location->longitude, c.location->longitude, 1e-9) << c.name;
        }
    }
}

TEST(MediaProbe, JpegMetadataBehindLargeSegmentsAndOnlyTheFirstExifCounts) {
    TempDir dir;
    const fs::path first = dir.path() / "first.jpg";
    writeJpeg(first, {"2019:07:04 18:30:15", "+09:00", GeoPoint{10, 20}});
    const fs::path second = dir.path() / "second.jpg";
    writeJpeg(second, {"2001:01:01 00:00:00", "Z", GeoPoint{-40, -50}});
    // The first file is split into its EXIF segment and everything else.
    const std::string jpeg = readAll(first);
    // Two of these APP2 segments, each with a length field of 60013, place the EXIF more than 120
    // kB into the file.
    const std::string icc = segment(0xE2, "ICC_PROFILE" + std::string(60000, '\x11'));
    const std::string exif = firstApp1(jpeg);
    const std::string rest =
        jpeg.substr(0, jpeg.find(exif)) + jpeg.substr(jpeg.find(exif) + exif.size());
    // SOI, two 60 kB segments, the first file's EXIF, then a second EXIF that readers ignore.
    const fs::path file = dir.path() / "layered.jpg";
    writeBytes(file,
               rest.substr(0, 2) + icc + icc + exif + firstApp1(readAll(second)) + rest.substr(2));

    const auto r = probe(file, fs::path(file.string() + ".xmp"));
    // Only the first APP1 counts: 18:30:15 at +09:00 and {10, 20}, not the second file's 2001 date
    // or {-40, -50}.
    EXPECT_EQ(r.creationMs, ms(utc(2019, 7, 4, 9, 30, 15)));
    EXPECT_EQ(r.location, (GeoPoint{10, 20}));
}

TEST(MediaProbe, ReadsCreationTimeAndLocationOfAVideo) {
    TempDir dir;
    for (const char* name : {"clip.mp4", "clip.mov"}) {
        const fs::path file = dir.path() / name;
        // Both containers carry the same metadata. Without ffmpeg the whole test skips at the
        // first name.
        if (!makeVideo(file, "2021-03-04T05:06:07Z", "+48.8577+002.2950/")) {
            GTEST_SKIP() << "ffmpeg is not installed";
        }
        const auto r = probe(file, fs::path(file.string() + ".xmp"));
        EXPECT_EQ(r.kind.type, MediaType::video) << name;
        // 05:06:07 UTC on 4 March 2021, in milliseconds.
        EXPECT_EQ(r.creationMs, 1614834367000) << name;
        EXPECT_EQ(r.location, (GeoPoint{48.8577, 2.2950})) << name;
    }
}

TEST(MediaProbe, AVideoLocationReadsBackAsPreciselyAsItWasWritten) {
    TempDir dir;
    for (const char* name : {"clip.mp4", "clip.mov"}) {
        const fs::path file = dir.path() / name;
        // The clip starts with a different location, so the read-back must reflect what
        // setLocation wrote.
        if (!makeVideo(file, "2021-03-04T05:06:07Z", "+35.6895+139.6917/")) {
            GTEST_SKIP() << "ffmpeg is not installed";
        }
        // Beside the exact text the writer also fills the boxes that keep four decimals.
        const GeoPoint written{48.85837012, 2.29448131};
        // setLocation reports success through the Written alternative of its result.
        ASSERT_TRUE(std::holds_alternative<Written>(setLocation(file, written))) << name;
        const auto location = probe(file, fs::path(file.string() + ".xmp")).location;
        ASSERT_TRUE(location) << name;
        // Four decimals could miss by up to 5e-5, so a tolerance of 1e-8 passes only when the
        // probe reads the exact text.
        EXPECT_NEAR(location->latitude, written.latitude, 1e-8) << name;
        EXPECT_NEAR(location->longitude, written.longitude, 1e-8) << name;
    }
}

}  // namespace
}  // namespace kit::photos::testing
