/*
 * Runs the map source of the location screen. loadView builds the map, a mouse-transparent hint
 * and a pass-through layer of buttons, and an event filter on the root relays resizes to
 * layoutViews. viewDidLoad connects the map and button signals, then binds the view model's map
 * type, permission and dropped-pin stream. Taps and drags send a location to the view model
 * through setPinDroppedCoordinates, and the pin is drawn only from what pinDroppedCoordinates
 * emits back. That drawing happens in showPin, which creates the pin once and then animates it in
 * steps. latestPin_ and the map's visible rect decide whether the return-to-pin button shows.
 */
#include "lumora/Scenes/Location/Map/LocationMapController.h"

#include <QEvent>
#include <QShortcut>
#include <algorithm>
#include <chrono>
#include <vector>

#include "kit/maps/view/MapView.h"
#include "kit/maps/view/TileService.h"
#include "kit/ui/AlertController.h"
#include "kit/ui/Button.h"
#include "kit/ui/Colors.h"
#include "kit/ui/Strings.h"
#include "lumora/Analytics/Analytics.h"
#include "lumora/Scenes/Location/LocationEvent.h"
#include "lumora/Scenes/Location/Map/MapPinImage.h"
#include "lumora/Scenes/Location/Map/PassThroughView.h"
#include "lumora/Scenes/Location/Map/PinDrop.h"
#include "lumora/Views/InfoText.h"
#include "lumora/Views/MenuButton.h"
#include "rx/CompositeDisposable.h"
#include "rx/MainScheduler.h"

using MapType = LocationMapViewModel::MapType;

namespace {

constexpr int kMargin = 16;
constexpr int kSpacing = 12;
// The seam left between stacked buttons, so the right-hand column reads as one strip.
constexpr int kHairline = 1;

QString text(const char* key) {
    return QString::fromStdString(kit::ui::localized(key));
}

// A square, unrounded button of side kButtonSide with the given symbol on systemGray5; layoutViews
// stacks these.
kit::ui::Button* mapButton(const char* symbol, QWidget* parent) {
    auto* button = new kit::ui::Button(symbol, {}, parent);
    // The symbol's size follows the font, as on the menu button beside it.
    button->setFont(kit::ui::systemFont(17));
    button->setBackgroundColor(kit::ui::namedColor("systemGray5"));
    button->setCornerRadius(0);
    button->setFixedSize(LocationMapController::kButtonSide, LocationMapController::kButtonSide);
    return button;
}

const char* permissionSymbol(LocationPermission permission) {
    switch (permission) {
        case LocationPermission::notAsk:
            return "location";
        case LocationPermission::denied:
            return "location.slash";
        case LocationPermission::authorized:
            return "location.fill";
    }
    // Reached only for a value outside the three permissions.
    return "location";
}

// "map_pin" in red, its tip on the place, for the user to drag.
kit::maps::AnnotationView pinDropView() {
    // Built once, on first use, and shared by every pin view.
    static const QImage image = mapPinImage();
    auto view = kit::maps::AnnotationView::withImage(image, kit::ui::namedColor("systemRed"));
    // Raised by half the image's height so its bottom edge, the tip, sits on the coordinate; for
    // example, a 40-high image shifts up 20.
    view.centerOffset = QPointF(0, -image.deviceIndependentSize().height() / 2);
    view.draggable = true;
    return view;
}

}  // namespace

LocationMapController::LocationMapController() = default;

LocationMapController::~LocationMapController() {
    // The bindings and the pin's steps call back into this screen: end them before its members.
    bag_.clear();
    pinMove_.dispose();
}

