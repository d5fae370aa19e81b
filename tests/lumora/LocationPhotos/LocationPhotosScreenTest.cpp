// The photos source screen offscreen over the real library on virtual time: the grid and its
// layout under the filter bar, a tap opening the preview, the screens without content and
// without access, and the loading cover.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <chrono>

#include "LocationPhotos/LocationPhotosFixture.h"
#include "Routing/RoutingTestSupport.h"
#include "di/Container.h"
#include "kit/ui/ActivityIndicator.h"
#include "kit/ui/CollectionView.h"
#include "kit/ui/Strings.h"
#include "kit/ui/Window.h"
#include "lumora/Scenes/Location/Photos/LocationPhotosController.h"
#include "lumora/Scenes/Location/Photos/PhotoPreviewCollectionCell.h"
#include "lumora/Scenes/PhotoLibrary/Filters/FiltersViewHosting.h"
#include "lumora/Scenes/PhotoLibrary/PhotoCollectionCell.h"
#include "support/Clicks.h"

using namespace location_photos_test;
using namespace std::chrono_literals;

namespace {

QString text(const char* key) {
    return QString::fromStdString(kit::ui::localized(key));
}

class LocationPhotosScreenTest : public LocationPhotosTest {
protected:
    // The source as the location screen embeds it: filling an area 375 points wide.
    void open(std::shared_ptr<LocationPhotosViewModel> model, QSize size = {375, 600}) {
        controller = std::make_shared<LocationPhotosController>();
        controller->viewModel = std::move(model);
        controller->openSettings = [this] { ++settingsOpened; };
        std::shared_ptr<di::Container> unowned(std::shared_ptr<void>(), &container);
        controller->router = std::make_unique<LocationPhotosRouter>(unowned, controller.get());
        window = routing_testing::shownWindow(controller, size);
        ASSERT_TRUE(controller->isViewLoaded());
    }
    // Waits until the grid holds `count` photos, each with its thumbnail.
    bool showsPhotos(int count) {
        return clock->runUntil([&] {
            if (controller->cellAt(count)) return false;
            for (int i = 0; i < count; ++i) {
                auto* cell = controller->cellAt(i);
                if (!cell || cell->photoImageView()->showsPlaceholder()) return false;
            }
            return true;
        });
    }
    bool shown(QWidget* widget) const { return widget->isVisibleTo(controller->view()); }
    void render(const char* name) {
        const QByteArray folder = qgetenv("LUMORA_LOCATION_PHOTOS_RENDER_DIR");
        if (folder.isEmpty()) return;
        QCoreApplication::sendPostedEvents();
        QDir().mkpath(QString::fromLocal8Bit(folder));
        window->grab().save(QString::fromLocal8Bit(folder) + QStringLiteral("/") +
                            QString::fromUtf8(name) + QStringLiteral(".png"));
    }

