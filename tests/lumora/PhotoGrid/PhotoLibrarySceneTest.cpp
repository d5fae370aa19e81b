#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <future>

#include "PhotoGrid/GridFixture.h"
#include "Routing/RoutingTestSupport.h"
#include "di/Container.h"
#include "kit/ui/Animation.h"
#include "kit/ui/CollectionView.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/Storyboard.h"
#include "kit/ui/TableView.h"
#include "kit/ui/ViewController.h"
#include "kit/ui/Window.h"
#include "lumora/Platform/PhotoLibrary/PhotoLibraryRegistration.h"
#include "lumora/Routing/AppStoryboard.h"
#include "lumora/Scenes/AlbumsList/AlbumsListController.h"
#include "lumora/Scenes/AlbumsList/AlbumsListScene.h"
#include "lumora/Scenes/PhotoLibrary/Filters/FiltersViewHosting.h"
#include "lumora/Scenes/PhotoLibrary/PhotoLibraryController.h"
#include "lumora/Scenes/PhotoLibrary/PhotoLibraryScene.h"
#include "rx/MainScheduler.h"

using namespace photo_grid_test;

namespace {

// Screens made by the registration deliver on the app's main scheduler: the test's clock here,
// so nothing reaches a widget from the library's threads.
class PhotoGridSceneTest : public GridTest {
protected:
    void SetUp() override {
        GridTest::SetUp();
        rx::setMainScheduler(clock);
    }
    void TearDown() override {
        rx::setMainScheduler(nullptr);
        GridTest::TearDown();
    }
};

// The screen gets its view model only from a configuration an opener left in the container;
// with one it also gets its router, the settings page and the add-folders picker, which widens a
// limited grant.
TEST_F(PhotoGridSceneTest, CompletesTheScreenFromTheOpenersConfiguration) {
    di::Container container;
    auto library = openLibrary(only({tripFolder}));
    drain(*library);
    container.registerInstance(library);
    registerPhotoLibraryRepositories(container);
    std::vector<QString> titles;
    registerPhotoLibraryScene(container,
                              [&](QWidget*, const QString& title, kit::ui::FolderChoice done) {
                                  titles.push_back(title);
                                  done({locatedFolder});
                              });

    PhotoLibraryController withoutConfiguration;
    EXPECT_TRUE(container.completeScreen(typeid(PhotoLibraryController), "PhotoLibrary",
                                         &withoutConfiguration));
    EXPECT_FALSE(withoutConfiguration.viewModel);
    EXPECT_FALSE(withoutConfiguration.router);

    int closes = 0;
    PhotoLibraryViewModel::Configuration configuration;
    configuration.onClose = [&] { ++closes; };
    container.registerFactory<PhotoLibraryViewModel::Configuration>(
        di::Scope::perRequest, [configuration](di::Resolver&) {
            return std::make_shared<PhotoLibraryViewModel::Configuration>(configuration);
        });
    PhotoLibraryController controller;
    ASSERT_TRUE(
        container.completeScreen(typeid(PhotoLibraryController), "PhotoLibrary", &controller));
    ASSERT_TRUE(controller.viewModel);
    ASSERT_TRUE(controller.router);
    EXPECT_EQ(controller.router->controller(), &controller);
    controller.viewModel->onClose();
    EXPECT_EQ(closes, 1);

    // The settings button asks for the library's folders again.
    EXPECT_TRUE(controller.openSettings);
    ASSERT_TRUE(controller.presentLimitedLibraryPicker);
    controller.presentLimitedLibraryPicker(controller);
    ASSERT_EQ(titles.size(), 1u);
    drain(*library);
    const auto granted = library->grantedFolders();
    EXPECT_NE(std::find(granted.begin(), granted.end(), locatedFolder), granted.end());
}

void click(QWidget* widget) {
    const QPoint at = widget->rect().center();
    QMouseEvent press(QEvent::MouseButtonPress, at, widget->mapToGlobal(at), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, widget->mapToGlobal(at), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &release);
}

// Through the app's storyboard: the grid opens in its navigation, the album button opens the
// album list, and the album chosen there is what the grid shows next.
TEST_F(PhotoGridSceneTest, AlbumButtonOpensTheAlbumListWhoseChoiceTheGridShows) {
    // Transitions take time, as in the app: a list closed by its own tap outlives that tap.
    kit::ui::setAnimationScheduler(clock);
    auto container = std::make_shared<di::Container>();
    openWith(whole());
    container->registerInstance(library);
    registerPhotoLibraryRepositories(*container);
    registerPhotoLibraryScene(*container);
    registerAlbumsListScene(*container);
    QString error;
    auto storyboard = loadAppStoryboard(container.get(), &error);
    ASSERT_TRUE(storyboard) << error.toStdString();
    container->registerInstance(std::make_shared<PhotoLibraryViewModel::Configuration>());

    auto root = std::make_shared<kit::ui::ViewController>();
    auto window = routing_testing::shownWindow(root);
    auto navigation = std::dynamic_pointer_cast<kit::ui::NavigationController>(
        storyboard->instantiateViewController(QStringLiteral("PhotoLibraryNavigation")));
    ASSERT_TRUE(navigation);
    root->present(navigation, false);
    auto* grid = dynamic_cast<PhotoLibraryController*>(navigation->topViewController());
    ASSERT_TRUE(grid);
    ASSERT_TRUE(grid->viewModel);
    const auto shows = [&](int count) {
        return clock->runUntil([&] {
            return grid->grid()->cellAt({0, count - 1}) && !grid->grid()->cellAt({0, count});
        });
    };
    ASSERT_TRUE(shows(6));

    ASSERT_TRUE(grid->filtersView()->onSelectedAlbumTap());
    grid->filtersView()->onSelectedAlbumTap()();
    clock->time->advanceBy(std::chrono::seconds(1));
    // The navigation that holds the grid presents the sheet.
    auto* albums = dynamic_cast<AlbumsListController*>(navigation->presentedViewController());
    ASSERT_TRUE(albums);
    ASSERT_TRUE(clock->runUntil(
        [&] { return albums->tableView()->cellFor(QStringLiteral("Trip")) != nullptr; }));
    click(albums->tableView()->cellFor(QStringLiteral("Trip")));
    clock->time->advanceBy(std::chrono::seconds(1));
    ASSERT_TRUE(shows(5));
    ASSERT_TRUE(clock->runUntil([&] {
        return grid->filtersView()->selectedAlbum() == std::optional<std::string>("Trip");
    }));
    EXPECT_EQ(navigation->presentedViewController(), nullptr);
    window.reset();
    kit::ui::setAnimationScheduler(nullptr);
}

}  // namespace
