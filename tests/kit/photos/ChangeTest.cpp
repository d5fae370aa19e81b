/*
 * Checks change notification for a watched library: a RecordingObserver registered with some fetch
 * results records every change and, per tracked result, carries details only when that result is
 * affected. Tests write or remove files on disk and poll with waitUntil, because notices arrive
 * only after the file system reports the change.
 */
#include <gtest/gtest.h>

#include "LibraryFixture.h"

namespace kit::photos::testing {
namespace {

using Seen = RecordingObserver::Seen;

class ChangeTest : public LibraryTest {};

TEST_F(ChangeTest, AFolderChangeHasDetailsOnlyForTheResultsItTouches) {
    const fs::path a = folder("lib/A");
    const fs::path b = folder("lib/B");
    writeJpeg(a / "a1.jpg");
    writeJpeg(b / "b1.jpg");
    auto library = open(whole({root() / "lib"}), /*watch=*/true);
    ASSERT_EQ(request(*library), AuthorizationStatus::authorized);

    const auto inA = library->fetchAssets(folderAlbum(*library, a));
    const auto inB = library->fetchAssets(folderAlbum(*library, b));
    const auto everything =
        library->fetchAssets(smartAlbum(*library, CollectionSubtype::smartAlbumUserLibrary));
    // The observer tracks three results, so details at index 0, 1 and 2 refer to inA, inB and
    // everything in that order.
    auto observer =
        std::make_shared<RecordingObserver>(std::vector<AssetFetchResult>{inA, inB, everything});
    library->registerChangeObserver(observer);

    writeJpeg(a / "a2.jpg");
    // Waits for a notice whose details for album A are filled in, since earlier notices need not
    // touch A.
    ASSERT_TRUE(observer->waitUntil([](const std::vector<Seen>& seen) {
        return !seen.empty() && seen.back().details[0].has_value();
    }));
    // No notice in the whole history may carry details for B, because only A gained a file.
    for (const Seen& seen : observer->seen()) EXPECT_FALSE(seen.details[1]) << "album B touched";
    const Seen added = observer->seen().back();
    EXPECT_EQ(added.details[0]->insertedIdentifiers.size(), 1u);
    EXPECT_EQ(added.details[0]->fetchResultAfterChanges.count(), 2u);
    EXPECT_EQ(added.details[0]->fetchResultAfterChanges.lastObject()->originalFilename, "a2.jpg");
    ASSERT_TRUE(added.details[2]);
    // The library-wide result grows to three: a1, b1 and a2.
    EXPECT_EQ(added.details[2]->fetchResultAfterChanges.count(), 3u);

    // Taking the count first makes the wait below ignore notices recorded before the removal.
    const std::size_t before = observer->seen().size();
    fs::remove(b / "b1.jpg");
    ASSERT_TRUE(observer->waitUntil([&](const std::vector<Seen>& seen) {
        return seen.size() > before && seen.back().details[1].has_value();
    }));
    const Seen removed = observer->seen().back();
    EXPECT_EQ(removed.details[1]->removedIdentifiers, inB.localIdentifiers());
    // Removing from B leaves A's result unchanged, so its details slot stays empty.
    EXPECT_FALSE(removed.details[0]);
}

TEST_F(ChangeTest, NewFoldersAreFollowedAndUnregisteredObserversHearNothing) {
    const fs::path lib = folder("lib");
    auto library = open(whole({lib}), /*watch=*/true);
    ASSERT_EQ(request(*library), AuthorizationStatus::authorized);
    const auto everything =
        library->fetchAssets(smartAlbum(*library, CollectionSubtype::smartAlbumUserLibrary));
    auto gone = std::make_shared<RecordingObserver>();
    auto listening = std::make_shared<RecordingObserver>(std::vector<AssetFetchResult>{everything});
    library->registerChangeObserver(gone);
    library->registerChangeObserver(listening);
    // Unregistered before any change, so its history must stay empty to the end.
    library->unregisterChangeObserver(gone.get());

    // Files written right after the folder appears, before a watch on it can exist.
    writeJpeg(lib / "2024" / "June" / "one.jpg");
    writePng(lib / "2024" / "June" / "two.png");
    // Ignores the recorded notices and counts the library directly; both files must be found even
    // though they land before a watch on the new folders can exist.
    ASSERT_TRUE(listening->waitUntil([&](const std::vector<Seen>&) {
        return library->fetchAssets(smartAlbum(*library, CollectionSubtype::smartAlbumUserLibrary))
                   .count() == 2;
    }));
    // Later files in the new folder arrive through its own watch.
    writeJpeg(lib / "2024" / "June" / "three.jpg");
    // Succeeds once any notice shows the tracked result at three assets, which only three.jpg can
    // bring.
    ASSERT_TRUE(listening->waitUntil([&](const std::vector<Seen>& seen) {
        for (const Seen& s : seen) {
            if (s.details[0] && s.details[0]->fetchResultAfterChanges.count() == 3) return true;
        }
        return false;
    }));
    EXPECT_TRUE(gone->seen().empty());
}

}  // namespace
}  // namespace kit::photos::testing
