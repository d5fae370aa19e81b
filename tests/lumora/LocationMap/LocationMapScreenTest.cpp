// The map source screen offscreen over a real map view, on virtual time: the first pin and its
// 10 km region, taps, the pin's 30-step glide (also when moves overlap), the return-to-pin
// button, the map type menu, the my-location button in each permission, search and dragging.
// The location use cases are fakes at the edge of the machine.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QMouseEvent>
#include <QPainter>
#include <QTest>
#include <QWindow>
#include <chrono>
#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

#include "LocationMap/LocationMapTestSupport.h"
#include "Routing/RoutingTestSupport.h"
#include "di/Container.h"
#include "kit/maps/view/MapProjection.h"
#include "kit/maps/view/MapView.h"
#include "kit/services/UserDefaults.h"
#include "kit/ui/AlertController.h"
#include "kit/ui/Button.h"
#include "kit/ui/CheckMenu.h"
#include "kit/ui/Strings.h"
#include "lumora/Analytics/Analytics.h"
#include "lumora/Scenes/Location/Map/LocationMapController.h"
#include "lumora/Scenes/Location/Map/PinDrop.h"
#include "lumora/Views/InfoText.h"
#include "lumora/Views/MenuButton.h"
#include "support/TemporaryHome.h"

namespace {

using kit::maps::Coordinate;
using location_map_testing::EventLog;
using location_map_testing::FakeLocationUseCases;
using location_map_testing::SharedSelection;
using MapType = LocationMapViewModel::MapType;

// Fixed places in degrees of latitude and longitude. kParis seeds the selection in most tests;
// kLausanne stands in for a fed position or a search choice.
constexpr Location kParis{48.8584, 2.2945};
constexpr Location kLausanne{46.5197, 6.6323};

// Assertions compare against the same localized lookup the screen uses, so they hold whatever text
// the current strings give for a key.
QString text(const char* key) {
    return QString::fromStdString(kit::ui::localized(key));
}

// The mouse as the window system delivers it: Qt picks the widget under the point.
void sendToWindow(QWidget& window, QEvent::Type type, QPoint at) {
    // The event goes to the native QWindow rather than to a widget, so Qt's own hit-testing picks
    // the receiver. That lets the tests check what lies on top at a point: the hint plate, a
    // button or the map. The ASSERT only returns from this helper when the window has no handle.
    QWindow* handle = window.windowHandle();
    ASSERT_NE(handle, nullptr);
    // Press and move carry the left button as held. Release carries no buttons, because the button
    // is up by then. The global position is derived from the window's own mapping.
    QMouseEvent event(type, QPointF(at), QPointF(window.mapToGlobal(at)), Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(handle, &event);
}

// A click is a press and a release at one point, with no move in between, so the map should read
// it as a tap and not as a drag.
void clickInWindow(QWidget& window, QPoint at) {
    sendToWindow(window, QEvent::MouseButtonPress, at);
    sendToWindow(window, QEvent::MouseButtonRelease, at);
}

// The drag passes through the midpoint before reaching the end, so the receiver sees two moves.
// For example, (60,400) to (380,400) goes through (220,400).
void dragInWindow(QWidget& window, QPoint from, QPoint to) {
    sendToWindow(window, QEvent::MouseButtonPress, from);
    sendToWindow(window, QEvent::MouseMove, (from + to) / 2);
    sendToWindow(window, QEvent::MouseMove, to);
    sendToWindow(window, QEvent::MouseButtonRelease, to);
}

// Turns a span in degrees into metres with the library's constant. That is right for latitude as
// is; longitude spans also need the cos(latitude) factor applied in the region test.
double metres(double degrees) {
    return degrees * kit::maps::kMetersPerDegree;
}

// Runs on virtual time: nothing in the screen advances until a test calls settle, advance or
// advanceTo. Set the selection and permission subjects before open() if the screen should start
// with them, since both replay their latest value.
class LocationMapScreenTest : public routing_testing::VirtualTimeTest {
protected:
    void SetUp() override {
        VirtualTimeTest::SetUp();
        // A fresh defaults file in a temporary home, so the stored map type and other settings
        // start empty in every test.
        defaults = std::make_shared<kit::services::UserDefaults>(home.root() / "defaults.json");
        // Analytics is global, so it is pointed at this test's defaults and EventLog;
        // events->count then sees everything the screen reports.
        Analytics::setUserDefaults(defaults);
        Analytics::setProvider(events);
    }
    void TearDown() override {
        // The window goes first, then the controller, then the global analytics. This way no late
        // event from the screen lands in a provider that the next test no longer reads.
        window.reset();
        controller.reset();
        Analytics::reset();
        VirtualTimeTest::TearDown();
    }

    void open(QSize size = {390, 640}) {
        // The view model reads the fake use cases and the shared selection, and schedules its
        // streams and the glide on the virtual clock.
        viewModel = std::make_shared<LocationMapViewModel>(useCases, selection.configuration(),
                                                           defaults, clock);
        controller = std::make_shared<LocationMapController>();
        controller->viewModel = viewModel;
        controller->scheduler = clock;
        // Opening the settings is only counted here, so tests can check that the alert's action
        // reached it without leaving the screen.
        controller->openLocationSettings = [this] { ++settingsOpened; };
        // 390×640 by default, a narrow phone-like shape. The region and hint-wrapping checks
        // depend on the width being the narrow side.
        window = routing_testing::shownWindow(controller, size);
        settle();
    }
    // Streams, animations and posted layouts run as the app's loop would run them.
    void settle() {
        // A whole step of virtual time, well past the 0.35 s glide. After a settle, moves have
        // ended and posted layouts have run, so positions and visibility can be read directly.
        advance(1);
        QCoreApplication::sendPostedEvents();
    }
    void click(QWidget* widget) {
        // Clicks the widget's centre through the window, so the tap reaches it only if nothing
        // else is drawn over that point.
        clickInWindow(*window, widget->mapTo(window.get(), widget->rect().center()));
    }
    kit::maps::MapView& map() { return *controller->mapView(); }
    // Valid only once the screen has placed a pin; tests that read it start from a selection, a
    // fed position, a tap or a search choice.
    Coordinate pinAt() { return controller->pin()->coordinate(); }
    // Virtual time since the clock's zero, in seconds; a microsecond either side of a step is
    // well clear of the nanoseconds lost in rounding.
    double now() { return std::chrono::duration<double>(clock->clockNow()).count(); }
    void advanceTo(double seconds) {
        // Moves the clock to an absolute time, not by an amount. The cast truncates to whole
        // nanoseconds, which the ±1e-6 s margins in the glide tests absorb.
        clock->advanceTo(std::chrono::duration_cast<std::chrono::nanoseconds>(
            std::chrono::duration<double>(seconds)));
    }

    TemporaryHome home;
    std::shared_ptr<kit::services::UserDefaults> defaults;
    std::shared_ptr<EventLog> events = std::make_shared<EventLog>();
    std::shared_ptr<FakeLocationUseCases> useCases = std::make_shared<FakeLocationUseCases>();
    SharedSelection selection;
    std::shared_ptr<LocationMapViewModel> viewModel;
    std::shared_ptr<LocationMapController> controller;
    std::unique_ptr<kit::ui::Window> window;
    int settingsOpened = 0;
};

TEST_F(LocationMapScreenTest, OneSelectionShowsThePinThereInA10KilometreRegion) {
    selection.subject.onNext(kParis);
    useCases->permission.onNext(LocationPermission::authorized);
    open();
    ASSERT_NE(controller->pin(), nullptr);
    EXPECT_EQ(pinAt(), kParis.toCoordinate());
    ASSERT_EQ(map().annotations().size(), 1u);
    EXPECT_EQ(map().annotations().front(), controller->pin());
    // The region is read back from the map view itself, so it reflects what the screen asked for
    // after layout.
    const auto region = map().region();
    EXPECT_NEAR(region.center.latitude, kParis.latitude, 1e-6);
    EXPECT_NEAR(region.center.longitude, kParis.longitude, 1e-6);
    // The region fits the view's shape: 10 km across its narrow side.
    const double across =
        metres(region.longitudeDelta) * std::cos(kParis.latitude * std::numbers::pi / 180);
    // One degree of longitude at 48.8584° is about cos(48.8584°) ≈ 0.658 of one degree of
    // latitude. Whichever side is narrower must measure 10 km, give or take 100 m.
    EXPECT_NEAR(std::min(across, metres(region.latitudeDelta)), 10000, 100);
    // With a selection present and permission granted, the screen never subscribes to the device's
    // positions.
    EXPECT_EQ(useCases->positionSubscriptions, 0);
    EXPECT_FALSE(controller->returnToPinButton()->isVisible());
    EXPECT_EQ(controller->infoText()->text(), text("MOVE_PIN_SET_LOCATION"));
    // The hint wraps in a narrow view and gets the height of all its lines.
    auto* hint = controller->infoText()->hostedView();
    // A height for the current width above the one-line size hint means the text wraps. The second
    // check shows the layout gave it that full height.
    EXPECT_GT(hint->heightForWidth(hint->width()), hint->sizeHint().height());
    EXPECT_EQ(hint->height(), hint->heightForWidth(hint->width()));
    // And it is drawn over the map: no layer above the map clips it away.
    const QPoint plate = hint->mapTo(controller->view(), hint->plateRect().center());
    const QImage screen = controller->view()->grab().toImage();
    const QImage mapOnly = controller->mapView()->grab().toImage();
    EXPECT_NE(screen.pixelColor(plate), mapOnly.pixelColor(plate));
    EXPECT_EQ(controller->mapModeMenuButton()->configuration()->systemNameImage,
              "square.3.layers.3d.top.filled");

    // The pin's look: "map_pin" in red, its tip on the place, draggable.
    const auto view = map().viewFor(*controller->pin());
    // An image annotation that is draggable is what lets the drag test move the pin by its head.
    EXPECT_EQ(view.style, kit::maps::AnnotationView::Style::image);
    EXPECT_TRUE(view.draggable);
    QPointF anchor;
    // The render returns the anchor point, which the map places on the coordinate. Its y at the
    // image's bottom edge, within half a point, puts the pin's tip on the place.
    const QImage drawn = view.render(1, &anchor);
    EXPECT_NEAR(anchor.y(), drawn.deviceIndependentSize().height(), 0.5);
    // Samples the anchor's column at 15% of the height, inside the head. Red above 180 with green
    // below 90 reads as red.
    const QColor body = drawn.pixelColor(int(anchor.x()), int(drawn.height() * 0.15));
    EXPECT_GT(body.red(), 180);
    EXPECT_LT(body.green(), 90);
}

TEST_F(LocationMapScreenTest, AClickSetsTheSelectionAndTheSamePlaceTwiceCountsOnce) {
    selection.subject.onNext(kParis);
    open();
    const QPoint first(100, 420), second(220, 500);
    // The expected place is computed as the screen will: window point to map-view point, then to a
    // coordinate.
    const Location firstPlace = Location::fromCoordinate(
        map().convertPointToCoordinate(map().mapFrom(window.get(), first)));
    clickInWindow(*window, first);
    settle();
    // The same point clicked again gives the same place, so it is neither reported nor passed to
    // the setter. sets records every setter call, so a size of one proves the setter was not
    // called again.
    clickInWindow(*window, first);
    settle();
    EXPECT_EQ(events->count("location_screen_tap_on_map"), 1u);
    EXPECT_EQ(selection.sets, std::vector<Location>{firstPlace});
    EXPECT_EQ(pinAt(), firstPlace.toCoordinate());

    // The hint over the map does not stand in the way of a click.
    auto* hint = controller->infoText()->hostedView();
    const QPoint onHint = hint->mapTo(window.get(), hint->plateRect().center());
    // The click lands on the hint's plate yet reaches the map, raising the tap count to 2.
    clickInWindow(*window, onHint);
    settle();
    EXPECT_EQ(events->count("location_screen_tap_on_map"), 2u);

    // Once the pin has been elsewhere, the first place counts again.
    clickInWindow(*window, second);
    settle();
    clickInWindow(*window, first);
    settle();
    // After the pin has gone to the second place, the first place differs from the current one
    // again. So clicks three and four are both reported and both set.
    EXPECT_EQ(events->count("location_screen_tap_on_map"), 4u);
    ASSERT_EQ(selection.sets.size(), 4u);
    EXPECT_EQ(selection.sets.back(), firstPlace);
}

TEST_F(LocationMapScreenTest, ANewSelectionGlidesThePinIn30EqualStepsOver035Seconds) {
    selection.subject.onNext(kParis);
    open();
    // The glide starts from wherever the pin is when the new coordinate arrives.
    const Coordinate from = pinAt();
    const Location to{kParis.latitude + 0.01, kParis.longitude - 0.02};
    viewModel->setPinDroppedCoordinates(to);
    advance(0);
    const double start = now();
    // 0.35 s in 30 equal steps gives about 0.011667 s per step. Step k lands at start + k·step.
    const double step = 0.35 / 30;
    for (int k = 1; k <= 30; ++k) {
        SCOPED_TRACE(k);
        // Just before step k the pin still holds step k−1. For k = 1 that is the starting point
        // itself, so nothing moves between steps.
        advanceTo(start + k * step - 1e-6);
        // Nothing moves between two steps.
        const Coordinate before = pinAt();
        EXPECT_NEAR(before.latitude, from.latitude + (k - 1) * (to.latitude - from.latitude) / 30,
                    1e-12);
        // Just after step k the pin is exactly k/30 of the way. For k = 15 it is halfway on both
        // axes, to within 1e-12.
        advanceTo(start + k * step + 1e-6);
        EXPECT_NEAR(pinAt().latitude, from.latitude + k * (to.latitude - from.latitude) / 30,
                    1e-12);
        EXPECT_NEAR(pinAt().longitude, from.longitude + k * (to.longitude - from.longitude) / 30,
                    1e-12);
    }
    // The last step lands exactly on the target, with no leftover rounding from summing 30
    // increments.
    EXPECT_EQ(pinAt(), to.toCoordinate());
    // The glide took 0.35 s; the tolerance covers the final +1e-6 margin and the nanosecond
    // truncation.
    EXPECT_NEAR(now() - start, 0.35, 2e-6);
}

TEST_F(LocationMapScreenTest, OverlappingMovesEndExactlyOnTheNewestPlace) {
    selection.subject.onNext(kParis);
    open();
    const Location middle{kParis.latitude + 0.02, kParis.longitude};
    const Location newest{kParis.latitude, kParis.longitude + 0.03};
    viewModel->setPinDroppedCoordinates(middle);
    // 0.1 s is about 8 of the first glide's 30 steps, so the pin is part way to middle when the
    // newest place arrives.
    advance(0.1);
    viewModel->setPinDroppedCoordinates(newest);
    advance(0);
    // The second move starts where the first one left the pin and heads straight on.
    const Coordinate from = pinAt();
    // The second move starts from the pin's current place, strictly between the start and middle,
    // and does not jump to either end first.
    EXPECT_GT(from.latitude, kParis.latitude);
    EXPECT_LT(from.latitude, middle.latitude);
    const double start = now();
    // The new glide again takes 30 equal steps, each toward newest from that in-between start.
    for (int k = 1; k <= 30; ++k) {
        advanceTo(start + k * 0.35 / 30 + 1e-6);
        EXPECT_NEAR(pinAt().latitude, from.latitude + k * (newest.latitude - from.latitude) / 30,
                    1e-12)
            << k;
    }
    EXPECT_EQ(pinAt(), newest.toCoordinate());
    // A further second must leave the pin on newest with nothing scheduled. Leftover steps of the
    // first glide would have moved the pin or left work on the clock.
    advance(1);
    EXPECT_EQ(pinAt(), newest.toCoordinate());
    EXPECT_FALSE(clock->hasPendingWork());
}

TEST_F(LocationMapScreenTest, ReturnToPinShowsOnceThePinIsOutOfViewAndBringsItBack) {
    selection.subject.onNext(kParis);
    open();
    auto* button = controller->returnToPinButton();
    EXPECT_FALSE(button->isVisible());

    // Dragging the map far to the right takes the pin out of view.
    dragInWindow(*window, {60, 400}, {380, 400});
    dragInWindow(*window, {60, 400}, {380, 400});
    settle();
    // Two 320-pixel drags to the right must leave kParis outside the visible area before the
    // button is expected.
    ASSERT_FALSE(map().visibleRectContains(kParis.toCoordinate()));
    EXPECT_TRUE(button->isVisible());

    // click() sends the tap through the window, so the tap count check further down also shows
    // that the button is on top of the map.
    click(button);
    EXPECT_EQ(events->count("location_screen_go_to_pin_clicked"), 1u);
    settle();
    EXPECT_NEAR(map().region().center.latitude, kParis.latitude, 1e-6);
    EXPECT_NEAR(map().region().center.longitude, kParis.longitude, 1e-6);
    EXPECT_FALSE(button->isVisible());
    // The tap went to the button, not through it to the map.
    EXPECT_EQ(events->count("location_screen_tap_on_map"), 0u);
}

TEST_F(LocationMapScreenTest, MenuChoiceReportsThenSwitchesAndStoresTheMapType) {
    open();
    auto* menu = controller->mapModeMenuButton();
    // Snapshots each menu entry's title with its selected flag. With empty defaults, standard
    // starts selected.
    const auto titles = [&] {
        std::vector<std::pair<QString, bool>> entries;
        for (const auto& option : menu->menuOptions())
            entries.push_back({option.name, option.isSelected});
        return entries;
    };
    using Entries = std::vector<std::pair<QString, bool>>;
    EXPECT_EQ(titles(), (Entries{{text("MAP_STANDARD"), true},
                                 {text("MAP_SATELLITE"), false},
                                 {text("MAP_HYBRID"), false}}));

    QAction* satellite = menu->hostedView()->menu()->actionFor(text("MAP_SATELLITE"));
    ASSERT_NE(satellite, nullptr);
    satellite->trigger();
    settle();
    EXPECT_EQ(map().mapType(), kit::maps::MapType::satellite);
    EXPECT_EQ(titles(), (Entries{{text("MAP_STANDARD"), false},
                                 {text("MAP_SATELLITE"), true},
                                 {text("MAP_HYBRID"), false}}));
    // The choice is stored as JSON data under "mapType", with the case as the key and an empty
    // object as its value.
    const auto stored = defaults->data("mapType");
    ASSERT_TRUE(stored);
    EXPECT_EQ(std::string(stored->begin(), stored->end()), R"({"satellite":{}})");
    ASSERT_EQ(events->count("location_screen_switch_map_type"), 1u);
    const auto& event = events->events.back();
    EXPECT_EQ(event.name, "location_screen_switch_map_type");
    ASSERT_TRUE(event.properties);
    // The reported property is the plain name of the new type.
    EXPECT_EQ(event.properties->at("mapType"), AnalyticsValue(std::string("satellite")));
}

TEST_F(LocationMapScreenTest, MyLocationButtonFollowsThePermission) {
    open();
    auto* button = controller->myLocationButton();
    // With the permission not yet asked, the button shows the plain symbol. A click asks for
    // permission once and presents nothing.
    EXPECT_EQ(button->symbolName(), "location");
    click(button);
    EXPECT_EQ(useCases->permissionRequests, 1);
    EXPECT_EQ(controller->presentedViewController(), nullptr);

    // Granting the permission changes the symbol at once. With no selection the screen subscribes
    // to positions right away, which is why kLausanne, fed next, becomes a selection without a
    // click.
    useCases->permission.onNext(LocationPermission::authorized);
    settle();
    EXPECT_EQ(button->symbolName(), "location.fill");
    // Without a selection the first position was asked for at once; the button asks again.
    useCases->positions.onNext(kLausanne);
    settle();
    click(button);
    useCases->positions.onNext(kParis);
    settle();
    EXPECT_EQ(selection.sets, (std::vector<Location>{kLausanne, kParis}));
    // One subscription per request: the first came from the grant and the second from the click.
    // Both clicks were reported, including the one before permission.
    EXPECT_EQ(useCases->positionSubscriptions, 2);
    EXPECT_EQ(events->count("location_screen_set_my_location_clicked"), 2u);
}

TEST_F(LocationMapScreenTest, DeniedPermissionOffersTheSettingsInAnAlert) {
    // Denied before the screen opens, so the button starts out slashed.
    useCases->permission.onNext(LocationPermission::denied);
    open();
    auto* button = controller->myLocationButton();
    EXPECT_EQ(button->symbolName(), "location.slash");
    click(button);
    settle();
    EXPECT_EQ(events->names().back(), "location_screen_set_my_location_clicked");
    auto* alert = dynamic_cast<kit::ui::AlertController*>(controller->presentedViewController());
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->alertTitle(), text("INITIAL_MAP_PLACEMENT"));
    EXPECT_EQ(alert->message(), text("LOCATION_DENIED_TEXT"));
    // The alert has one normal-style action and nothing else; it never asks for permission again.
    ASSERT_EQ(alert->actions().size(), 1u);
    EXPECT_EQ(alert->actions().front().style, kit::ui::AlertActionStyle::normal);
    EXPECT_EQ(useCases->permissionRequests, 0);
    EXPECT_EQ(settingsOpened, 0);
    // The settings counter moves only when the action is tapped, and the alert is gone afterwards.
    ASSERT_TRUE(alert->tapAction(text("GO_TO_SETTINGS")));
    settle();
    EXPECT_EQ(settingsOpened, 1);
    EXPECT_EQ(controller->presentedViewController(), nullptr);
}

TEST_F(LocationMapScreenTest, SearchOpensWithTheSelectionAsWhereItsChoiceGoes) {
    di::Container container;
    // Built with an empty owner and a raw pointer, so the shared_ptr never deletes the stack
    // container when the router lets go of it.
    std::shared_ptr<di::Container> unowned(std::shared_ptr<void>(), &container);
    selection.subject.onNext(kParis);
    open();
    // The router writes the search configuration into this container when the search opens, so the
    // test can resolve it afterwards.
    controller->router = std::make_unique<LocationMapRouter>(unowned, controller.get());
    click(controller->searchButton());
    EXPECT_EQ(events->names().back(), "location_screen_search_clicked");
    auto configuration = container.resolve<MapSearchViewModel::Configuration>();
    ASSERT_TRUE(configuration);
    // Calls the handler as a search result would; the choice then goes through the selection
    // setter and moves the pin.
    configuration->setLocationHandler(kLausanne);
    settle();
    EXPECT_EQ(selection.sets, std::vector<Location>{kLausanne});
    EXPECT_EQ(pinAt(), kLausanne.toCoordinate());
}

// Ctrl+F from anywhere in the window opens the search as the button does.
TEST_F(LocationMapScreenTest, CtrlFOpensTheSearch) {
    di::Container container;
    std::shared_ptr<di::Container> unowned(std::shared_ptr<void>(), &container);
    open();
    controller->router = std::make_unique<LocationMapRouter>(unowned, controller.get());
    // Shown on the offscreen platform and activated: keys go to the active window only.
    window->hide();
    window->setAttribute(Qt::WA_DontShowOnScreen, false);
    window->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    // Focus sits on a child widget, so the shortcut must work from anywhere in the window and not
    // only from the map.
    controller->searchButton()->setFocus();
    const auto searches = [this] {
        const auto names = events->names();
        return std::count(names.begin(), names.end(), "location_screen_search_clicked");
    };
    // F without Control opens nothing.
    QTest::keyClick(window->windowHandle(), Qt::Key_F);
    EXPECT_EQ(searches(), 0);
    QTest::keyClick(window->windowHandle(), Qt::Key_F, Qt::ControlModifier);
    settle();
    EXPECT_EQ(searches(), 1);
    EXPECT_TRUE(container.resolve<MapSearchViewModel::Configuration>())
        << "the search was not asked for";
}

TEST_F(LocationMapScreenTest, ThePinLetGoAfterADragBecomesTheSelection) {
    selection.subject.onNext(kParis);
    open();
    const QPoint tip =
        map().mapTo(window.get(), map().convertCoordinateToPoint(kParis.toCoordinate()).toPoint());
    // Grab the pin's head, above its tip.
    dragInWindow(*window, tip - QPoint(0, 28), tip + QPoint(80, 40));
    settle();
    // One set, equal to where the pin ended, shows that letting go after the drag chose the place.
    // The drag starts 28 pixels above the tip, on the pin's head.
    ASSERT_EQ(selection.sets.size(), 1u);
    EXPECT_EQ(selection.sets.front().toCoordinate(), pinAt());
    EXPECT_NE(pinAt(), kParis.toCoordinate());
    // The map stayed where it was: the drag moved the pin only.
    EXPECT_NEAR(map().region().center.latitude, kParis.latitude, 1e-6);
    EXPECT_EQ(events->count("location_screen_tap_on_map"), 0u);
}

}  // namespace

