// The settings page in the real app window: the editor's gear opens it, online maps switched
// off there turn the app's tiles off (and stay off after a restart), and new photo folders
// chosen there reach the photo grid that is open beneath it without reopening it.
#include <QAbstractButton>

#include "EndToEnd/AppWindowFixture.h"
#include "di/Container.h"
#include "kit/maps/view/TileService.h"
#include "kit/services/UserDefaults.h"
#include "kit/ui/AlertController.h"
#include "kit/ui/CollectionView.h"
#include "kit/ui/FolderChooser.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/Strings.h"
#include "kit/ui/TableView.h"
#include "kit/ui/Window.h"
#include "lumora/Scenes/Editor/EditorController.h"
#include "lumora/Scenes/Editor/EditorScreen.h"
#include "lumora/Scenes/PhotoLibrary/PhotoLibraryController.h"
#include "lumora/Scenes/Settings/OpenSettings.h"
#include "lumora/Scenes/Settings/RowMenuCell.h"
#include "lumora/Scenes/Settings/SettingsController.h"
#include "lumora/Views/SelectPhotoStack.h"

namespace app_window_test {
namespace {

using kit::maps::MapType;

class SettingsEndToEndTest : public AppWindowTest {
protected:
    SettingsController* settings() const {
        return dynamic_cast<SettingsController*>(delegate_->topViewController());
    }
    // Waits for the page to be on top with its rows, then clicks the row.
    void tapRow(const char* key) {
        // Once the page has come in: a click lands where the row is drawn.
        ASSERT_TRUE(waitUntil([&] {
            return settings() && settings()->isAppeared() &&
                   settings()->tableView()->cellFor(text(key)) &&
                   settings()->tableView()->cellFor(text(key))->isVisible();
        })) << "no "
            << key << " row";
        click(settings()->tableView()->cellFor(text(key)));
    }
    std::shared_ptr<kit::maps::TileService> tiles() const {
        return delegate_->dependencyContainer()->resolve<kit::maps::TileService>().value();
    }
    QAbstractButton* barButton(kit::ui::NavigationController& navigation, const QString& title) {
        for (auto* button : navigation.navigationBar()->findChildren<QAbstractButton*>()) {
            if (button->text() == title && button->isVisible()) return button;
        }
        return nullptr;
    }
};

TEST_F(SettingsEndToEndTest, GearOpensTheSettingsWhereOnlineMapsGoOffForGood) {
    auto* navigation =
        dynamic_cast<kit::ui::NavigationController*>(delegate_->window()->rootViewController());
    ASSERT_NE(navigation, nullptr);
    ASSERT_TRUE(waitUntil([&] { return barButton(*navigation, text("SETTINGS")) != nullptr; }));
    click(barButton(*navigation, text("SETTINGS")));
    ASSERT_TRUE(waitUntil([&] { return settings() != nullptr; })) << "the gear opened nothing";
    EXPECT_EQ(navigation->topViewController(), settings()) << "pushed above the editor";
    ASSERT_TRUE(tiles()->source(MapType::standard)) << "online by default";

    tapRow("ONLINE_MAPS");
    EXPECT_FALSE(tiles()->source(MapType::standard));
    EXPECT_FALSE(tiles()->isActive(MapType::standard));
    EXPECT_EQ(tiles()->layer(MapType::standard), std::nullopt);
    ASSERT_TRUE(waitUntil([&] {
        auto* row =
            dynamic_cast<RowMenuCell*>(settings()->tableView()->cellFor(text("ONLINE_MAPS")));
        return row && row->viewModel() &&
               row->viewModel()->detail == kit::ui::localized("ONLINE_MAPS_OFF");
    }));

    ASSERT_NO_FATAL_FAILURE(relaunch());
    EXPECT_FALSE(tiles()->source(MapType::standard)) << "the choice outlives the app";
}

TEST_F(SettingsEndToEndTest, NewPhotoFoldersReachTheOpenGridWithoutReopeningIt) {
    const fs::path other = home_.root() / "Other";
    fs::create_directories(other);
    for (const char* name : {"dune.jpg", "cliff.jpg"}) {
        editing_test::writeImage(other / name, "JPG");
        editing_test::setTags(other / name, {"-DateTimeOriginal=2024:02:01 10:00:00"});
    }
    // The folder dialog, answered as a user who picks the other folder.
    std::vector<QString> asked;
    delegate_->dependencyContainer()->registerInstance(std::make_shared<kit::ui::FolderChooser>(
        [&asked, other](QWidget*, const QString& title, kit::ui::FolderChoice done) {
            asked.push_back(title);
            done({other});
        }));

    click(screen().selectPhotoStack());
    ASSERT_TRUE(waitUntil([&] {
        return grid() && grid()->grid()->cellCount() == 5 && !grid()->blurCoverView()->isVisible();
    })) << "the grid never showed the library";
    PhotoLibraryController* open = grid();

    openSettings(*open);
    tapRow("PHOTO_FOLDERS");
    ASSERT_TRUE(waitUntil([&] {
        auto* alert = dynamic_cast<kit::ui::AlertController*>(delegate_->topViewController());
        return alert && alert->alertTitle() == text("PHOTO_ACCESS_TITLE");
    })) << "no choice of folders";
    auto* alert = dynamic_cast<kit::ui::AlertController*>(delegate_->topViewController());
    ASSERT_TRUE(alert->tapAction(text("PHOTO_ACCESS_SELECT")));
    ASSERT_TRUE(waitUntil([&] {
        auto* row = settings() ? dynamic_cast<RowMenuCell*>(
                                     settings()->tableView()->cellFor(text("PHOTO_FOLDERS")))
                               : nullptr;
        return row && row->viewModel() && row->viewModel()->detail &&
               row->viewModel()->detail->find("Other") != std::string::npos;
    })) << "the row never showed the new folder";
    EXPECT_EQ(asked.size(), 1u);

    // Back to the grid that stayed open under the page: it shows the new folder's photos.
    ASSERT_NE(open->navigationController(), nullptr);
    // As a user clicks back: a click while the bar still moves is lost, so again until it takes.
    kit::ui::NavigationController* navigation = open->navigationController();
    ASSERT_TRUE(waitUntil([&] { return navigation->popViewController(true) != nullptr; }));
    ASSERT_TRUE(waitUntil([&] { return grid() == open; }))
        << typeid(*delegate_->topViewController()).name() << " on top";
    // Only the two photos of the new folder are left, and shown.
    const auto shows = [&](int position) { return open->grid()->cellAt({0, position}) != nullptr; };
    EXPECT_TRUE(waitUntil([&] { return shows(0) && shows(1) && !shows(2); }))
        << "the grid still shows the old folder's photos";
}

}  // namespace
}  // namespace app_window_test