void LocationMapController::loadView() {
    auto* root = new QWidget;
    // This filter is the only way resizes of the root reach layoutViews; see eventFilter.
    root->installEventFilter(this);

    mapView_ = new kit::maps::MapView(tileService, kit::maps::MapRenderer(), root);
    mapView_->setAnnotationViewProvider(
        [](const kit::maps::Annotation& annotation) -> std::optional<kit::maps::AnnotationView> {
            // The user-location dot keeps the map's own look.
            if (dynamic_cast<const PinDrop*>(&annotation)) return pinDropView();
            return std::nullopt;
        });

    controls_ = new PassThroughView(root);
    // Only a hint: a click on it, or beside its plate, is a click on the map. It sits beside the
    // controls' layer rather than in it, as that layer draws only where its controls are.
    infoText_ = new InfoTextHosting(root);
    infoText_->setAttribute(Qt::WA_TransparentForMouseEvents);
    mapModeMenuButton_ = new MenuButtonHosting(controls_);
    myLocationButton_ = mapButton(permissionSymbol(LocationPermission::notAsk), controls_);
    searchButton_ = mapButton("magnifyingglass", controls_);
    returnToPinButton_ = mapButton("mappin.and.ellipse", controls_);
    // Stays hidden until updateReturnToPin finds the pin outside the visible rect.
    returnToPinButton_->hide();

    setView(root);
}

bool LocationMapController::eventFilter(QObject* watched, QEvent* event) {
    // Only resizes of the root view trigger a relayout; every event then goes to the base filter,
    // whose answer is returned.
    if (event->type() == QEvent::Resize && isViewLoaded() && watched == view()) layoutViews();
    return kit::ui::ViewController::eventFilter(watched, event);
}

void LocationMapController::layoutViews() {
    // Also called from viewDidLoad; it does nothing until the view and the map exist.
    if (!isViewLoaded() || !mapView_) return;
    const int width = view()->width();
    const int height = view()->height();
    mapView_->setGeometry(0, 0, width, height);
    controls_->setGeometry(0, 0, width, height);

    // Clamped at 0 so a window narrower than two margins never asks for a negative width.
    const int textWidth = std::max(0, width - 2 * kMargin);
    const int textHeight = infoText_->hostedView()->heightForWidth(textWidth);
    infoText_->setGeometry(kMargin, kSpacing, textWidth, textHeight);
    // The hosting's layout would give the text its one-line height; wrapped, it needs more.
    infoText_->hostedView()->setFixedHeight(textHeight);

    // One column at the right edge: the map's own controls, then the way back to the pin.
    const int x = width - kMargin - kButtonSide;
    // For example, a hint 20 high puts the first button at y = 12 + 20 + 12 = 44, and each later
    // button sits kButtonSide + 1 below the last.
    int y = kSpacing + textHeight + kSpacing;
    for (QWidget* button :
         {static_cast<QWidget*>(mapModeMenuButton_), static_cast<QWidget*>(myLocationButton_),
          static_cast<QWidget*>(searchButton_)}) {
        button->setGeometry(x, y, kButtonSide, kButtonSide);
        y += kButtonSide + kHairline;
    }
    // y is already one seam past the last button. Dropping that seam and adding kSpacing leaves a
    // full gap, which sets return-to-pin apart from the map's own controls.
    returnToPinButton_->setGeometry(x, y - kHairline + kSpacing, kButtonSide, kButtonSide);
}

void LocationMapController::viewDidLoad() {
    infoText_->setText(text("MOVE_PIN_SET_LOCATION"));
    mapModeMenuButton_->setConfiguration(
        MenuButton::Configuration{"square.3.layers.3d.top.filled"});
    // Laid out once here, because the hint text set above changes its wrapped height; later sizes
    // arrive through the resize filter.
    layoutViews();

    QObject::connect(mapView_, &kit::maps::MapView::tapped, this,
                     [this](QPointF point) { mapTapped(point); });
    QObject::connect(mapView_, &kit::maps::MapView::annotationDragged, this,
                     [this](kit::maps::Annotation* annotation) {
                         // Drags of any other annotation, such as the user-location dot, are
                         // ignored.
                         if (pin_ && annotation == pin_.get()) pinDragged();
                     });
    QObject::connect(mapView_, &kit::maps::MapView::regionChanged, this,
                     [this](bool) { updateReturnToPin(); });
    QObject::connect(myLocationButton_, &QAbstractButton::clicked, this,
                     [this] { myLocationTapped(); });
    QObject::connect(searchButton_, &QAbstractButton::clicked, this, [this] { searchTapped(); });
    // Anywhere in the window while the map shows, unless something covers it already.
    auto* find = new QShortcut(QKeySequence::Find, view(), nullptr, nullptr, Qt::WindowShortcut);
    QObject::connect(find, &QShortcut::activated, this, [this] {
        // Climbs to the topmost controller. A screen presented from it, or a hidden map, blocks
        // the shortcut.
        const kit::ui::ViewController* top = this;
        while (top->parent()) top = top->parent();
        if (view()->isVisible() && !top->presentedViewController()) searchTapped();
    });
    searchButton_->setToolTip(text("TOOLTIP_SEARCH_PLACES"));
    myLocationButton_->setToolTip(text("TOOLTIP_MY_LOCATION"));
    returnToPinButton_->setToolTip(text("TOOLTIP_RETURN_TO_PIN"));
    QObject::connect(returnToPinButton_, &QAbstractButton::clicked, this,
                     [this] { returnToPinTapped(); });

    // Without a view model the map and controls still show, but nothing is bound and no pin ever
    // appears.
    if (!viewModel) return;
    bindMapType(viewModel);
    bindPermission(viewModel);
    viewModel->pinDroppedCoordinates
        .subscribe([this](const Location& location) { showPin(location); })
        .disposed(bag_);
}

