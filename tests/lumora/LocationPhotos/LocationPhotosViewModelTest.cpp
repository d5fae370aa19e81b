// The photos source's logic over a real library on virtual time: which photos it lists, the
// album it follows, the preview request and the coordinate it hands back, thumbnails, access,
// and the loading flag's 0.4 ms smoothing.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>

#include "LocationPhotos/LocationPhotosFixture.h"

using namespace location_photos_test;
using kit::photos::Asset;
using namespace std::chrono_literals;
using Strings = std::vector<std::string>;

namespace {

class LocationPhotosViewModelTest : public LocationPhotosTest {
protected:
    bool showsExactly(const Strings& identities) {
        return clock->runUntil([&] {
            return sections.has() && shown(sections.last()) == std::optional<Strings>(identities);
        });
    }
    // The single cell of `file` in the latest section list.
    PhotoPreviewCollectionCellViewModel cellOf(const std::filesystem::path& file) {
        const auto latest = sections.last();
        for (const auto& cell : latest.at(0).items)
            if (cell.identity == identity(file)) return cell;
        ADD_FAILURE() << "no cell for " << file;
        return {};
    }

    Latest<std::vector<LocationPhotosSection>> sections;
};

// Only photos with a location are listed, newest first, whichever album is chosen; an album
// without any says it has no content. The filter shown is always "with location".
TEST_F(LocationPhotosViewModelTest, ListsOnlyLocatedPhotosOfTheChosenAlbumInAlbumOrder) {
    openWith(whole());
    auto model = makeViewModel();
    sections.watch(model->section);
    Latest<bool> noContent;
    noContent.watch(model->noContent);
    Latest<std::optional<std::string>> albumName;
    albumName.watch(model->selectedAlbumName);
    Latest<AssetFilter> filter;
    filter.watch(model->selectedFilter);
    Latest<bool> access;
    access.watch(model->photoLibraryAuthorised);

    struct Case {
        const char* album;  // null: the user library, chosen by default
        Strings photos;
    };
    const Case cases[] = {
        {nullptr, {identity(mixed[2]), identity(mixed[0]), identity(located)}},
        {"Mixed", {identity(mixed[2]), identity(mixed[0])}},
        {"Trip", {}},
        {"Located", {identity(located)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.album ? c.album : "library");
        if (c.album)
            fetchedCollection->setSelectedCollection(folderAlbum(*library, folder(c.album)));
        ASSERT_TRUE(showsExactly(c.photos));
        ASSERT_TRUE(clock->runUntil([&] {
            return noContent.last() == c.photos.empty() && albumName.has() &&
                   (!c.album || albumName.last() == std::optional<std::string>(c.album));
        }));
    }
    EXPECT_EQ(noContent.values, (std::vector<bool>{false, true, false}));
    EXPECT_EQ(filter.values, std::vector<AssetFilter>{AssetFilter::gpsOnly});
    EXPECT_EQ(access.values, std::vector<bool>{true});
}

// Choosing another album while one is still being read drops the first one's work: its photos
// never reach the grid.
TEST_F(LocationPhotosViewModelTest, ANewerAlbumReplacesTheOlderOnesWork) {
    openWith(whole());
    auto model = makeViewModel();
    sections.watch(model->section);
    ASSERT_TRUE(showsExactly({identity(mixed[2]), identity(mixed[0]), identity(located)}));
    const std::size_t before = sections.values.size();

    fetchedCollection->setSelectedCollection(folderAlbum(*library, mixedFolder));
    fetchedCollection->setSelectedCollection(folderAlbum(*library, locatedFolder));
    ASSERT_TRUE(showsExactly({identity(located)}));
    drain(*library);
    clock->runUntil([] { return true; });
    const Strings mixedPhotos{identity(mixed[2]), identity(mixed[0])};
    for (std::size_t i = before; i < sections.values.size(); ++i)
        EXPECT_NE(shown(sections.values[i]), std::optional<Strings>(mixedPhotos)) << i;
    EXPECT_EQ(shown(sections.last()), std::optional<Strings>(Strings{identity(located)}));
}

// A tap asks for the photo's preview; the handler it carries makes the photo's coordinate, as
// stored in the asset, the selection, whatever location the preview passes back.
TEST_F(LocationPhotosViewModelTest, ATapAsksForThePreviewWhoseHandlerSelectsThePhotosCoordinate) {
    openWith(whole());
    auto model = makeViewModel();
    sections.watch(model->section);
    std::vector<LocationPhotosViewModel::Action> actions;
    auto subscription = model->actions.subscribe(
        [&](const LocationPhotosViewModel::Action& action) { actions.push_back(action); });
    ASSERT_TRUE(showsExactly({identity(mixed[2]), identity(mixed[0]), identity(located)}));

    struct Case {
        std::filesystem::path photo;
        Location written;
    };
    const Case cases[] = {{mixed[2], {-33.856784, 151.215297}},
                          {mixed[0], {48.858370, 2.294481}},
                          {located, {46.5, 8.0}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.photo.filename().string());
        const Asset stored = assetFor(c.photo);
        ASSERT_TRUE(stored.location);
        cellOf(c.photo).onSelected();
        ASSERT_FALSE(actions.empty());
        const auto& preview =
            std::get<LocationPhotosViewModel::Action::GoToPreview>(actions.back().request);
        EXPECT_EQ(preview.asset, stored);
        selections.clear();
        preview.handler(Location{1.0, 2.0});
        ASSERT_EQ(selections.size(), 1u);
        EXPECT_EQ(selections[0], (Location{stored.location->latitude, stored.location->longitude}));
        EXPECT_NEAR(selections[0].latitude, c.written.latitude, 1e-6);
        EXPECT_NEAR(selections[0].longitude, c.written.longitude, 1e-6);
    }
    EXPECT_EQ(actions.size(), 3u);
    subscription.dispose();
}

// Each thumbnail starts as the placeholder (null) and becomes the photo at 300 x 300 pixels at
// most; a photo that cannot be decoded stays the placeholder, without a second one.
TEST_F(LocationPhotosViewModelTest, ThumbnailsStartAsThePlaceholderAndFallBackToIt) {
    openWith(whole());
    auto model = makeViewModel();
    sections.watch(model->section);
    ASSERT_TRUE(showsExactly({identity(mixed[2]), identity(mixed[0]), identity(located)}));
    // Broken after indexing: the index still lists it with its location.
    { std::ofstream(mixed[0], std::ios::trunc) << "not a picture"; }

    Latest<AssetImagePtr> good;
    good.watch(cellOf(mixed[2]).image);
    Latest<AssetImagePtr> broken;
    auto brokenImage = cellOf(mixed[0]).image;
    bool brokenEnded = false;
    auto brokenSubscription = brokenImage.subscribe(rx::Observer<AssetImagePtr>{
        [&](const AssetImagePtr& image) { broken.values.push_back(image); },
        {},
        [&] { brokenEnded = true; }});
    ASSERT_TRUE(clock->runUntil([&] { return good.values.size() == 2 && brokenEnded; }));
    EXPECT_EQ(good.values.front(), nullptr);
    ASSERT_TRUE(good.last());
    EXPECT_GT(good.last()->width, 0);
    // Asked for at 300 by 300: the whole photo at the size that covers that.
    EXPECT_EQ(std::min(good.last()->width, good.last()->height), 300);
    EXPECT_EQ(broken.values, std::vector<AssetImagePtr>{nullptr});
    brokenSubscription.dispose();
}

// Without access nothing is read: no album, no photos, never a loading cover, and the source
// says so.
TEST_F(LocationPhotosViewModelTest, WithoutAccessNothingLoads) {
    openWith(declined());
    auto model = makeViewModel();
    sections.watch(model->section);
    Latest<bool> access;
    access.watch(model->photoLibraryAuthorised);
    Latest<bool> loading;
    loading.watch(model->loadingContent);
    Latest<bool> noContent;
    noContent.watch(model->noContent);
    Latest<std::optional<std::string>> albumName;
    albumName.watch(model->selectedAlbumName);

    ASSERT_TRUE(clock->runUntil([&] { return access.has() && !access.last(); }));
    drain(*library);
    clock->time->advanceBy(1s);
    EXPECT_EQ(access.values, std::vector<bool>{false});
    EXPECT_FALSE(sections.has());
    EXPECT_FALSE(albumName.has());
    EXPECT_FALSE(loading.has());
    EXPECT_EQ(noContent.values, std::vector<bool>{false});
}

// The loading cover waits 0.4 ms (not 400 ms) on the main scheduler before it shows; content
// that comes sooner cancels it, and it never shows without access. The library's own work runs
// on a scheduler whose time never moves, so a delay put there would never end.
TEST(LocationPhotosLoading, ShowsAfterFourHundredMicrosecondsOnTheMainSchedulerOnlyWithAccess) {
    struct Case {
        const char* name;
        PhotoLibraryPermission permission;
        std::chrono::microseconds contentAt;
        std::vector<rx::Recorded<bool>> expected;
    };
    using rx::test::next;
    const Case cases[] = {
        {"slow album",
         PhotoLibraryPermission::authorized,
         1000us,
         {next(400us, true), next(1000us, false)}},
        {"limited",
         PhotoLibraryPermission::limited,
         401us,
         {next(400us, true), next(401us, false)}},
        {"quick album", PhotoLibraryPermission::authorized, 399us, {next(399us, false)}},
        {"denied", PhotoLibraryPermission::denied, 1000us, {next(400us, false)}},
        {"not asked", PhotoLibraryPermission::notAsk, 1000us, {next(400us, false)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto main = std::make_shared<rx::VirtualTimeScheduler>();
        auto pool = std::make_shared<rx::VirtualTimeScheduler>();
        auto useCases = std::make_shared<ScriptedUseCases>();
        useCases->permission.onNext(c.permission);
        LocationPhotosViewModel model(useCases, {}, pool, main);
        auto observer = main->createObserver<bool>();
        auto subscription = model.loadingContent.subscribe(observer.asObserver());
        pool->advanceBy(0us);  // the album
        main->scheduleAt(c.contentAt, [useCases, pool] {
            useCases->fetches.onNext({});
            pool->advanceBy(0us);  // the album read
        });
        main->advanceBy(2ms);
        EXPECT_EQ(observer.events(), c.expected);
        subscription.dispose();
    }
}

}  // namespace
