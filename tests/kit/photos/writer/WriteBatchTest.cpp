/*
 * Tests queue edits on a WriteBatch over media files in a temporary folder, call commit, and read
 * the tags back with tagsOf to check each edit. Each setLocation, setCreationDate or
 * copyWithoutLocation call returns an index into the vector that commit returns. Each entry holds
 * either the written path or a WriteError, which errorOf turns into a null or non-null pointer.
 * The last test calls findScanStart directly on hand-built JPEG heads, without a batch.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "Tools.h"
#include "kit/photos/writer/WriteBatch.h"
#include "kit/photos/writer/detail/JpegLayout.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono;
using kit::photos::GeoPoint;
using kit::photos::WriteBatch;
using kit::photos::WriteError;
using kit::photos::WriteErrorCode;
using writer_test::tagsOf;
using writer_test::TempFolder;

// The location every batch writes; read-back latitudes are compared to it within 1e-6.
constexpr GeoPoint kPlace{48.858222, 2.2945};

// Yields null when the result holds a path, so a null check doubles as the success check.
const WriteError* errorOf(const kit::photos::WriteResult<fs::path>& result) {
    return std::get_if<WriteError>(&result);
}

// Prefers the composite latitude and falls back to the XMP one; -1.0 when neither exists, which
// can never match kPlace within the tolerance used.
double latitudeOf(const fs::path& file) {
    const auto tags = tagsOf(file);
    return tags.value("Composite:GPSLatitude", tags.value("XMP:GPSLatitude", -1.0));
}

// One batch over files of every kind the writer knows and two it cannot write: each file ends
// as if written alone, a failure stays with its own file, and nothing else is left behind.
TEST(WriteBatchTest, EveryEditOfABatchLandsAndFailuresStayWithTheirFile) {
    TempFolder folder;
    std::vector<std::string> names = {"a.jpg", "b.png", "c.tif", "d.mp4"};
    // The HEIC file is added only where one can be made, so the batch covers four or five writable
    // files.
    if (writer_test::canMakeHeic()) names.push_back("e.heic");
    for (const auto& name : names) {
        writer_test::makeMedia(folder.path() / name);
        writer_test::tagLikeACamera(folder.path() / name);
    }
    // A real file that is not media: it should fail as unsupportedFormat, unlike missing.jpg,
    // which should fail as notFound.
    std::ofstream(folder.path() / "notes.txt") << "not a photo";

    WriteBatch batch;
    std::vector<std::size_t> places;
    for (const auto& name : names)
        places.push_back(batch.setLocation(folder.path() / name, kPlace));
    const auto missing = batch.setLocation(folder.path() / "missing.jpg", kPlace);
    const auto text = batch.setLocation(folder.path() / "notes.txt", kPlace);
    // The two entries that will fail are not counted as pending, so this equals the writable files
    // alone.
    EXPECT_EQ(batch.pending(), names.size());
    const auto results = batch.commit();
    EXPECT_EQ(batch.pending(), 0u);

    // Failing entries still take a slot: with four writable names there are six results.
    ASSERT_EQ(results.size(), names.size() + 2);
    for (std::size_t i = 0; i < names.size(); ++i) {
        SCOPED_TRACE(names[i]);
        const fs::path file = folder.path() / names[i];
        // The streamed message is only built when the assertion fails, so the dereference only
        // happens on a non-null error.
        ASSERT_EQ(errorOf(results[places[i]]), nullptr)
            << errorOf(results[places[i]])->localizedDescription;
        EXPECT_EQ(std::get<fs::path>(results[places[i]]), file);
        // A HEIC too takes the edit inside, with no sidecar beside it.
        EXPECT_NEAR(latitudeOf(file), kPlace.latitude, 1e-6);
        EXPECT_FALSE(fs::exists(kit::photos::sidecarPathFor(file)));
    }
    ASSERT_NE(errorOf(results[missing]), nullptr);
    EXPECT_EQ(errorOf(results[missing])->code, static_cast<std::int64_t>(WriteErrorCode::notFound));
    ASSERT_NE(errorOf(results[text]), nullptr);
    EXPECT_EQ(errorOf(results[text])->code,
              static_cast<std::int64_t>(WriteErrorCode::unsupportedFormat));
    // A name starting with a dot counts as a leftover from writing.
    for (const auto& name : writer_test::namesIn(folder.path())) {
        EXPECT_NE(name[0], '.') << "left behind: " << name;
    }
}

// A later edit of a file the batch already holds, under its own name or another one, builds on
// the earlier edit instead of reading the file as it was; a copy sees the edits before it.
TEST(WriteBatchTest, EditsOfTheSameFileInOneBatchBuildOnEachOther) {
    TempFolder folder;
    const fs::path photo = folder.path() / "photo.jpg";
    writer_test::makeMedia(photo);
    writer_test::tagLikeACamera(photo);
    const fs::path link = folder.path() / "link.jpg";
    // The link and the photo name one file, so edits through either must be merged.
    fs::create_symlink(photo, link);
    // Passed with a zero offset, so the stored DateTimeOriginal should read as this exact local
    // time.
    const auto date = sys_days{2021y / 3 / 4} + 5h + 6min + 7s;

    WriteBatch batch;
    batch.setLocation(photo, GeoPoint{10.25, 20.5});
    batch.setCreationDate(link, date, 0min);
    // Taken after the first location and the date but before the last location, so the copy should
    // carry the date and no location.
    const auto copy = batch.copyWithoutLocation(photo);
    batch.setLocation(link, kPlace);
    const auto results = batch.commit();
    for (const auto& result : results) {
        ASSERT_EQ(errorOf(result), nullptr) << errorOf(result)->localizedDescription;
    }

    // Writing through the link changes its target and leaves the link itself a link.
    EXPECT_TRUE(fs::is_symlink(link));
    const auto tags = tagsOf(photo);
    EXPECT_NEAR(tags.value("Composite:GPSLatitude", -1.0), kPlace.latitude, 1e-6);
    EXPECT_EQ(tags.value("EXIF:DateTimeOriginal", ""), "2021:03:04 05:06:07");
    const fs::path copied = std::get<fs::path>(results[copy]);
    // The copy's name puts " (no location)" before the extension, next to the source.
    EXPECT_EQ(copied, folder.path() / "photo (no location).jpg");
    const auto copyTags = tagsOf(copied);
    EXPECT_FALSE(writer_test::mentionsLocation(copyTags));
    EXPECT_EQ(copyTags.value("EXIF:DateTimeOriginal", ""), "2021:03:04 05:06:07");
}

// Inserts APP15 segments carrying `bytes` each right after the JPEG's SOI marker.
void padHead(const fs::path& jpeg, int segments, std::size_t bytes) {
    std::string data = writer_test::bytesOf(jpeg);
    std::string padding;
    for (int i = 0; i < segments; ++i) {
        // The length field counts its own two bytes: 60000 bytes of data give 60002, which still
        // fits in 16 bits.
        const std::size_t length = bytes + 2;
        padding += "\xFF\xEF";
        // High byte first, then low byte, as JPEG segment lengths are stored.
        padding += static_cast<char>(length >> 8);
        padding += static_cast<char>(length & 0xFF);
        // Each segment gets its own fill letter, so the test can later find every segment intact.
        padding += std::string(bytes, static_cast<char>('a' + i));
    }
    // Offset 2 is just past the two SOI bytes, before any existing segment.
    data.insert(2, padding);
    std::ofstream(jpeg, std::ios::binary | std::ios::trunc) << data;
}

// The metadata before a JPEG's image data is rewritten and the image data copied as it is,
// also when that head is longer than the first read and has segments the writer does not know.
TEST(WriteBatchTest, AJpegWithAHeadLongerThanOneReadIsEditedWhole) {
    TempFolder folder;
    const fs::path photo = folder.path() / "photo.jpg";
    writer_test::makeMedia(photo);
    writer_test::tagLikeACamera(photo);
    // Five segments of 60000 bytes make a head of about 300000 bytes before the image data.
    padHead(photo, 5, 60000);
    // Captured before the edit, so the image data can be compared byte for byte afterwards.
    const std::string pixels = writer_test::pixelsOf(photo);
    const auto tagsBefore = writer_test::withoutFileTags(tagsOf(photo));

    WriteBatch batch;
    batch.setLocation(photo, kPlace);
    const auto results = batch.commit();
    ASSERT_EQ(errorOf(results.at(0)), nullptr) << errorOf(results.at(0))->localizedDescription;

    EXPECT_NEAR(latitudeOf(photo), kPlace.latitude, 1e-6);
    EXPECT_EQ(writer_test::pixelsOf(photo), pixels);
    const std::string after = writer_test::bytesOf(photo);
    for (char fill = 'a'; fill < 'a' + 5; ++fill) {
        EXPECT_NE(after.find(std::string(60000, fill)), std::string::npos) << fill;
    }
    // Tags that may change once the head grows or GPS is added; all other tags must survive
    // unchanged.
    const std::vector<std::string> moved = {"GPS", "Offset", "ByteCount", "XMP:XMPToolkit"};
    EXPECT_EQ(writer_test::without(writer_test::withoutFileTags(tagsOf(photo)), moved),
              writer_test::without(tagsBefore, moved));
}

// The offset is where the SOS marker starts: a two-byte SOI plus the six-byte app0 gives 8, and
// two fill bytes give 10.
TEST(JpegLayoutTest, FindsWhereTheImageDataBegins) {
    using Found = kit::photos::detail::ScanStart::Found;
    struct Case {
        const char* name;
        std::string head;
        Found found;
        std::size_t offset;
    };
    // Length 4 covers the two length bytes and two payload bytes, so the segment is six bytes
    // long; the size is given because the data holds a zero byte.
    const std::string app0("\xFF\xE0\x00\x04\x01\x02", 6);
    const std::string sos("\xFF\xDA\x00\x08", 4);
    const Case cases[] = {
        {"segments then scan", "\xFF\xD8" + app0 + sos, Found::scan, 8},
        {"fill bytes before a marker", "\xFF\xD8" + app0 + "\xFF\xFF" + sos, Found::scan, 10},
        {"a restart marker has no length", "\xFF\xD8\xFF\xD0" + sos, Found::scan, 4},
        {"cut inside a segment", "\xFF\xD8" + app0.substr(0, 5), Found::needMore, 0},
        {"cut inside a length", "\xFF\xD8\xFF\xE0\x00", Found::needMore, 0},
        {"empty", "", Found::needMore, 0},
        {"not a JPEG", "\x89PNG\r\n\x1A\n", Found::notJpeg, 0},
        {"end of image before any scan", "\xFF\xD8\xFF\xD9", Found::notJpeg, 0},
        {"a length below two", std::string("\xFF\xD8\xFF\xE0\x00\x01", 6), Found::notJpeg, 0},
        {"no marker where one must be", "\xFF\xD8" + app0 + "xx", Found::notJpeg, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // needMore and notJpeg both leave the offset at 0.
        const auto start = kit::photos::detail::findScanStart(c.head);
        EXPECT_EQ(start.found, c.found);
        EXPECT_EQ(start.offset, c.offset);
    }
}

}  // namespace