// Each state drawn; the PNGs go to LOCATION_MAP_RENDER_DIR when it is set.
TEST_F(LocationMapScreenTest, RendersEachState) {
    // When the variable is empty, states are still drawn and checked for non-null images, but
    // nothing is written.
    const QString out = qEnvironmentVariable("LOCATION_MAP_RENDER_DIR");
    const auto save = [&](const QImage& image, const char* name) {
        EXPECT_FALSE(image.isNull()) << name;
        // mkpath creates the folder and any missing parents. Each state is written as name.png
        // there.
        if (out.isEmpty()) return;
        QDir().mkpath(out);
        image.save(QDir(out).filePath(QString::fromLatin1(name) + QStringLiteral(".png")));
    };
    // Each shot settles first so glides and layouts have finished before the grab.
    const auto shot = [&](const char* name) {
        settle();
        save(window->grab().toImage(), name);
    };
    selection.subject.onNext(kParis);
    useCases->permission.onNext(LocationPermission::authorized);
    open();
    shot("location-map-pin");

    // The menu is a window of its own: drawn over the screen where it opened.
    auto* menu = controller->mapModeMenuButton()->hostedView();
    menu->click();
    QCoreApplication::sendPostedEvents();
    ASSERT_TRUE(menu->menu()->isVisible());
    // The popup is a top-level window of its own, so window->grab() leaves it out. It is grabbed
    // separately and drawn at its on-screen place.
    const QPixmap popup = menu->menu()->grab();
    // The popup's global position is mapped into window coordinates.
    const QPoint popupAt = window->mapFromGlobal(menu->menu()->pos());
    // The canvas widens when the popup reaches past the window's right edge, and is filled with
    // transparent pixels wherever neither image covers.
    QImage withMenu(QSize(std::max(window->width(), popupAt.x() + popup.width()), window->height()),
                    QImage::Format_ARGB32_Premultiplied);
    withMenu.fill(Qt::transparent);
    {
        QPainter painter(&withMenu);
        painter.drawPixmap(0, 0, window->grab());
        painter.drawPixmap(popupAt, popup);
    }
    save(withMenu, "location-map-menu-open");
    menu->menu()->hide();

    // The order ends on standard, so the later shots show the standard map.
    for (const auto& [type, name] : {std::pair{MapType::satellite, "location-map-satellite"},
                                     std::pair{MapType::hybrid, "location-map-hybrid"},
                                     std::pair{MapType::standard, "location-map-standard"}}) {
        viewModel->changeMapType(type);
        shot(name);
    }

    // The same two 320-pixel drags as in the return-to-pin test take the pin out of view.
    dragInWindow(*window, {60, 400}, {380, 400});
    dragInWindow(*window, {60, 400}, {380, 400});
    ASSERT_TRUE(controller->returnToPinButton()->isVisible());
    shot("location-map-return-to-pin");

    // Switching to denied at this point makes the my-location click present the alert.
    useCases->permission.onNext(LocationPermission::denied);
    settle();
    click(controller->myLocationButton());
    ASSERT_NE(controller->presentedViewController(), nullptr);
    shot("location-map-denied-alert");

    // The window is widened before the alert is dismissed, so the last shot shows the wide layout
    // without the alert.
    window->resize(1000, 640);
    controller->presentedViewController()->dismiss(false);
    shot("location-map-wide");
}
