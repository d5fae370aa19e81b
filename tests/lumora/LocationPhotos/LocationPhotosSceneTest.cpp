// The photos source as the app composes it: completed by the container from the location
// screen's shared selection, opened from the app's storyboard, with the album list it opens and
// the library's settings it offers.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <chrono>

#include "LocationPhotos/LocationPhotosFixture.h"
#include "Routing/RoutingTestSupport.h"
#include "di/Container.h"
#include "kit/ui/Animation.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/Storyboard.h"
#include "kit/ui/Strings.h"
#include "kit/ui/TableView.h"
#include "kit/ui/Window.h"
#include "lumora/Platform/PhotoLibrary/PhotoLibraryRegistration.h"
#include "lumora/Routing/AppStoryboard.h"
#include "lumora/Scenes/AlbumsList/AlbumsListController.h"
#include "lumora/Scenes/AlbumsList/AlbumsListScene.h"
#include "lumora/Scenes/Location/Photos/LocationPhotosController.h"
#include "lumora/Scenes/Location/Photos/LocationPhotosScene.h"
#include "lumora/Scenes/Location/Photos/PhotoPreviewCollectionCell.h"
#include "lumora/Scenes/PhotoLibrary/Filters/FiltersViewHosting.h"
#include "lumora/Scenes/Settings/SettingsController.h"
#include "lumora/Scenes/Settings/SettingsScene.h"
#include "rx/MainScheduler.h"
#include "support/Clicks.h"

using namespace location_photos_test;

namespace {

// Screens made by the registration deliver on the app's main scheduler: the test's clock here,
// so nothing reaches a widget from the library's threads. Transitions run on it too.
class LocationPhotosSceneTest : public LocationPhotosTest {
protected:
    void SetUp() override {
        LocationPhotosTest::SetUp();
        rx::setMainScheduler(clock);
        kit::ui::setAnimationScheduler(clock);
    }
    void TearDown() override {
        window.reset();
        kit::ui::setAnimationScheduler(nullptr);
        rx::setMainScheduler(nullptr);
        LocationPhotosTest::TearDown();
    }

    void compose(kit::photos::FolderGrant grant) {
        library = openLibrary(std::move(grant));
        drain(*library);
        container->registerInstance(library);
        registerPhotoLibraryRepositories(*container);
        registerLocationPhotosScene(*container);
        registerAlbumsListScene(*container);
        registerSettingsScene(*container);
    }
    // The location screen's selection, as its router leaves it for the source.
    void shareSelection() {
        LocationViewModel::EmbedScreenConfiguration shared;
        shared.selectedLocation = rx::Observable<std::optional<Location>>::just(std::nullopt);
        shared.setSelectedLocation = [this](Location location) { selections.push_back(location); };
        container->registerInstance(
            std::make_shared<LocationViewModel::EmbedScreenConfiguration>(shared));
    }
    std::shared_ptr<LocationPhotosController> openFromStoryboard() {
        QString error;
        storyboard = loadAppStoryboard(container.get(), &error);
        EXPECT_TRUE(storyboard) << error.toStdString();
        if (!storyboard) return nullptr;
        auto screen = std::dynamic_pointer_cast<LocationPhotosController>(
            storyboard->instantiateViewController(QStringLiteral("LocationPhotos")));
        if (screen) window = routing_testing::shownWindow(screen, {375, 700});
        return screen;
    }
    bool shows(LocationPhotosController& screen, std::size_t count) {
        return clock->runUntil([&] {
            return screen.cellAt(static_cast<int>(count) - 1) &&
                   !screen.cellAt(static_cast<int>(count));
        });
    }

    std::shared_ptr<di::Container> container = std::make_shared<di::Container>();
    std::shared_ptr<kit::ui::Storyboard> storyboard;
    std::unique_ptr<kit::ui::Window> window;
};

// Without the location screen's selection the source gets no view model and no router; with it
// the source gets both, and the library's settings.
TEST_F(LocationPhotosSceneTest, IsCompletedFromTheSharedSelection) {
    compose(whole());
    LocationPhotosController alone;
    EXPECT_TRUE(
        container->completeScreen(typeid(LocationPhotosController), "LocationPhotos", &alone));
    EXPECT_FALSE(alone.viewModel);
    EXPECT_FALSE(alone.router);

    shareSelection();
    auto screen = openFromStoryboard();
    ASSERT_TRUE(screen);
    ASSERT_TRUE(screen->viewModel);
    ASSERT_TRUE(screen->router);
    EXPECT_EQ(screen->router->controller(), screen.get());
    ASSERT_TRUE(shows(*screen, 3));
    EXPECT_EQ(screen->cellAt(0)->cellModel()->identity, identity(mixed[2]));

    // The selection the source sets is the location screen's.
    screen->cellAt(0)->cellModel()->onSelected();
    auto preview = container->resolve<PhotoPreviewViewModel::Configuration>();
    ASSERT_TRUE(preview);
    preview.value()->setLocationHandler({});
    const auto stored = assetFor(mixed[2]).location;
    ASSERT_TRUE(stored);
    EXPECT_EQ(selections, (std::vector<Location>{Location{stored->latitude, stored->longitude}}));
}

// The album button opens the album list beside the source; the album chosen there is the one
// the source lists next.
TEST_F(LocationPhotosSceneTest, TheAlbumButtonOpensTheAlbumListWhoseChoiceTheSourceShows) {
    compose(whole());
    shareSelection();
    auto screen = openFromStoryboard();
    ASSERT_TRUE(screen);
    ASSERT_TRUE(shows(*screen, 3));

    ASSERT_TRUE(screen->filtersView()->onSelectedAlbumTap());
    screen->filtersView()->onSelectedAlbumTap()();
    clock->time->advanceBy(std::chrono::seconds(1));
    auto* albums = dynamic_cast<AlbumsListController*>(screen->presentedViewController());
    ASSERT_TRUE(albums);
    ASSERT_TRUE(clock->runUntil(
        [&] { return albums->tableView()->cellFor(QStringLiteral("Mixed")) != nullptr; }));
    test_support::click(albums->tableView()->cellFor(QStringLiteral("Mixed")));
    clock->time->advanceBy(std::chrono::seconds(1));
    ASSERT_TRUE(shows(*screen, 2));
    ASSERT_TRUE(clock->runUntil([&] {
        return screen->filtersView()->selectedAlbum() == std::optional<std::string>("Mixed");
    }));
    EXPECT_EQ(screen->presentedViewController(), nullptr);
}

// Without access the settings button opens Lumora's settings page, where the library's folders
// are chosen; with no navigation around the source, in one of its own.
TEST_F(LocationPhotosSceneTest, TheSettingsButtonOpensTheSettingsPage) {
    compose(declined());
    shareSelection();
    auto screen = openFromStoryboard();
    ASSERT_TRUE(screen);
    ASSERT_TRUE(clock->runUntil([&] { return !screen->goToSettingsButton()->isHidden(); }));
    test_support::click(screen->goToSettingsButton());
    clock->time->advanceBy(std::chrono::seconds(1));
    auto* navigation =
        dynamic_cast<kit::ui::NavigationController*>(screen->presentedViewController());
    ASSERT_TRUE(navigation);
    EXPECT_TRUE(dynamic_cast<SettingsController*>(navigation->topViewController()));
}

}  // namespace
