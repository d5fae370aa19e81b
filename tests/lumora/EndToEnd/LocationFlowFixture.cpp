/*
 * Helpers shared by the location end-to-end tests, which find the screens of the running app and
 * drive them through the real window. Each finder casts one place in the controller tree: the
 * navigation root, its top screen, that screen's first child as the source, or the delegate's top
 * screen for the search and the alerts. It gives null while the screen there is of another type.
 * The step helpers click, then wait for the next screen, and are meant to run in order:
 * choosePhotos, openLocation, optionally searchAndChoose, then confirmUpdate. SetUp points
 * analytics at events_, so every test can read the events sent.
 */
#include "EndToEnd/LocationFlowFixture.h"

#include <QLineEdit>

#include "kit/maps/view/MapView.h"
#include "kit/ui/AlertController.h"
#include "kit/ui/Button.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/Window.h"
#include "lumora/Analytics/Analytics.h"
#include "lumora/Scenes/Editor/EditorController.h"
#include "lumora/Scenes/Editor/EditorScreen.h"
#include "lumora/Scenes/Finish/FinishController.h"
#include "lumora/Scenes/Location/LocationController.h"
#include "lumora/Scenes/Location/Map/LocationMapController.h"
#include "lumora/Scenes/Location/Map/MapSearch/MapSearch.h"
#include "lumora/Scenes/Location/Map/MapSearch/MapSearchController.h"
#include "lumora/Scenes/Location/Map/MapSearch/MapSearchItem.h"
#include "lumora/Views/ActionButton.h"
#include "lumora/Views/ConfirmSelection.h"

namespace app_window_test {

using namespace editing_test;

// Both composite tags must be present; a file with only one of them counts as having no position.
std::optional<Coordinate> gpsOf(const fs::path& file) {
    const auto tags = exifTags(file);
    if (!tags.contains("Composite:GPSLatitude") || !tags.contains("Composite:GPSLongitude"))
        return std::nullopt;
    return Coordinate{tags["Composite:GPSLatitude"].get<double>(),
                      tags["Composite:GPSLongitude"].get<double>()};
}

void LocationFlowTest::SetUp() {
    AppWindowTest::SetUp();
    // When the base SetUp failed fatally, the test is already over, so no analytics provider is
    // installed.
    if (HasFatalFailure()) return;
    Analytics::setProvider(events_);
}

kit::ui::NavigationController* LocationFlowTest::navigation() const {
    // Null whenever the window's root is not a navigation controller.
    return dynamic_cast<kit::ui::NavigationController*>(delegate_->window()->rootViewController());
}

LocationController* LocationFlowTest::location() const {
    // Null unless the location screen is on top of the navigation stack, for example while the
    // editor or the finish screen is shown.
    return dynamic_cast<LocationController*>(navigation()->topViewController());
}

kit::ui::ViewController* LocationFlowTest::source() const {
    LocationController* screen = location();
    if (!screen || screen->children().empty()) return nullptr;
    // The first child is taken as the shown source; map() and the list and photo finders cast it
    // to their own type.
    return screen->children().front().get();
}

LocationMapController* LocationFlowTest::map() const {
    return dynamic_cast<LocationMapController*>(source());
}

MapSearchController* LocationFlowTest::search() const {
    // search() and alert() read the same top screen, so each is non-null only while that screen
    // has its type.
    return dynamic_cast<MapSearchController*>(delegate_->topViewController());
}

kit::ui::AlertController* LocationFlowTest::alert() const {
    return dynamic_cast<kit::ui::AlertController*>(delegate_->topViewController());
}

ActionButton* LocationFlowTest::updateButton() const {
    // The first ActionButton found under the confirmation view is taken as the update button.
    return location()->confirmSelectionView()->findChild<ActionButton*>();
}

std::vector<fs::path> LocationFlowTest::selectedFiles() const {
    std::vector<fs::path> files;
    for (const auto& asset : editorState().assets) files.push_back(asset.path);
    return files;
}

void LocationFlowTest::openLocation() {
    click(screen().editLocationButton());
    ASSERT_TRUE(waitUntil([&] {
        // A visible map is not enough: the width check waits until layout has given the map a real
        // size before any click lands on it.
        return map() && map()->mapView()->isVisible() && map()->mapView()->width() > 100;
    })) << "the map never showed";
}

void LocationFlowTest::searchAndChoose(const QString& typed,
                                       const std::function<bool(MapSearchItem&)>& row) {
    click(map()->searchButton());
    ASSERT_TRUE(waitUntil([&] { return search() && search()->searchView(); })) << "no search";
    type(search()->searchView()->textField(), typed);
    MapSearchItem* chosen = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        // The rows are scanned again on every poll until one matches; as the loop never breaks,
        // the last matching row wins.
        for (MapSearchItem* item : search()->searchView()->items()) {
            if (row(*item)) chosen = item;
        }
        return chosen != nullptr;
    })) << "no such row for "
        << typed.toStdString();
    click(chosen);
    ASSERT_TRUE(waitUntil([&] { return !search() && map() && map()->pin(); }))
        << "the search never closed with a pin";
}

void LocationFlowTest::confirmUpdate() {
    ASSERT_TRUE(waitUntil([&] { return location()->confirmSelectionView()->isActionEnabled(); }))
        << "the update never became possible";
    click(updateButton());
    ASSERT_TRUE(waitUntil([&] { return alert() != nullptr; })) << "no confirmation";
    kit::ui::AlertController* confirmation = alert();
    ASSERT_TRUE(confirmation->tapAction(text("UPDATE")));
    // Either outcome ends the wait: a second alert after the confirmation means the update failed,
    // and the finish screen means it succeeded.
    ASSERT_TRUE(waitUntil([&] {
        return (alert() && alert() != confirmation) ||
               dynamic_cast<FinishController*>(delegate_->topViewController());
    })) << "the update never ended";
    // The streamed message runs only when the assertion fails, which is when alert() is non-null,
    // so alertTitle() is not read through a null pointer.
    ASSERT_FALSE(alert()) << "the update failed: " << alert()->alertTitle().toStdString();
    finishAndReturn();
    // finishAndReturn must bring the navigation back to the editor itself, not to another screen.
    EXPECT_EQ(navigation()->topViewController(), editor_);
}

}  // namespace app_window_test
