/*
 * Checks how a granted library turns folders of files into smart albums and per-folder albums, and
 * how fetches sort, limit and filter by identifier or creation date. Files are written with the
 * fixture's writers or as bare byte heads, the library is opened and authorized, then fetch
 * results are compared by filename. The last test shows that results read their records when
 * accessed, so later edits and removals show through after a rescan.
 */
#include <gtest/gtest.h>

#include <atomic>

#include "LibraryFixture.h"

namespace kit::photos::testing {
namespace {

// Short byte heads written as whole file contents; the test below expects the DNG to count as RAW,
// the mp4 as a video, and the mp3 to make no asset.
const std::string kMp4Head(
    "\0\0\0\x20"
    "ftypisom\0\0\x02\0",
    16);
const std::string kTiffHead("II*\0\x08\0\0\0", 8);
const std::string kMp3Head("ID3\x03\0\0\0\0", 8);

class FetchTest : public LibraryTest {};

TEST_F(FetchTest, SmartAlbumsAndOneAlbumPerFolder) {
    const fs::path lib = folder("lib");
    writeJpeg(lib / "Camera" / "IMG_1.jpg");
    writeBytes(lib / "Camera" / "IMG_2.DNG", kTiffHead);
    writeBytes(lib / "Camera" / "clip.mp4", kMp4Head);
    writeBytes(lib / "Music" / "song.mp3", kMp3Head);
    writePng(lib / "Screenshot 2024-01-01 at 10.00.png");
    writePng(lib / "Screenshots" / "capture.png");
    writeJpeg(lib / "Screenshots" / "photo-of-screen.jpg");

    // Clock the library reads through openAt; advancing it later moves every asset out of Recently
    // Added.
    std::atomic<std::int64_t> nowSeconds{1'700'000'000};
    auto library = openAt(whole({lib}), nowSeconds);
    ASSERT_EQ(request(*library), AuthorizationStatus::authorized);

    const auto smart =
        library->fetchAssetCollections(CollectionType::smartAlbum, CollectionSubtype::any);
    std::vector<std::pair<CollectionSubtype, std::string>> listed;
    for (const AssetCollection& c : smart.objects()) {
        EXPECT_EQ(c.type, CollectionType::smartAlbum);
        listed.emplace_back(c.subtype, c.localizedTitle.value_or("-"));
    }
    // Smart albums are listed in this order with these titles.
    EXPECT_EQ(listed, (std::vector<std::pair<CollectionSubtype, std::string>>{
                          {CollectionSubtype::smartAlbumUserLibrary, "Recents"},
                          {CollectionSubtype::smartAlbumRecentlyAdded, "Recently Added"},
                          {CollectionSubtype::smartAlbumVideos, "Videos"},
                          {CollectionSubtype::smartAlbumScreenshots, "Screenshots"},
                          {CollectionSubtype::smartAlbumRAW, "RAW"},
                      }));

    struct Case {
        CollectionSubtype subtype;
        std::vector<std::string> names;  // oldest first: all share no date, so by name
    };
    // Screenshots go by name or folder: the PNG named like a screenshot and the PNG in Screenshots
    // count, but the JPEG in that folder does not.
    const Case cases[] = {
        {CollectionSubtype::smartAlbumUserLibrary,
         {"IMG_1.jpg", "IMG_2.DNG", "Screenshot 2024-01-01 at 10.00.png", "capture.png", "clip.mp4",
          "photo-of-screen.jpg"}},
        {CollectionSubtype::smartAlbumRAW, {"IMG_2.DNG"}},
        {CollectionSubtype::smartAlbumVideos, {"clip.mp4"}},
        {CollectionSubtype::smartAlbumScreenshots,
         {"Screenshot 2024-01-01 at 10.00.png", "capture.png"}},
    };
    for (const Case& c : cases) {
        auto names = filenames(library->fetchAssets(smartAlbum(*library, c.subtype)));
        // Sorted so the comparison ignores fetch order.
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, c.names) << static_cast<int>(c.subtype);
    }

    const auto albums =
        library->fetchAssetCollections(CollectionType::album, CollectionSubtype::albumRegular);
    std::vector<std::string> titles;
    for (const AssetCollection& c : albums.objects()) {
        EXPECT_EQ(c.subtype, CollectionSubtype::albumRegular);
        titles.push_back(c.localizedTitle.value_or("-"));
    }
    // A folder of music is no album.
    EXPECT_EQ(titles, (std::vector<std::string>{"lib", "Camera", "Screenshots"}));
    // Asking the smart album type for the regular album subtype matches nothing, so type and
    // subtype must agree.
    EXPECT_EQ(
        library->fetchAssetCollections(CollectionType::smartAlbum, CollectionSubtype::albumRegular)
            .count(),
        0u);

    const AssetCollection recent = smartAlbum(*library, CollectionSubtype::smartAlbumRecentlyAdded);
    EXPECT_EQ(library->fetchAssets(recent).count(), 6u);
    // Thirty-one days on, all six assets fall outside Recently Added.
    nowSeconds += 31 * 24 * 3600;
    EXPECT_EQ(library->fetchAssets(recent).count(), 0u);
}

TEST_F(FetchTest, SortsLimitsAndFetchesByIdentifiersAndDateRange) {
    const fs::path lib = folder("lib");
    writeJpeg(lib / "noon.jpg", {"2022:05:01 12:00:00", "Z", std::nullopt});
    writeJpeg(lib / "midnight.jpg", {"2022:05:02 00:00:00", "Z", std::nullopt});
    writeJpeg(lib / "morning.jpg", {"2022:05:01 08:00:00", "Z", std::nullopt});
    writeJpeg(lib / "last-second.jpg", {"2022:05:01 23:59:59", "Z", std::nullopt});
    auto library = open(whole({lib}));
    ASSERT_EQ(request(*library), AuthorizationStatus::authorized);
    const AssetCollection album = folderAlbum(*library, lib);

    // Default order is oldest first by EXIF creation time, so midnight of May 2nd comes last.
    EXPECT_EQ(
        filenames(library->fetchAssets(album)),
        (std::vector<std::string>{"morning.jpg", "noon.jpg", "last-second.jpg", "midnight.jpg"}));
    // newestFirst(1) sorts descending and keeps a single asset.
    const auto newest = library->fetchAssets(album, FetchOptions::newestFirst(1));
    ASSERT_EQ(newest.count(), 1u);
    EXPECT_EQ(newest.firstObject()->originalFilename, "midnight.jpg");

    // [May 1st, May 2nd): midnight of the 2nd is the first instant outside.
    const auto day = library->fetchAssets(CreationDateRange{utc(2022, 5, 1), utc(2022, 5, 2)},
                                          FetchOptions::newestFirst());
    EXPECT_EQ(filenames(day),
              (std::vector<std::string>{"last-second.jpg", "noon.jpg", "morning.jpg"}));
    // From 08:00 to 12:00 only morning is found: the start is included and the end, noon, is not.
    EXPECT_EQ(
        library->fetchAssets(CreationDateRange{utc(2022, 5, 1, 8), utc(2022, 5, 1, 12)}).count(),
        1u);

    const auto all = library->fetchAssets(album);
    const std::string morning = all.object(0).localIdentifier;
    const std::string midnight = all.object(3).localIdentifier;
    // The unknown identifier is skipped rather than failing the fetch, and the rest come back
    // midnight first, as listed.
    EXPECT_EQ(filenames(library->fetchAssets({midnight, "NOPE/L0/001", morning})),
              (std::vector<std::string>{"midnight.jpg", "morning.jpg"}));
    EXPECT_EQ(filenames(library->fetchAssets({morning, midnight}, FetchOptions::newestFirst())),
              (std::vector<std::string>{"midnight.jpg", "morning.jpg"}));
    // Reading past the last of four throws out_of_range instead of returning an empty asset.
    EXPECT_THROW(all.object(4), std::out_of_range);
}

TEST_F(FetchTest, ResultsBuildAssetsWhenReadAndResourcesFollowTheFile) {
    const fs::path lib = folder("lib");
    writeJpeg(lib / "a.jpg", {"2010:01:01 00:00:00", "Z", std::nullopt});
    writeJpeg(lib / "b.jpg", {"2011:01:01 00:00:00", "Z", std::nullopt});
    auto library = open(whole({lib}));
    ASSERT_EQ(request(*library), AuthorizationStatus::authorized);
    const auto result = library->fetchAssets(folderAlbum(*library, lib));
    ASSERT_EQ(result.count(), 2u);

    // The record is read at access time, so an edit made after the fetch shows.
    writeJpeg(lib / "a.jpg", {"2012:06:06 00:00:00", "Z", GeoPoint{1, 2}});
    library->rescan();
    const Asset a = result.object(0);
    EXPECT_EQ(a.creationDate, utc(2012, 6, 6));
    EXPECT_EQ(a.location, (GeoPoint{1, 2}));

    const auto resources = library->assetResources(a);
    ASSERT_EQ(resources.size(), 1u);
    EXPECT_EQ(resources.front().originalFilename, "a.jpg");
    EXPECT_EQ(resources.front().path, lib / "a.jpg");

    fs::remove(lib / "b.jpg");
    const Asset b = result.object(1);
    // Right after the file is deleted and before any rescan, the resource list is already empty,
    // so it follows the file on disk.
    EXPECT_TRUE(library->assetResources(b).empty());  // before any rescan
    library->rescan();
    const Asset gone = result.object(1);
    EXPECT_EQ(gone.localIdentifier, b.localIdentifier);
    // After the rescan the slot stays in the result under the same identifier but with no
    // filename, and the count stays at two.
    EXPECT_EQ(gone.originalFilename, "");
    EXPECT_EQ(result.count(), 2u);
}

}  // namespace
}  // namespace kit::photos::testing
