// The map source screen: the map with the pin at the shared selection, a hint above it, the map
// type menu, the my-location and search buttons, and a button that brings the pin back into
// view. A click on the map or a dragged pin sets the selection. Main thread only.
#pragma once

#include <QPointF>
#include <functional>
#include <memory>
#include <optional>

#include "kit/maps/Coordinate.h"
#include "kit/ui/ViewController.h"
#include "lumora/Scenes/Location/Map/LocationMapRouter.h"
#include "lumora/Scenes/Location/Map/LocationMapViewModel.h"
#include "rx/DisposeBag.h"
#include "rx/Scheduler.h"
#include "rx/SerialDisposable.h"

class InfoTextHosting;
class MenuButtonHosting;
class PassThroughView;
class PinDrop;

namespace kit::maps {
class MapView;
class TileService;
}  // namespace kit::maps

namespace kit::ui {
class Button;
}

class LocationMapController : public kit::ui::ViewController {
public:
    // The region shown around the pin: metres north to south and east to west.
    static constexpr double kPinRegionMeters = 10000;
    // A pin glides to a new place in this many equal steps over this many seconds.
    static constexpr int kPinMoveSteps = 30;
    static constexpr double kPinMoveDuration = 0.35;
    static constexpr int kButtonSide = 44;

    LocationMapController();
    ~LocationMapController() override;

    std::shared_ptr<LocationMapViewModel> viewModel;
    std::unique_ptr<LocationMapRouter> router;
    // Where the user can allow the position again; nothing happens while none is wired.
    std::function<void()> openLocationSettings;
    // Online tiles for the map, set before the view loads; without them the map is offline.
    std::shared_ptr<kit::maps::TileService> tileService;
    // Runs the pin's steps; the app's main scheduler when null.
    rx::SchedulerPtr scheduler;

    kit::maps::MapView* mapView() const { return mapView_; }
    InfoTextHosting* infoText() const { return infoText_; }
    MenuButtonHosting* mapModeMenuButton() const { return mapModeMenuButton_; }
    kit::ui::Button* myLocationButton() const { return myLocationButton_; }
    kit::ui::Button* searchButton() const { return searchButton_; }
    kit::ui::Button* returnToPinButton() const { return returnToPinButton_; }
    // The layer over the map that holds every control.
    PassThroughView* controlsView() const { return controls_; }
    // Absent until the first selection.
    const std::shared_ptr<PinDrop>& pin() const { return pin_; }

    void viewDidLoad() override;

protected:
    void loadView() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void layoutViews();
    void bindMapType(const std::shared_ptr<LocationMapViewModel>& model);
    void bindPermission(const std::shared_ptr<LocationMapViewModel>& model);
    void showPin(const Location& location);
    void movePin(kit::maps::Coordinate target);
    void showRegion(kit::maps::Coordinate center);
    void updateReturnToPin();
    void mapTapped(QPointF point);
    void pinDragged();
    void myLocationTapped();
    void searchTapped();
    void returnToPinTapped();

    kit::maps::MapView* mapView_ = nullptr;
    PassThroughView* controls_ = nullptr;
    InfoTextHosting* infoText_ = nullptr;
    MenuButtonHosting* mapModeMenuButton_ = nullptr;
    kit::ui::Button* myLocationButton_ = nullptr;
    kit::ui::Button* searchButton_ = nullptr;
    kit::ui::Button* returnToPinButton_ = nullptr;

    std::shared_ptr<PinDrop> pin_;
    // The steps of the pin's move under way; a new move ends them.
    rx::SerialDisposable pinMove_;
    std::optional<Location> latestPin_;
    std::optional<Location> lastTap_;
    LocationPermission permission_ = LocationPermission::notAsk;
    bool pinOutOfView_ = false;
    rx::DisposeBag bag_;
};