    di::Container container;
    std::shared_ptr<LocationPhotosController> controller;
    std::unique_ptr<kit::ui::Window> window;
    int settingsOpened = 0;
};

// Newest first, four a row under the 90-point band of the filter bar: (375 - 10 - 6) / 4 =
// 89.75 points once the side insets apply (the second pass), drawn on whole pixels as 89. The
// bar names the album and the fixed filter, which cannot be changed here.
TEST_F(LocationPhotosScreenTest, ShowsTheLocatedPhotosFourARowBelowTheFilterBar) {
    openWith(whole());
    open(makeViewModel());
    ASSERT_TRUE(showsPhotos(3));
    EXPECT_EQ(controller->cellAt(0)->cellModel()->identity, identity(mixed[2]));
    EXPECT_EQ(controller->cellAt(1)->cellModel()->identity, identity(mixed[0]));
    EXPECT_EQ(controller->cellAt(2)->cellModel()->identity, identity(located));
    auto* grid = controller->grid();
    EXPECT_EQ(grid->viewport()->width(), 375);
    EXPECT_EQ(grid->itemSize(), QSize(89, 89));
    EXPECT_EQ(grid->frameFor({0, 0}), QRect(5, 90, 89, 89));
    EXPECT_EQ(grid->frameFor({0, 1}), QRect(5 + 89 + 2, 90, 89, 89));
    EXPECT_EQ(grid->columns(), 4);

    FiltersViewHosting* bar = controller->filtersView();
    ASSERT_TRUE(clock->runUntil([&] { return bar->selectedAlbum().has_value(); }));
    EXPECT_EQ(bar->selectedFilter(), AssetFilter::gpsOnly);
    EXPECT_FALSE(bar->setFilter());
    EXPECT_FALSE(bar->onCompactTap());
    EXPECT_TRUE(bar->onSelectedAlbumTap());
    EXPECT_EQ(bar->height(), 64);
    EXPECT_FALSE(shown(controller->noAccessLabel()));
    EXPECT_FALSE(shown(controller->goToSettingsButton()));
    EXPECT_FALSE(shown(controller->noContentLabel()));
    EXPECT_FALSE(shown(controller->blurCoverView()));
    EXPECT_FALSE(controller->activity()->isAnimating());
    render("photos-grid");

    // A new size lays the grid out again.
    window->resize(500, 600);
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(grid->itemSize(), QSize(121, 121));
    EXPECT_EQ(grid->frameFor({0, 2}), QRect(5 + 2 * 123, 90, 121, 121));
}

// A click on a photo opens its preview with the photo and a handler that makes the photo's own
// stored coordinate the location screen's selection.
TEST_F(LocationPhotosScreenTest, AClickOpensThePreviewWhoseHandlerSelectsThePhotosCoordinate) {
    openWith(whole());
    open(makeViewModel());
    ASSERT_TRUE(showsPhotos(3));
    for (int item : {1, 0}) {
        SCOPED_TRACE(item);
        test_support::click(controller->cellAt(item));
        auto configuration = container.resolve<PhotoPreviewViewModel::Configuration>();
        ASSERT_TRUE(configuration);
        const auto stored = assetFor(item == 0 ? mixed[2] : mixed[0]);
        EXPECT_EQ(configuration.value()->asset, stored);
        ASSERT_TRUE(configuration.value()->setLocationHandler);
        selections.clear();
        configuration.value()->setLocationHandler(Location{0, 0});
        ASSERT_TRUE(stored.location);
        EXPECT_EQ(selections,
                  (std::vector<Location>{{stored.location->latitude, stored.location->longitude}}));
    }
}

TEST_F(LocationPhotosScreenTest, AnAlbumWithoutLocatedPhotosSaysSo) {
    openWith(whole());
    open(makeViewModel());
    ASSERT_TRUE(showsPhotos(3));
    fetchedCollection->setSelectedCollection(folderAlbum(*library, tripFolder));
    ASSERT_TRUE(clock->runUntil([&] { return shown(controller->noContentLabel()); }));
    ASSERT_TRUE(clock->runUntil([&] {
        return !controller->cellAt(0) &&
               controller->filtersView()->selectedAlbum() == std::optional<std::string>("Trip");
    }));
    EXPECT_EQ(controller->noContentLabel()->text(), text("NO_PHOTOS_WITH_LOCATION"));
    EXPECT_FALSE(shown(controller->noAccessLabel()));
    EXPECT_FALSE(shown(controller->blurCoverView()));
    render("photos-no-content");

    fetchedCollection->setSelectedCollection(folderAlbum(*library, locatedFolder));
    ASSERT_TRUE(showsPhotos(1));
    EXPECT_FALSE(shown(controller->noContentLabel()));
}

// Without access: the explanation and the way to the library's settings, an empty grid and no
// spinner.
TEST_F(LocationPhotosScreenTest, WithoutAccessOffersTheSettings) {
    openWith(declined());
    open(makeViewModel());
    ASSERT_TRUE(clock->runUntil([&] { return shown(controller->noAccessLabel()); }));
    drain(*library);
    clock->time->advanceBy(1s);
    EXPECT_EQ(controller->noAccessLabel()->text(), text("NEED_AUTHORISATION_FOR_PHOTO_LIBRARY"));
    EXPECT_TRUE(shown(controller->goToSettingsButton()));
    EXPECT_EQ(controller->goToSettingsButton()->text(), text("GO_TO_SETTINGS"));
    EXPECT_FALSE(shown(controller->noContentLabel()));
    EXPECT_FALSE(shown(controller->blurCoverView()));
    EXPECT_FALSE(controller->activity()->isAnimating());
    EXPECT_EQ(controller->cellAt(0), nullptr);
    render("photos-no-access");

    test_support::click(controller->goToSettingsButton());
    EXPECT_EQ(settingsOpened, 1);
}

// The cover and the spinner show while the album is read, once 0.4 ms have passed.
TEST_F(LocationPhotosScreenTest, CoversTheGridWhileTheAlbumIsRead) {
    auto main = std::make_shared<rx::VirtualTimeScheduler>();
    auto useCases = std::make_shared<ScriptedUseCases>();
    useCases->permission.onNext(PhotoLibraryPermission::authorized);
    open(std::make_shared<LocationPhotosViewModel>(
        useCases, LocationViewModel::EmbedScreenConfiguration{}, main, main));
    main->advanceBy(399us);
    EXPECT_FALSE(shown(controller->blurCoverView()));
    main->advanceBy(1us);
    EXPECT_TRUE(shown(controller->blurCoverView()));
    EXPECT_TRUE(controller->activity()->isAnimating());
    EXPECT_TRUE(shown(controller->activity()));

    useCases->fetches.onNext({});
    main->advanceBy(0us);
    EXPECT_FALSE(shown(controller->blurCoverView()));
    EXPECT_FALSE(controller->activity()->isAnimating());
    EXPECT_TRUE(shown(controller->noContentLabel()));
}

// The side reads the insets of the pass before: (375 - 6) / 4 = 92.25 on the first pass, before
// the side insets exist, then (375 - 10 - 6) / 4 = 89.75, on whole pixels.
TEST(LocationPhotosFlowLayoutTest, FourARowBelowTheBarFromTheSecondPass) {
    kit::ui::CollectionView grid;
    grid.setAttribute(Qt::WA_DontShowOnScreen);
    grid.resize(375, 600);
    grid.show();
    ASSERT_EQ(grid.viewport()->width(), 375);
    LocationPhotosFlowLayout layout;
    layout.prepare(grid);
    EXPECT_EQ(grid.itemSize(), QSize(92, 92));
    EXPECT_EQ(grid.sectionInsets(), QMargins(5, 90, 5, 60));
    layout.prepare(grid);
    EXPECT_EQ(grid.itemSize(), QSize(89, 89));
    layout.prepare(grid);
    EXPECT_EQ(grid.itemSize(), QSize(89, 89));
    EXPECT_EQ(grid.sectionInsets(), QMargins(5, 90, 5, 60));
}

}  // namespace
