/*
 * Tests the selected collection: a Context that implements both the observe and the set use cases
 * over one FetchedCollectionRepository, which is built on a PhotoLibraryRepository. The first test
 * runs once for a whole-library grant and once for a grant limited to the Trip folder. It checks
 * that observing starts at the user library, that choices follow in order with repeats dropped,
 * and that a new subscription resets to the user library. The second test drives both repositories
 * on virtual time over a declined library, and shows that no selection is ever emitted.
 */
#include <gtest/gtest.h>

#include <future>

#include "PhotoLibrary/PhotoLibraryFixture.h"
#include "lumora/Platform/PhotoLibrary/FetchedCollectionRepository.h"
#include "lumora/Platform/PhotoLibrary/PhotoLibraryUseCases.h"
#include "rx/VirtualTimeScheduler.h"

using namespace photo_library_test;
using kit::photos::AssetCollection;
using kit::photos::CollectionSubtype;

namespace {

// Both use-case holders reach the repository only through fetchedCollectionRepository(), so
// observing and setting share the single repository given here.
class Context : public ObserveSelectedCollectionFromHolder, public SetSelectedCollectionFromHolder {
public:
    explicit Context(std::shared_ptr<FetchedCollectionRepositoryType> repository)
        : repository_(std::move(repository)) {}
    std::shared_ptr<FetchedCollectionRepositoryType> fetchedCollectionRepository() const override {
        return repository_;
    }

private:
    std::shared_ptr<FetchedCollectionRepositoryType> repository_;
};

class SelectedCollectionTest : public PhotoLibraryTest {
protected:
    // One photo in a Trip folder, so that after indexing a folder album exists to select.
    void SetUp() override {
        trip = folder("Trip");
        writeJpeg(trip / "beach.jpg", localTime(2023, 7, 1));
    }
    std::filesystem::path trip;
};

// Choosing an album, leaving every screen and coming back shows the user library again.
TEST_F(SelectedCollectionTest, StartsAtTheUserLibraryFollowsChoicesAndResetsWhenObservedAgain) {
    for (auto grant : {whole(), only({trip})}) {
        SCOPED_TRACE(grant.scope == kit::photos::FolderGrant::Scope::wholeLibrary ? "whole"
                                                                                  : "limited");
        // Each grant gets its own database file, so the two runs start from separate library
        // state.
        auto library = openLibrary(
            grant, grant.scope == kit::photos::FolderGrant::Scope::wholeLibrary ? "whole.sqlite"
                                                                                : "limited.sqlite");
        auto photoLibrary = std::make_shared<PhotoLibraryRepository>(library, nullptr);
        Context context(std::make_shared<FetchedCollectionRepository>(photoLibrary));

        Recorder<AssetCollection> first;
        auto subscription = context.selectedCollection().subscribe(first.observer());
        // A value arrives without any choice being made, and it is the user library smart album.
        ASSERT_TRUE(first.waitForValues(1));
        EXPECT_EQ(first.values()[0].subtype, CollectionSubtype::smartAlbumUserLibrary);

        library->waitUntilIndexed();  // the album is there once its folder was read
        auto album = folderAlbum(*library, trip);
        context.setSelectedCollection(album);
        context.setSelectedCollection(album);  // the same album again is not news
        // Only two values by now, user library and album; the three-value check below shows the
        // duplicate set was dropped.
        ASSERT_TRUE(first.waitForValues(2));
        // The user library value is taken from what the repository emitted, so later equality
        // checks compare against its own output.
        auto userLibrary = first.values()[0];
        context.setSelectedCollection(userLibrary);
        ASSERT_TRUE(first.waitForValues(3));
        EXPECT_EQ(first.values(), (std::vector<AssetCollection>{userLibrary, album, userLibrary}));

        // The album is selected again before disposing, so the resubscription below starts from a
        // non-default choice.
        context.setSelectedCollection(album);
        ASSERT_TRUE(first.waitForValues(4));
        subscription.dispose();

        Recorder<AssetCollection> again;
        auto second = context.selectedCollection().subscribe(again.observer());
        ASSERT_TRUE(again.waitForValues(1));
        // Even though the album was chosen last, the new subscription starts again at the user
        // library.
        EXPECT_EQ(again.values()[0], userLibrary);
        second.dispose();
    }
}

TEST_F(SelectedCollectionTest, NeverSelectsWithoutAccess) {
    auto library = openLibrary(declined());
    // Both repositories share this scheduler; their queued work runs only when start() is called,
    // so the test decides when it happens.
    auto scheduler = std::make_shared<rx::VirtualTimeScheduler>();
    auto photoLibrary = std::make_shared<PhotoLibraryRepository>(library, nullptr, scheduler);
    FetchedCollectionRepository repository(photoLibrary, scheduler);

    Recorder<PhotoLibraryPermission> permission;
    auto watching = photoLibrary->authorization().subscribe(permission.observer());
    Recorder<AssetCollection> selection;
    auto subscription = repository.selectedCollection().subscribe(selection.observer());
    // Both prompt and denial must have arrived before the scheduled work is run.
    ASSERT_TRUE(permission.waitForValues(2));
    ASSERT_EQ(permission.values().back(), PhotoLibraryPermission::denied);
    // Runs everything queued so far, which gives the repository every chance to emit a default
    // selection.
    scheduler->start();
    // A choice made meanwhile waits for the default selection, which never comes.
    repository.setSelectedCollection(AssetCollection{
        "Trip", kit::photos::CollectionType::album, CollectionSubtype::albumRegular, "Trip", trip});
    // Runs the work queued by the choice; still nothing may be emitted.
    scheduler->start();
    EXPECT_TRUE(selection.values().empty());
    subscription.dispose();
    watching.dispose();
}

}  // namespace
