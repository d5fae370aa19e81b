// The location screen driven from the real window: opening it from the editor, the map source
// inside it, the search over it, and the confirmation through to the finish screen.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "EndToEnd/AppWindowFixture.h"
#include "support/AnalyticsEventLog.h"

class ActionButton;
class LocationController;
class LocationMapController;
class MapSearchController;
class MapSearchItem;
namespace kit::ui {
class AlertController;
class NavigationController;
class ViewController;
}  // namespace kit::ui

namespace app_window_test {

struct Coordinate {
    double latitude = 0;
    double longitude = 0;
};

// What exiftool reads as the file's position; none without GPS tags.
std::optional<Coordinate> gpsOf(const fs::path& file);

class LocationFlowTest : public AppWindowTest {
protected:
    void SetUp() override;

    kit::ui::NavigationController* navigation() const;
    LocationController* location() const;
    // The source the location screen shows; null while there is none.
    kit::ui::ViewController* source() const;
    LocationMapController* map() const;
    MapSearchController* search() const;
    kit::ui::AlertController* alert() const;
    ActionButton* updateButton() const;
    std::vector<fs::path> selectedFiles() const;

    // "Edit location" in the editor, until the map shows inside the location screen.
    void openLocation();
    // Chooses the named row of the search for `typed`, until the search has closed.
    void searchAndChoose(const QString& typed, const std::function<bool(MapSearchItem&)>& row);
    // UPDATE_PHOTOS, then UPDATE in the confirmation, through the finish screen back to the
    // empty editor.
    void confirmUpdate();

    std::shared_ptr<test_support::AnalyticsEventLog> events_ =
        std::make_shared<test_support::AnalyticsEventLog>();
};

}  // namespace app_window_test