void LocationMapController::bindMapType(const std::shared_ptr<LocationMapViewModel>& model) {
    // Each emission rebuilds the whole menu, marking the current type, so the menu cannot lag
    // behind the model.
    model->mapType
        .subscribe([this](MapType current) {
            mapView_->setMapType(LocationMapViewModel::platformType(current));
            std::vector<MenuButton::MenuOption> options;
            for (MapType type : LocationMapViewModel::kMapTypes) {
                options.push_back(
                    {text(LocationMapViewModel::titleKey(type)), type == current, [this, type] {
                         // The choice is logged and sent to the view model; the map itself changes
                         // only when mapType emits back.
                         Analytics::log(LocationEvent::switchMapType(
                             LocationMapViewModel::platformType(type)));
                         if (viewModel) viewModel->changeMapType(type);
                     }});
            }
            mapModeMenuButton_->setMenuOptions(std::move(options));
        })
        .disposed(bag_);
}

void LocationMapController::bindPermission(const std::shared_ptr<LocationMapViewModel>& model) {
    // Deduplicated, so the symbol is reset only on a real change. permission_ is the value
    // myLocationTapped switches on.
    model->locationPermission.distinctUntilChanged()
        .subscribe([this](LocationPermission permission) {
            permission_ = permission;
            myLocationButton_->setSymbolName(permissionSymbol(permission));
        })
        .disposed(bag_);
}

void LocationMapController::showPin(const Location& location) {
    latestPin_ = location;
    // A tap on the same place again counts once the pin has been somewhere else.
    if (lastTap_ && *lastTap_ != location) lastTap_.reset();
    const kit::maps::Coordinate coordinate = location.toCoordinate();
    // The first location creates the pin and centers the region on it; later locations only move
    // the existing pin.
    if (!pin_) {
        showRegion(coordinate);
        pin_ = std::make_shared<PinDrop>(coordinate);
        mapView_->addAnnotation(pin_);
    }
    // For a pin just created this returns at once, since the pin already stands on the target.
    movePin(coordinate);
    // The region recenters only when the target is off screen, so a move within view leaves the
    // user's framing alone.
    if (!mapView_->visibleRectContains(coordinate)) showRegion(coordinate);
    updateReturnToPin();
}

// Steps add to wherever the pin is, so a pin pulled along by the mouse keeps its offset; the
// last step lands on the target exactly. A new move first ends the steps of the one before and
// starts from where that one left the pin, so overlapping moves end on the newest place.
void LocationMapController::movePin(kit::maps::Coordinate target) {
    // Ends the previous move's pending steps before anything else, even when this call then
    // returns early.
    pinMove_.set(rx::Disposable());
    if (!pin_ || pin_->coordinate() == target) return;
    const kit::maps::Coordinate from = pin_->coordinate();
    // For example, with 4 steps, moving latitude from 10 to 12 adds 0.5 per step.
    const double latitudeStep = (target.latitude - from.latitude) / kPinMoveSteps;
    const double longitudeStep = (target.longitude - from.longitude) / kPinMoveSteps;
    // An injected scheduler replaces the main one when set.
    const rx::SchedulerPtr steps = scheduler ? scheduler : rx::mainScheduler();
    // Weak, so a pin that is released mid-move turns the remaining steps into no-ops.
    const std::weak_ptr<PinDrop> weak = pin_;
    rx::CompositeDisposable move;
    for (int k = 1; k <= kPinMoveSteps; ++k) {
        // The steps are spaced evenly: step k fires after k / kPinMoveSteps of kPinMoveDuration.
        const auto at = std::chrono::duration_cast<rx::Scheduler::Duration>(
            std::chrono::duration<double>(k * kPinMoveDuration / kPinMoveSteps));
        move.add(steps->scheduleAfter(
            at, [weak, target, latitudeStep, longitudeStep, last = k == kPinMoveSteps] {
                const auto pin = weak.lock();
                if (!pin) return;
                const kit::maps::Coordinate now = pin->coordinate();
                pin->setCoordinate(last ? target
                                        : kit::maps::Coordinate{now.latitude + latitudeStep,
                                                                now.longitude + longitudeStep});
            }));
    }
    // Held here so a later move, a drag or the destructor can cancel all remaining steps at once.
    pinMove_.set(move.asDisposable());
}

