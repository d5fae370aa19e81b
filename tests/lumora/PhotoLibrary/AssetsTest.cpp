/*
 * Tests `PhotoLibraryRepository` through the `RepositoryContext` use cases on the two-album
 * fixture. It checks that a watched album re-emits only for changes that touch it, that the last
 * asset is the newest or none and arrives off the calling thread, and how collections are listed.
 * It also checks `FetchResultCollection`'s lazy reads and bounds, and that disposing its
 * resolution cancels it and logs that once. With a virtual scheduler, emissions happen only when
 * `scheduler->start()` runs the queued work.
 */
#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "PhotoLibrary/PhotoLibraryFixture.h"
#include "lumora/Platform/PhotoLibrary/PhotoLibraryRepository.h"
#include "lumora/Platform/PhotoLibrary/PhotoLibraryUseCases.h"
#include "rx/ImmediateScheduler.h"
#include "rx/VirtualTimeScheduler.h"
#include "support/LogCapture.h"

using namespace photo_library_test;
using kit::photos::Asset;
using kit::photos::AssetCollection;
using kit::photos::CollectionSubtype;
using kit::photos::CollectionType;

namespace {

using Context = RepositoryContext<ObserveCollectionAssetsFromHolder, GetAllCollectionsFromHolder,
                                  GetLastAssetInCollectionFromHolder>;

// Two albums: Trip with two photos, Home with one, all granted as the whole library.
class AlbumAssetsTest : public TwoAlbumsTest {};

// The watched album re-emits only for changes that touch it: a photo added elsewhere is ignored,
// a photo added to it comes back newest first with the new count.
TEST_F(AlbumAssetsTest, AlbumAssetsFollowOnlyChangesThatTouchThem) {
    auto scheduler = std::make_shared<rx::VirtualTimeScheduler>();
    auto repository = std::make_shared<PhotoLibraryRepository>(library, nullptr, scheduler);
    Context context(repository);
    Recorder<FetchResultCollection> recorder;
    auto subscription =
        context.collectionAssets(folderAlbum(*library, trip)).subscribe(recorder.observer());
    // Runs the first fetch, which gives Trip newest first.
    scheduler->start();
    ASSERT_EQ(recorder.values().size(), 1u);
    EXPECT_EQ(names(recorder.values()[0]), (std::vector<std::string>{"dunes.jpg", "beach.jpg"}));

    writeJpeg(home / "kitchen.jpg", localTime(2023, 8, 1));
    ASSERT_EQ(library->rescan().inserted, 1u);
    drain(*library);
    scheduler->start();
    // kitchen.jpg went into Home, so Trip must not emit again.
    EXPECT_EQ(recorder.values().size(), 1u) << "a change to another album re-emitted";

    writeJpeg(trip / "harbour.jpg", localTime(2023, 7, 5));
    ASSERT_EQ(library->rescan().inserted, 1u);
    drain(*library);
    scheduler->start();
    ASSERT_EQ(recorder.values().size(), 2u);
    EXPECT_EQ(names(recorder.values()[1]),
              (std::vector<std::string>{"harbour.jpg", "dunes.jpg", "beach.jpg"}));

    // Once the stream is gone its observer no longer hears the library.
    subscription.dispose();
    // Added after disposal; the count must stay at two.
    writeJpeg(trip / "pier.jpg", localTime(2023, 7, 6));
    library->rescan();
    drain(*library);
    scheduler->start();
    EXPECT_EQ(recorder.values().size(), 2u);
}

TEST_F(AlbumAssetsTest, LastAssetIsTheNewestOrNoneAndArrivesOffTheCallingThread) {
    // No scheduler is given here, and the thread check below shows that the result is delivered on
    // another thread.
    auto repository = std::make_shared<PhotoLibraryRepository>(library, nullptr);
    Context context(repository);
    auto album = folderAlbum(*library, trip);

    std::thread::id deliveredOn;
    // Records the thread the result is delivered on, then passes the pair through unchanged.
    auto last = await(context.lastAsset(album).map([&](const CollectionWithLastAsset& pair) {
        deliveredOn = std::this_thread::get_id();
        return pair;
    }));
    EXPECT_EQ(last.first, album);
    ASSERT_TRUE(last.second);
    EXPECT_EQ(last.second->originalFilename, "dunes.jpg");
    EXPECT_NE(deliveredOn, std::this_thread::get_id());

    // The fixture has only photos, so the video smart album has no last asset.
    auto videos = library->fetchAssetCollections(CollectionType::smartAlbum,
                                                 CollectionSubtype::smartAlbumVideos);
    ASSERT_EQ(videos.count(), 1u);
    EXPECT_FALSE(await(context.lastAsset(videos.object(0))).second);
}

TEST_F(AlbumAssetsTest, AllCollectionsListSmartAlbumsThenFolderAlbums) {
    Context context(std::make_shared<PhotoLibraryRepository>(library, nullptr));
    auto expected =
        library->fetchAssetCollections(CollectionType::smartAlbum, CollectionSubtype::any)
            .objects();
    auto albums =
        library->fetchAssetCollections(CollectionType::album, CollectionSubtype::any).objects();
    ASSERT_EQ(albums.size(), 2u);
    expected.insert(expected.end(), albums.begin(), albums.end());

    // Smart albums come first, then the two folder albums, in the library's own order.
    EXPECT_EQ(await(context.allCollections()), expected);

    auto repository = std::make_shared<PhotoLibraryRepository>(library, nullptr);
    EXPECT_EQ(await(repository->collections({CollectionType::album}, CollectionSubtype::any)),
              albums);
    // An empty type list selects no collections.
    EXPECT_TRUE(await(repository->collections({}, CollectionSubtype::any)).empty());
}

TEST_F(AlbumAssetsTest, CollectionReadsAssetsLazilyAndResolvesThemInOrder) {
    FetchResultCollection collection(library->fetchAssets(
        folderAlbum(*library, trip), kit::photos::FetchOptions::newestFirst()));
    ASSERT_EQ(collection.size(), 2u);
    EXPECT_EQ(collection[0].originalFilename, "dunes.jpg");
    EXPECT_EQ(collection.end() - collection.begin(), 2);
    // Indexing at the size throws `std::out_of_range`.
    EXPECT_THROW(collection[2], std::out_of_range);

    LogCapture log;
    // With the immediate scheduler, the resolution finishes inside the call and logs no cancel.
    auto resolved = await(collection.resolveLazyAssets(rx::ImmediateScheduler::instance()));
    ASSERT_TRUE(resolved);
    EXPECT_EQ(*resolved, std::vector<Asset>(collection.begin(), collection.end()));
    EXPECT_EQ(log.count("resolveLazyAssets has been canceled"), 0u);

    // A default collection resolves to an empty list rather than an empty optional.
    EXPECT_TRUE(await(FetchResultCollection().resolveLazyAssets())->empty());
}

TEST_F(AlbumAssetsTest, DisposingTheResolutionCancelsItAndSaysSo) {
    FetchResultCollection collection(library->fetchAssets(folderAlbum(*library, trip)));
    auto scheduler = std::make_shared<rx::VirtualTimeScheduler>();
    LogCapture log;
    Recorder<std::optional<std::vector<Asset>>> recorder;
    // Disposed before the scheduler runs, so no value is ever delivered and the cancel is logged
    // exactly once.
    auto subscription =
        collection.resolveLazyAssets(scheduler).asObservable().subscribe(recorder.observer());
    subscription.dispose();
    scheduler->start();
    EXPECT_TRUE(recorder.values().empty());
    EXPECT_EQ(log.count("resolveLazyAssets has been canceled"), 1u);
}

}  // namespace
