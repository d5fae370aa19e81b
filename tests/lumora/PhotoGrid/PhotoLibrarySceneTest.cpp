#include <gtest/gtest.h>

#include <future>

#include "PhotoGrid/GridFixture.h"
#include "di/Container.h"
#include "kit/ui/ViewController.h"
#include "lumora/Platform/PhotoLibrary/PhotoLibraryRegistration.h"
#include "lumora/Scenes/PhotoLibrary/PhotoLibraryController.h"
#include "lumora/Scenes/PhotoLibrary/PhotoLibraryScene.h"

using namespace photo_grid_test;

namespace {

class PhotoGridSceneTest : public GridTest {};

// The screen gets its view model only from a configuration an opener left in the container;
// with one it also gets its router and the add-folders picker, which widens a limited grant.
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

    ASSERT_TRUE(controller.presentLimitedLibraryPicker);
    controller.presentLimitedLibraryPicker(controller);
    ASSERT_EQ(titles.size(), 1u);
    drain(*library);
    const auto granted = library->grantedFolders();
    EXPECT_NE(std::find(granted.begin(), granted.end(), locatedFolder), granted.end());
}

}  // namespace