void LocationMapController::showRegion(kit::maps::Coordinate center) {
    // The region spans kPinRegionMeters in both directions around the center.
    mapView_->setRegion(center, kPinRegionMeters, kPinRegionMeters, true);
}

void LocationMapController::updateReturnToPin() {
    const bool outside = latestPin_ && !mapView_->visibleRectContains(latestPin_->toCoordinate());
    // Called on every region change, but only a change of state touches the button, so most calls
    // stop here.
    if (outside == pinOutOfView_) return;
    pinOutOfView_ = outside;
    returnToPinButton_->setVisible(outside);
}

void LocationMapController::mapTapped(QPointF point) {
    const Location location = Location::fromCoordinate(mapView_->convertPointToCoordinate(point));
    // A repeated tap on the same converted location is dropped until showPin clears lastTap_ once
    // the pin has moved elsewhere.
    if (lastTap_ == location) return;
    lastTap_ = location;
    Analytics::log(LocationEvent::tapOnMap());
    if (viewModel) viewModel->setPinDroppedCoordinates(location);
}

// The pin already stands where it was let go: that place becomes the selection.
void LocationMapController::pinDragged() {
    // Cancels any running step animation, so it cannot pull the pin away from where it was
    // released.
    pinMove_.set(rx::Disposable());
    if (viewModel)
        viewModel->setPinDroppedCoordinates(Location::fromCoordinate(pin_->coordinate()));
}

void LocationMapController::myLocationTapped() {
    Analytics::log(LocationEvent::setMyLocationClicked());
    if (!viewModel) return;
    // notAsk asks for permission and authorized requests the position; only denied falls through
    // to the alert.
    switch (permission_) {
        case LocationPermission::notAsk:
            viewModel->askLocationPermission();
            return;
        case LocationPermission::authorized:
            viewModel->askCurrentLocation();
            return;
        case LocationPermission::denied:
            break;
    }
    auto alert = std::make_shared<kit::ui::AlertController>(text("INITIAL_MAP_PLACEMENT"),
                                                            text("LOCATION_DENIED_TEXT"));
    // Weak, so the alert's action does not keep the screen alive; if the screen is gone or
    // openLocationSettings is unset, the button does nothing.
    std::weak_ptr<kit::ui::ViewController> weak = weak_from_this();
    alert->addAction({text("GO_TO_SETTINGS"), kit::ui::AlertActionStyle::normal, [weak] {
                          const auto self = weak.lock();
                          auto* screen = static_cast<LocationMapController*>(self.get());
                          if (screen && screen->openLocationSettings)
                              screen->openLocationSettings();
                      }});
    present(alert, true);
}

void LocationMapController::searchTapped() {
    Analytics::log(LocationEvent::searchClicked());
    if (!router || !viewModel) return;
    // The search screen gets the view model's setter, so a picked result takes the same path as a
    // tap and returns through pinDroppedCoordinates.
    router->navigate(LocationMapSegue::toSearch({viewModel->setPinDroppedCoordinates}));
}

void LocationMapController::returnToPinTapped() {
    Analytics::log(LocationEvent::goToPinClicked());
    // Recenters on the pin's drawn coordinate, which can differ from latestPin_ while a move is
    // still animating.
    if (pin_) showRegion(pin_->coordinate());
}
