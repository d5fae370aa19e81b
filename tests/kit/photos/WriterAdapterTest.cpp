/*
 * Checks that a library opened with no writer of its own puts location and creation-date edits
 * into the image file itself. The fixture makes a folder holding one JPEG, opens and authorizes a
 * library over it, and fetches that folder's album. perform() blocks on the asynchronous
 * performChanges callback for up to 20 seconds. Each test checks the library's view through
 * album.object(0), then the file through exiftool tags, and skips that file check when the tags
 * come back null.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <fstream>
#include <future>
#include <iterator>

#include "ExifTool.h"
#include "LibraryFixture.h"
#include "kit/photos/writer/MetadataWriter.h"

namespace kit::photos::testing {
namespace {

// Reads the whole file in binary mode, so a comparison catches any changed byte; a file that
// cannot be opened reads as an empty string.
std::string readBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Matches "GPS" anywhere in a key, in any group, so one leftover GPS tag of any kind makes the
// result true.
bool hasGpsTag(const nlohmann::json& tags) {
    for (const auto& item : tags.items()) {
        if (item.key().find("GPS") != std::string::npos) return true;
    }
    return false;
}

// Sets the process time zone for one test; a POSIX rule needs no tz database.
class ScopedTimeZone {
public:
    // tzset() makes the C library reread TZ at once, so local-time conversions use the new zone
    // for the rest of the test.
    explicit ScopedTimeZone(const char* tz) {
        if (const char* old = std::getenv("TZ")) previous_ = old;
        ::setenv("TZ", tz, 1);
        ::tzset();
    }
    // Puts back the earlier value, or removes TZ if it had none, then calls tzset() again so later
    // tests see the usual zone.
    ~ScopedTimeZone() {
        if (previous_) {
            ::setenv("TZ", previous_->c_str(), 1);
        } else {
            ::unsetenv("TZ");
        }
        ::tzset();
    }

private:
    // Empty when TZ was unset before the test.
    std::optional<std::string> previous_;
};

// The library with no writer given writes through the metadata writer.
class DefaultWriterTest : public LibraryTest {
protected:
    // The count check guarantees that object(0) is a.jpg in every test; a failed ASSERT here stops
    // the test before its body runs.
    void SetUp() override {
        lib = folder("lib");
        writeJpeg(lib / "a.jpg", {"2020:01:01 10:00:00", "+00:00", std::nullopt});
        library = open(whole({lib}));
        ASSERT_EQ(request(*library), AuthorizationStatus::authorized);
        album = library->fetchAssets(folderAlbum(*library, lib));
        ASSERT_EQ(album.count(), 1u);
    }

    // Returns the completion's error, with nullopt meaning success. The promise is taken by
    // reference because the callback may run on another thread. On a timeout it records a failure
    // and returns nullopt.
    std::optional<LibraryError> perform(std::function<void(ChangeRequests&)> block) {
        std::promise<std::optional<LibraryError>> done;
        library->performChanges(std::move(block), [&](std::optional<LibraryError> error) {
            done.set_value(std::move(error));
        });
        auto result = done.get_future();
        if (result.wait_for(20s) != std::future_status::ready) {
            ADD_FAILURE() << "no completion";
            return std::nullopt;
        }
        return result.get();
    }

    fs::path lib;
    std::unique_ptr<PhotoLibrary> library;
    AssetFetchResult album;
};

TEST_F(DefaultWriterTest, LocationLandsInTheFileAndACopyHasNone) {
    const Asset a = album.object(0);
    ASSERT_FALSE(perform([&](ChangeRequests& requests) {
        requests.changeRequest(a).setLocation(GeoPoint{48.8584, 2.2945});
    }));
    // album is fetched only once, in SetUp, yet object(0) shows the change here.
    ASSERT_TRUE(album.object(0).location);
    EXPECT_NEAR(album.object(0).location->latitude, 48.8584, 1e-6);
    EXPECT_NEAR(album.object(0).location->longitude, 2.2945, 1e-6);

    const auto tags = exifToolTags(lib / "a.jpg");
    if (tags.is_null()) GTEST_SKIP() << "exiftool is missing";
    EXPECT_NEAR(tags.value("Composite:GPSLatitude", 0.0), 48.8584, 1e-6);
    EXPECT_NEAR(tags.value("Composite:GPSLongitude", 0.0), 2.2945, 1e-6);

    std::string copyId;
    ASSERT_FALSE(perform([&](ChangeRequests& requests) {
        // The placeholder's identifier is read inside the change block, then used after completion
        // to fetch the new asset.
        copyId = requests.creationRequestForCopyWithoutLocation(a)
                     .placeholderForCreatedAsset()
                     .localIdentifier;
    }));
    const auto copies = library->fetchAssets(std::vector<std::string>{copyId});
    ASSERT_EQ(copies.count(), 1u);
    const Asset copy = copies.object(0);
    EXPECT_EQ(copy.path, lib / "a (no location).jpg");
    EXPECT_FALSE(copy.location);
    // The copy must carry no GPS tag at all, not just lack latitude and longitude.
    EXPECT_FALSE(hasGpsTag(exifToolTags(copy.path)));
    EXPECT_TRUE(album.object(0).location) << "the original keeps its location";
}

// Another photo tool left a sidecar whose location and date differ from the file's; the
// library reads the sidecar first, so an edit that reached only the file would not show.
TEST_F(DefaultWriterTest, EditsShowForAPhotoWhoseSidecarDisagreedWithIt) {
    // The sidecar gives latitude "10,30.0N", which is 10° 30′ = 10.5, the value asserted below
    // once the rescan has read it. It also gives a rating of 5 that the edit must keep.
    writeBytes(lib / "a.jpg.xmp",
               "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF "
               "xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\"><rdf:Description "
               "rdf:about=\"\" xmlns:exif=\"http://ns.adobe.com/exif/1.0/\" "
               "xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\" xmp:Rating=\"5\" "
               "exif:GPSLatitude=\"10,30.0N\" exif:GPSLongitude=\"20,15.0E\" "
               "exif:DateTimeOriginal=\"2001-02-03T04:05:06Z\"/></rdf:RDF></x:xmpmeta>");
    // Without a rescan the library would not yet have read the sidecar, and the disagreement this
    // test relies on would not be there.
    library->rescan();
    ASSERT_TRUE(album.object(0).location);
    ASSERT_NEAR(album.object(0).location->latitude, 10.5, 1e-6);
    const Asset a = album.object(0);

    ASSERT_FALSE(perform([&](ChangeRequests& requests) {
        requests.changeRequest(a).setLocation(GeoPoint{48.8584, 2.2945});
        // Two changes to the same asset in one block; both must show afterwards.
        requests.changeRequest(a).setCreationDate(utc(2022, 5, 1, 12));
    }));

    ASSERT_TRUE(album.object(0).location);
    EXPECT_NEAR(album.object(0).location->latitude, 48.8584, 1e-6);
    EXPECT_NEAR(album.object(0).location->longitude, 2.2945, 1e-6);
    EXPECT_EQ(album.object(0).creationDate, utc(2022, 5, 1, 12));
    const auto sidecar = exifToolTags(lib / "a.jpg.xmp");
    if (sidecar.is_null()) GTEST_SKIP() << "exiftool is missing";
    EXPECT_EQ(sidecar.value("XMP:Rating", 0), 5) << "the other tool's values stay";
}

TEST_F(DefaultWriterTest, CreationDateUsesTheLocalOffsetInForceAtThatDate) {
    // POSIX rule: CET is one hour east of UTC (POSIX writes the sign inverted), with CEST in force
    // from the last Sunday of March to the last Sunday of October at 03:00.
    ScopedTimeZone berlin("CET-1CEST,M3.5.0,M10.5.0/3");
    struct Case {
        std::chrono::system_clock::time_point date;
        const char* wallTime;
        const char* offset;
    };
    // 12:00 UTC on 1 July falls in summer time, giving 14:00 at +02:00; on 1 December it falls in
    // standard time, giving 13:00 at +01:00. Both are written in a single process, so the writer
    // must take the offset in force at the photo's date, not at the current time.
    const Case cases[] = {
        {utc(2021, 7, 1, 12), "2021:07:01 14:00:00", "+02:00"},
        {utc(2021, 12, 1, 12), "2021:12:01 13:00:00", "+01:00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.wallTime);
        const Asset a = album.object(0);
        ASSERT_FALSE(perform(
            [&](ChangeRequests& requests) { requests.changeRequest(a).setCreationDate(c.date); }));
        EXPECT_EQ(album.object(0).creationDate, c.date);
        const auto tags = exifToolTags(lib / "a.jpg");
        if (tags.is_null()) GTEST_SKIP() << "exiftool is missing";
        EXPECT_EQ(tags.value("EXIF:DateTimeOriginal", ""), c.wallTime);
        EXPECT_EQ(tags.value("EXIF:OffsetTimeOriginal", ""), c.offset);
    }
}

// A GIF is a photo of the library that Lumora cannot write: its edit fails alone, with the
// writer's own error.
TEST_F(DefaultWriterTest, WriterFailuresKeepTheirDomainAndCode) {
    // The length is given explicitly because the literal holds NUL bytes, which would otherwise
    // end the string early.
    writeBytes(lib / "anim.gif", std::string("GIF89a\x01\0\x01\0\x80\0\0", 13));
    library->rescan();
    const auto all = library->fetchAssets(folderAlbum(*library, lib));
    std::optional<Asset> gif;
    // After the rescan the folder holds both a.jpg and the GIF, so the test finds the GIF by name.
    for (std::size_t i = 0; i < all.count(); ++i) {
        if (all.object(i).originalFilename == "anim.gif") gif = all.object(i);
    }
    ASSERT_TRUE(gif);
    EXPECT_EQ(gif->mediaType, MediaType::image);
    const std::string before = readBytes(lib / "anim.gif");
    const auto error = perform([&](ChangeRequests& requests) {
        requests.changeRequest(*gif).setLocation(GeoPoint{1, 1});
    });
    // The failed edit must leave the GIF's bytes untouched.
    EXPECT_EQ(readBytes(lib / "anim.gif"), before);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->domain, kWriteErrorDomain);
    // The error keeps the writer's own domain and code rather than a generic library error.
    EXPECT_EQ(error->code, static_cast<std::int64_t>(WriteErrorCode::unsupportedFormat));
    EXPECT_FALSE(error->localizedDescription.empty());
}

}  // namespace
}  // namespace kit::photos::testing
