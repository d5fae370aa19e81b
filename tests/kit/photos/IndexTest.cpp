/*
 * Tests how PhotoLibrary builds and keeps its index of asset files. Each test writes a folder tree
 * with the fixture's helpers, opens a library over it, requests authorization and reads the assets
 * back by file name. The ScanSummary counts from each rescan, together with identifiers compared
 * before and after, show that unchanged files are not read again. They also show that edits,
 * renames and moves keep an asset's identity. A watched library is checked through a
 * RecordingObserver instead of a rescan.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <map>

#include "LibraryFixture.h"

namespace kit::photos::testing {
namespace {

// Wide enough to hold every creation date the tests write or set.
const CreationDateRange kAllTime{utc(1970, 1, 1), utc(2100, 1, 1)};

// Keyed by original file name, so a later asset whose name was already seen replaces the earlier
// one. The tests that call this keep file names unique.
std::map<std::string, Asset> byName(PhotoLibrary& library) {
    std::map<std::string, Asset> assets;
    library.fetchAssets(kAllTime).enumerate([&](const Asset& a, std::size_t) {
        assets[a.originalFilename] = a;
        return true;
    });
    return assets;
}

class IndexTest : public LibraryTest {};

TEST_F(IndexTest, IndexesEveryVisibleFileWithWhatItsContentSays) {
    const fs::path lib = folder("lib");
    // The +02:00 offset turns 18:30:15 local time into 16:30:15 UTC, as checked below; the
    // GeoPoint is the embedded location.
    writeJpeg(lib / "beach.jpg", {"2019:07:04 18:30:15", "+02:00", GeoPoint{43.5, 7.25}});
    writePng(lib / "nested" / "deeper" / "diagram.png");
    setMtime(lib / "nested" / "deeper" / "diagram.png", 1500000000);
    // Files of other kinds, then a hidden file and a file inside a hidden folder, none of which
    // should become an asset.
    writeBytes(lib / "notes.txt", "plain text");
    writeBytes(lib / "Documents" / "manual.pdf", "%PDF-1.7\n");
    writeBytes(lib / "Music" / "song.mp3", std::string("ID3\x03\0\0\0\0", 8));
    writeBytes(lib / "Music" / "take.wav", std::string("RIFF\x10\0\0\0WAVEfmt ", 16));
    writeBytes(lib / "anim.gif", "GIF89a\x01\0\x01\0");
    writeBytes(lib / "Movies" / "old.avi", std::string("RIFF\x10\0\0\0AVI LIST", 16));
    writeBytes(lib / "Movies" / "clip.webm", "\x1A\x45\xDF\xA3\x9F\x42\x86\x81");
    writeBytes(lib / ".hidden.jpg", "\xFF\xD8\xFF");
    writeBytes(lib / ".cache" / "inside.png", "\x89PNG\r\n\x1a\n");
    writeSidecar(lib / "beach.jpg", "43,30.0N", "7,15.0E");  // a sidecar is not an asset

    auto library = open(whole({lib}));
    ASSERT_EQ(request(*library), AuthorizationStatus::authorized);

    const auto assets = byName(*library);
    std::vector<std::string> names;
    for (const auto& [name, asset] : assets) names.push_back(name);
    // Only photos and videos are assets, whatever the folder holds besides.
    EXPECT_EQ(names, (std::vector<std::string>{"anim.gif", "beach.jpg", "clip.webm", "diagram.png",
                                               "old.avi"}));
    // Albums are the folders that hold assets directly: the root ".", Movies and nested/deeper.
    // nested, Documents, Music and the hidden folder are not albums.
    std::vector<std::string> albums;
    const auto folderAlbums =
        library->fetchAssetCollections(CollectionType::album, CollectionSubtype::any);
    for (const AssetCollection& album : folderAlbums.objects()) {
        albums.push_back(album.folder.lexically_relative(lib).string());
    }
    EXPECT_EQ(albums, (std::vector<std::string>{".", "Movies", "nested/deeper"}));
    EXPECT_EQ(assets.at("clip.webm").mediaType, MediaType::video);

    const Asset& beach = assets.at("beach.jpg");
    EXPECT_EQ(beach.mediaType, MediaType::image);
    EXPECT_EQ(beach.creationDate, utc(2019, 7, 4, 16, 30, 15));
    EXPECT_EQ(beach.location, (GeoPoint{43.5, 7.25}));
    EXPECT_EQ(beach.path, lib / "beach.jpg");
    EXPECT_FALSE(beach.burstIdentifier);
    EXPECT_TRUE(beach.localIdentifier.ends_with("/L0/001"));

    const Asset& diagram = assets.at("diagram.png");
    EXPECT_EQ(diagram.creationDate, utc(2017, 7, 14, 2, 40, 0));  // the file's time
    // The PNG has no embedded location and no sidecar, so it has none.
    EXPECT_FALSE(diagram.location);
}

TEST_F(IndexTest, RescanReadsOnlyWhatChangedAndIdentifiersStay) {
    const fs::path lib = folder("lib");
    writeJpeg(lib / "a.jpg");
    writeJpeg(lib / "b.jpg");
    writePng(lib / "sub" / "c.png");
    std::map<std::string, Asset> first;
    {
        auto library = open(whole({lib}));
        ASSERT_EQ(request(*library), AuthorizationStatus::authorized);
        first = byName(*library);
        ASSERT_EQ(first.size(), 3u);

        // An immediate rescan finds nothing changed and reads no file.
        const ScanSummary idle = library->rescan();
        EXPECT_EQ(idle.filesRead, 0u);
        EXPECT_EQ(idle.inserted + idle.removed + idle.changed, 0u);

        writeJpeg(lib / "a.jpg", {"2001:02:03 04:05:06", "Z", std::nullopt});
        writePng(lib / "d.png");
        fs::remove(lib / "b.jpg");
        // filesRead is 2 because a.jpg and d.png are read, while the deleted b.jpg needs no read.
        // That gives one change, one insert and one removal.
        const ScanSummary touched = library->rescan();
        EXPECT_EQ(touched.filesRead, 2u);
        EXPECT_EQ(touched.changed, 1u);
        EXPECT_EQ(touched.inserted, 1u);
        EXPECT_EQ(touched.removed, 1u);

        const auto now = byName(*library);
        // Rewritten content keeps the identifier but takes the new date; the "Z" offset leaves
        // 04:05:06 as UTC.
        EXPECT_EQ(now.at("a.jpg").localIdentifier, first.at("a.jpg").localIdentifier);
        EXPECT_EQ(now.at("a.jpg").creationDate, utc(2001, 2, 3, 4, 5, 6));
        EXPECT_FALSE(now.contains("b.jpg"));

        // A new sidecar is a change of its file even though the file itself is untouched.
        writeSidecar(lib / "sub" / "c.png", "1.5", "2.5");
        const ScanSummary sidecar = library->rescan();
        EXPECT_EQ(sidecar.changed, 1u);
        EXPECT_EQ(byName(*library).at("c.png").location, (GeoPoint{1.5, 2.5}));
    }

    // A new process over the same index: same identifiers, nothing to read again.
    auto reopened = open(whole({lib}));
    // The reopened library reports authorized without a new request.
    EXPECT_EQ(reopened->authorizationStatus(), AuthorizationStatus::authorized);
    const ScanSummary again = reopened->rescan();
    EXPECT_EQ(again.filesRead, 0u);
    const auto assets = byName(*reopened);
    EXPECT_EQ(assets.at("a.jpg").localIdentifier, first.at("a.jpg").localIdentifier);
    EXPECT_EQ(assets.at("c.png").localIdentifier, first.at("c.png").localIdentifier);
}

TEST_F(IndexTest, AFolderThatDisappearsTakesItsAssetsAlong) {
    const fs::path lib = folder("lib");
    writeJpeg(lib / "keep.jpg");
    writeJpeg(lib / "trip" / "one.jpg");
    writeJpeg(lib / "trip" / "two.jpg");
    auto library = open(whole({lib}));
    ASSERT_EQ(request(*library), AuthorizationStatus::authorized);
    ASSERT_EQ(byName(*library).size(), 3u);

    fs::remove_all(lib / "trip");
    // Removing the folder drops both of its files in a single rescan.
    EXPECT_EQ(library->rescan().removed, 2u);
    EXPECT_EQ(byName(*library).size(), 1u);
}

// A photo overwritten with something else stops being an asset at the next look, whether
// that is a re-scan or a change the watcher reports.
TEST_F(IndexTest, AFileThatIsNoLongerAPhotoLeavesTheLibrary) {
    const fs::path lib = folder("lib");
    writeJpeg(lib / "a.jpg");
    writeJpeg(lib / "b.jpg");
    auto library = open(whole({lib}));
    ASSERT_EQ(request(*library), AuthorizationStatus::authorized);
    ASSERT_EQ(byName(*library).size(), 2u);

    // The same name with content that is no longer a picture counts as a removal, not a change.
    writeBytes(lib / "a.jpg", "now a note");
    EXPECT_EQ(library->rescan().removed, 1u);
    EXPECT_EQ(byName(*library).count("a.jpg"), 0u);
    EXPECT_EQ(byName(*library).count("b.jpg"), 1u);
}

TEST_F(IndexTest, FoldersOfTheSameNameGetTitlesThatTellThemApart) {
    const fs::path lib = folder("lib");
    const fs::path other = folder("Phone");
    // Five albums across two roots, plus the lib root itself; June and Trips each appear under
    // more than one parent.
    for (const fs::path& f : {lib / "2023" / "June", lib / "2024" / "June", lib / "Trips",
                              other / "June", other / "DCIM" / "Trips"}) {
        writeJpeg(f / "a.jpg");
    }
    writeJpeg(lib / "top.jpg");
    auto library = open(whole({lib, other}));
    ASSERT_EQ(request(*library), AuthorizationStatus::authorized);

    std::map<std::string, std::string> titles;
    const auto folderAlbums =
        library->fetchAssetCollections(CollectionType::album, CollectionSubtype::any);
    for (const AssetCollection& album : folderAlbums.objects()) {
        // value_or("-") makes a missing title visible as "-" in the comparison.
        titles[album.folder.string()] = album.localizedTitle.value_or("-");
    }
    // In the expected titles, a folder below a root is named by its path relative to that root,
    // and a root by its own name.
    EXPECT_EQ(titles, (std::map<std::string, std::string>{
                          {lib.string(), "lib"},
                          {(lib / "2023" / "June").string(), "2023/June"},
                          {(lib / "2024" / "June").string(), "2024/June"},
                          {(other / "June").string(), "June"},
                          {(lib / "Trips").string(), "Trips"},
                          {(other / "DCIM" / "Trips").string(), "DCIM/Trips"},
                      }));
}

// Another program renames a photo and renames a folder; the next look finds the same files
// under new names, so identifiers, the time they were added and the folder's album stay.
TEST_F(IndexTest, RenamedAndMovedFilesKeepTheirIdentity) {
    const fs::path lib = folder("lib");
    writeJpeg(lib / "IMG_0001.jpg");
    writeJpeg(lib / "trip" / "beach.jpg");
    writeJpeg(lib / "trip" / "dunes.jpg");
    // The library's clock is this counter, moved forward by hand.
    std::atomic<std::int64_t> nowSeconds{1'700'000'000};
    auto library = openAt(whole({lib}), nowSeconds);
    ASSERT_EQ(request(*library), AuthorizationStatus::authorized);
    const auto before = byName(*library);
    const std::string tripAlbum = folderAlbum(*library, lib / "trip").localIdentifier;
    nowSeconds += 20 * 24 * 3600;  // the photos were added 20 days ago

    fs::rename(lib / "IMG_0001.jpg", lib / "birthday.jpg");
    // Three moves at once: a file renamed in place, its folder renamed, and one file moved out
    // into a new folder.
    fs::rename(lib / "trip", lib / "Sylt 2024");
    fs::create_directories(lib / "keep");
    fs::rename(lib / "Sylt 2024" / "dunes.jpg", lib / "keep" / "dunes.jpg");
    const ScanSummary summary = library->rescan();

    // No insert and no removal: each file is matched to its earlier entry.
    EXPECT_EQ(summary.inserted, 0u);
    EXPECT_EQ(summary.removed, 0u);
    const auto after = byName(*library);
    ASSERT_EQ(after.size(), 3u);
    EXPECT_EQ(after.at("birthday.jpg").localIdentifier, before.at("IMG_0001.jpg").localIdentifier);
    EXPECT_EQ(after.at("beach.jpg").localIdentifier, before.at("beach.jpg").localIdentifier);
    EXPECT_EQ(after.at("beach.jpg").path, lib / "Sylt 2024" / "beach.jpg");
    EXPECT_EQ(after.at("dunes.jpg").localIdentifier, before.at("dunes.jpg").localIdentifier);
    // The renamed folder keeps the album identifier that trip had.
    EXPECT_EQ(folderAlbum(*library, lib / "Sylt 2024").localIdentifier, tripAlbum);
    const auto recent =
        library->fetchAssets(smartAlbum(*library, CollectionSubtype::smartAlbumRecentlyAdded));
    EXPECT_EQ(recent.count(), 3u) << "still added 20 days ago, not just now";
}

// The same when the folder watcher reports the rename: one change, no asset removed.
TEST_F(IndexTest, ARenameTheWatcherReportsKeepsTheIdentifier) {
    const fs::path lib = folder("lib");
    writeJpeg(lib / "IMG_0001.jpg");
    auto library = open(whole({lib}), /*watch=*/true);
    ASSERT_EQ(request(*library), AuthorizationStatus::authorized);
    const std::string id = byName(*library).at("IMG_0001.jpg").localIdentifier;
    auto observer = std::make_shared<RecordingObserver>();
    library->registerChangeObserver(observer);

    fs::rename(lib / "IMG_0001.jpg", lib / "birthday.jpg");
    // Waits until the last notification carries a change, then checks that no notification along
    // the way removed or inserted anything.
    ASSERT_TRUE(observer->waitUntil([&](const std::vector<RecordingObserver::Seen>& seen) {
        return !seen.empty() && !seen.back().changed.empty();
    }));

    for (const auto& seen : observer->seen()) {
        EXPECT_TRUE(seen.removed.empty());
        EXPECT_TRUE(seen.inserted.empty());
    }
    // The final change holds exactly the renamed asset's identifier.
    EXPECT_EQ(observer->seen().back().changed, std::vector<std::string>{id});
    EXPECT_EQ(byName(*library).at("birthday.jpg").localIdentifier, id);
}

}  // namespace
}  // namespace kit::photos::testing
