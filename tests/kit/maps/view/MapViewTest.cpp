/*
 * Drives MapView with synthetic Qt mouse, key, wheel and gesture events, then checks the region it
 * shows, the signals it emits and what it paints. Every fixture test starts from a 400 by 300 view
 * showing 2 km around the Eiffel Tower, set without animation. Animated changes run on a
 * VirtualTimeScheduler installed through setAnimationScheduler. A test moves time with advanceBy
 * and sees regionChanged only when an animation ends, and the fixture removes the scheduler
 * afterwards. Most checks pick a place with convertPointToCoordinate and then ask, through
 * convertCoordinateToPoint, that it ends up under a chosen view point.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QGestureEvent>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPinchGesture>
#include <QPointingDevice>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>
#include <cmath>
#include <functional>

#include "kit/maps/view/MapView.h"
#include "kit/ui/Animation.h"
#include "rx/VirtualTimeScheduler.h"

namespace kit::maps {
namespace {

using namespace std::chrono_literals;

constexpr Coordinate kEiffelTower{48.8584, 2.2945};

// The changed button is always the left one. Only the held-buttons state varies, and the caller
// can override it.
void sendMouse(QWidget& widget, QEvent::Type type, QPointF point,
               Qt::MouseButtons buttons = Qt::LeftButton) {
    // A release reports no held buttons, as Qt does once the only pressed button has come up.
    // Press, move and double-click events carry the given buttons.
    QMouseEvent event(type, point, widget.mapToGlobal(point), Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : buttons, Qt::NoModifier);
    QApplication::sendEvent(&widget, &event);
}

// True when the widget took the key.
bool sendKey(QWidget& widget, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QKeyEvent event(QEvent::KeyPress, key, modifiers);
    // Events are constructed accepted, so the flag is cleared first. That way the result reflects
    // only whether the view accepted the key.
    event.setAccepted(false);
    QApplication::sendEvent(&widget, &event);
    return event.isAccepted();
}

// The move to the midpoint carries the pointer past the tap's slack before it stops exactly at the
// end point. The view therefore treats the gesture as a drag, not a tap.
void drag(QWidget& widget, QPointF from, QPointF to) {
    sendMouse(widget, QEvent::MouseButtonPress, from);
    sendMouse(widget, QEvent::MouseMove, (from + to) / 2);
    sendMouse(widget, QEvent::MouseMove, to);
    sendMouse(widget, QEvent::MouseButtonRelease, to);
}

class MapViewTest : public ::testing::Test {
protected:
    // The renderer has empty data, so these tests exercise geometry and input without any map
    // content.
    MapViewTest() : view(nullptr, MapRenderer(MapRenderer::Data{})) {
        view.resize(400, 300);
        view.setRegion(kEiffelTower, 2000, 2000, false);
    }
    // The scheduler is global, so clearing it stops one test's virtual time from leaking into the
    // next. WithoutAnAnimationScheduler relies on this to see animated regions arrive at once.
    ~MapViewTest() override { kit::ui::setAnimationScheduler(nullptr); }

    MapView view;
};

TEST_F(MapViewTest, RegionByMetresIsShownAndConvertsBothWays) {
    QSignalSpy changes(&view, &MapView::regionChanged);
    // Setting the same region again still emits once. The false argument marks the change as not
    // animated.
    view.setRegion(kEiffelTower, 2000, 2000, false);
    ASSERT_EQ(changes.count(), 1);
    EXPECT_FALSE(changes.at(0).at(0).toBool());

    const QPointF middle = view.convertCoordinateToPoint(kEiffelTower);
    EXPECT_NEAR(middle.x(), 200, 1e-6);
    EXPECT_NEAR(middle.y(), 150, 1e-6);
    // 2 km tall in a 300-point view: a point 100 points up is about 667 m north.
    const Coordinate up = view.convertPointToCoordinate({200, 50});
    EXPECT_NEAR((up.latitude - kEiffelTower.latitude) * kMetersPerDegree, 666.7, 5);
    // The 2 km span fits the 300-point height, so the wider 400-point width shows about 2667 m
    // east to west. That gives about ±1000 m north and ±1333 m east of the centre.
    EXPECT_NEAR(view.region().latitudeDelta * kMetersPerDegree, 2000, 5);

    // The cases sit either side of the ±1000 m northern edge. The 1250 m east case is visible only
    // because the width covers ±1333 m.
    struct Case {
        Coordinate coordinate;
        bool visible;
    } cases[] = {
        {kEiffelTower, true},
        {{kEiffelTower.latitude + 0.0085, kEiffelTower.longitude}, true},   // ~950 m north
        {{kEiffelTower.latitude + 0.0095, kEiffelTower.longitude}, false},  // ~1050 m north
        {{kEiffelTower.latitude, kEiffelTower.longitude + 0.017},
         true},  // ~1250 m east: wider view
        {{-33.8568, 151.2153}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(view.visibleRectContains(c.coordinate), c.visible) << c.coordinate.latitude;
}

// London is north of Paris and 200 km wide. A 175 ms step is expected to catch the flight partway,
// already zoomed out and moved north, with no signal yet.
TEST_F(MapViewTest, AnimatedRegionMovesOnAnimationTimeAndNotifiesAtTheEnd) {
    auto scheduler = std::make_shared<rx::VirtualTimeScheduler>();
    kit::ui::setAnimationScheduler(scheduler);
    QSignalSpy changes(&view, &MapView::regionChanged);
    const double startZoom = view.camera().zoomLevel();

    view.setRegion({51.5007, -0.1246}, 200000, 200000, true);
    scheduler->advanceBy(175ms);
    EXPECT_TRUE(view.isAnimating());
    EXPECT_EQ(changes.count(), 0);
    const double midZoom = view.camera().zoomLevel();
    EXPECT_LT(midZoom, startZoom);
    EXPECT_GT(view.centerCoordinate().latitude, kEiffelTower.latitude);

    // A newer region takes over from the one in flight; only it is reported.
    view.setRegion({40.4168, -3.7038}, 5000, 5000, true);
    // The newer animation is expected to end exactly 350 ms after it began: at 349 ms nothing is
    // reported, and one more millisecond brings the single animated change.
    scheduler->advanceBy(349ms);
    EXPECT_EQ(changes.count(), 0);
    scheduler->advanceBy(1ms);
    ASSERT_EQ(changes.count(), 1);
    EXPECT_TRUE(changes.at(0).at(0).toBool());
    EXPECT_FALSE(view.isAnimating());
    EXPECT_NEAR(view.centerCoordinate().latitude, 40.4168, 1e-9);
    EXPECT_NEAR(view.centerCoordinate().longitude, -3.7038, 1e-9);
    // Once the animation ends, it must leave no timers behind on the scheduler.
    EXPECT_FALSE(scheduler->hasPendingWork());
}

TEST_F(MapViewTest, WithoutAnAnimationSchedulerAnAnimatedRegionArrivesAtOnce) {
    QSignalSpy changes(&view, &MapView::regionChanged);
    // With no scheduler installed, the region lands at once, but the signal still says the change
    // was requested as animated.
    view.setRegion({40.4168, -3.7038}, 5000, 5000, true);
    ASSERT_EQ(changes.count(), 1);
    EXPECT_TRUE(changes.at(0).at(0).toBool());
    EXPECT_NEAR(view.centerCoordinate().latitude, 40.4168, 1e-9);
}

TEST_F(MapViewTest, DragPansUnderThePointerAndTapReportsThePoint) {
    QSignalSpy changes(&view, &MapView::regionChanged);
    QSignalSpy taps(&view, &MapView::tapped);
    const Coordinate grabbed = view.convertPointToCoordinate({200, 150});

    // The drag moves 60 points right and 40 up. The coordinate first under the pointer must end
    // under the release point, and exactly one region change is reported, at the end.
    drag(view, {200, 150}, {260, 110});
    EXPECT_EQ(taps.count(), 0);
    EXPECT_EQ(changes.count(), 1);
    const QPointF now = view.convertCoordinateToPoint(grabbed);
    EXPECT_NEAR(now.x(), 260, 1e-6);
    EXPECT_NEAR(now.y(), 110, 1e-6);

    sendMouse(view, QEvent::MouseButtonPress, {120, 90});
    // A one-point move stays within the tap's slack, so the release reports a tap at the release
    // point and the map does not pan.
    sendMouse(view, QEvent::MouseMove, {121, 91});  // within the tap's slack
    sendMouse(view, QEvent::MouseButtonRelease, {121, 91});
    ASSERT_EQ(taps.count(), 1);
    EXPECT_EQ(taps.at(0).at(0).toPointF(), QPointF(121, 91));
    EXPECT_EQ(changes.count(), 1);
    const Coordinate tapped = view.convertPointToCoordinate(taps.at(0).at(0).toPointF());
    // The tap lies above and left of the centre, so its coordinate is north and west of the
    // centre.
    EXPECT_GT(tapped.latitude, view.centerCoordinate().latitude);
    EXPECT_LT(tapped.longitude, view.centerCoordinate().longitude);
}

// Each case shares one view without resetting it, so each case compares against the span the
// previous one left. Every gesture must leave the place under the pointer at (100, 80).
TEST_F(MapViewTest, WheelAndPinchZoomKeepThePlaceUnderThePointer) {
    struct Case {
        const char* gesture;
        std::function<void(QPointF)> send;
        double factor;
    } cases[] = {
        {"two wheel notches",
         [&](QPointF at) {
             // A delta of 240 is two 120-unit notches. A factor of 2 means each notch scales by
             // √2, which is why one notch back gives 1/√2.
             QWheelEvent wheel(at, view.mapToGlobal(at), {}, {0, 240}, Qt::NoButton, Qt::NoModifier,
                               Qt::NoScrollPhase, false);
             QApplication::sendEvent(&view, &wheel);
         },
         2},
        {"one notch back",
         [&](QPointF at) {
             QWheelEvent wheel(at, view.mapToGlobal(at), {}, {0, -120}, Qt::NoButton,
                               Qt::NoModifier, Qt::NoScrollPhase, false);
             QApplication::sendEvent(&view, &wheel);
         },
         1 / std::sqrt(2.0)},
        {"touchpad pinch",
         [&](QPointF at) {
             // A native zoom value of 0.5 is expected to scale by 1.5, that is, one plus the
             // value.
             QNativeGestureEvent pinch(Qt::ZoomNativeGesture,
                                       QPointingDevice::primaryPointingDevice(), 2, at, at,
                                       view.mapToGlobal(at), 0.5, {});
             QApplication::sendEvent(&view, &pinch);
         },
         1.5},
        {"touchscreen pinch",
         [&](QPointF at) {
             QPinchGesture pinch;
             // QPinchGesture reports its centre in global coordinates, so the test maps the
             // pointer out of the view.
             pinch.setCenterPoint(view.mapToGlobal(at));
             pinch.setScaleFactor(0.8);
             pinch.setChangeFlags(QPinchGesture::ScaleFactorChanged |
                                  QPinchGesture::CenterPointChanged);
             QGestureEvent event({&pinch});
             QApplication::sendEvent(&view, &event);
         },
         0.8},
    };
    for (const Case& c : cases) {
        QSignalSpy changes(&view, &MapView::regionChanged);
        const QPointF pointer(100, 80);
        const Coordinate under = view.convertPointToCoordinate(pointer);
        const double span = view.region().longitudeDelta;
        c.send(pointer);
        EXPECT_EQ(changes.count(), 1) << c.gesture;
        // A larger factor means zooming in, so the longitude span shrinks by dividing by the
        // factor.
        EXPECT_NEAR(view.region().longitudeDelta, span / c.factor, span * 1e-9) << c.gesture;
        const QPointF after = view.convertCoordinateToPoint(under);
        EXPECT_NEAR(after.x(), pointer.x(), 1e-6) << c.gesture;
        EXPECT_NEAR(after.y(), pointer.y(), 1e-6) << c.gesture;
    }
}

// Double click and zoom keys animate. Each case checks that at 100 ms the span lies strictly
// between its start and target, and that the chosen place never moves. The keys the view leaves to
// the window must not be accepted and must change nothing.
TEST_F(MapViewTest, DoubleClickAndKeysZoomOnAnimationTimeHoldingTheirPlaceStill) {
    auto scheduler = std::make_shared<rx::VirtualTimeScheduler>();
    kit::ui::setAnimationScheduler(scheduler);
    const QPointF middle(200, 150);
    struct Case {
        const char* input;
        std::function<void()> send;
        QPointF still;  // the view point whose place stays put
        double factor;  // of the scale; the spans shrink by it
    } cases[] = {
        {"double click",
         [&] {
             sendMouse(view, QEvent::MouseButtonDblClick, {100, 80});
         },
         {100, 80},
         2},
        {"+", [&] { EXPECT_TRUE(sendKey(view, Qt::Key_Plus, Qt::ShiftModifier)); }, middle, 2},
        {"=", [&] { EXPECT_TRUE(sendKey(view, Qt::Key_Equal)); }, middle, 2},
        {"keypad -", [&] { EXPECT_TRUE(sendKey(view, Qt::Key_Minus, Qt::KeypadModifier)); }, middle,
         0.5},
        {"+ twice, the second mid-way",
         [&] {
             // The second press arrives while the first zoom is still running. It compounds onto
             // the first target, so the total factor is 4, not 2.
             sendKey(view, Qt::Key_Plus);
             scheduler->advanceBy(100ms);
             sendKey(view, Qt::Key_Plus);
         },
         middle, 4},
        {"ctrl +", [&] { EXPECT_TRUE(sendKey(view, Qt::Key_Plus, Qt::ControlModifier)); }, middle,
         2},
        {"ctrl -", [&] { EXPECT_TRUE(sendKey(view, Qt::Key_Minus, Qt::ControlModifier)); }, middle,
         0.5},
        {"alt + is the window's",
         [&] { EXPECT_FALSE(sendKey(view, Qt::Key_Plus, Qt::AltModifier)); }, middle, 1},
        {"ctrl arrow is the window's",
         [&] { EXPECT_FALSE(sendKey(view, Qt::Key_Left, Qt::ControlModifier)); }, middle, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        // Each case restarts from the same region. Advancing 1 s lets any earlier animation finish
        // before the spy starts counting.
        view.setRegion(kEiffelTower, 2000, 2000, false);
        scheduler->advanceBy(1s);
        QSignalSpy changes(&view, &MapView::regionChanged);
        const Coordinate place = view.convertPointToCoordinate(c.still);
        const double span = view.region().longitudeDelta;

        c.send();
        scheduler->advanceBy(100ms);
        if (c.factor != 1) {
            EXPECT_TRUE(view.isAnimating());
            const double halfway = view.region().longitudeDelta;
            // Zooming in (factor above 1) shrinks the span towards span / factor. Zooming out
            // grows it towards the same value from below.
            EXPECT_TRUE(c.factor > 1 ? halfway < span && halfway > span / c.factor
                                     : halfway > span && halfway < span / c.factor)
                << halfway;
            const QPointF during = view.convertCoordinateToPoint(place);
            EXPECT_NEAR(during.x(), c.still.x(), 1e-6);
            EXPECT_NEAR(during.y(), c.still.y(), 1e-6);
        }
        EXPECT_EQ(changes.count(), 0);
        scheduler->advanceBy(1s);
        EXPECT_FALSE(view.isAnimating());
        // Cases with factor 1 must not emit at all. Every other case emits exactly once, when its
        // animation ends.
        ASSERT_EQ(changes.count(), c.factor != 1 ? 1 : 0);
        if (c.factor != 1) {
            EXPECT_TRUE(changes.at(0).at(0).toBool());
        }
        EXPECT_NEAR(view.region().longitudeDelta, span / c.factor, span * 1e-9);
        const QPointF after = view.convertCoordinateToPoint(place);
        EXPECT_NEAR(after.x(), c.still.x(), 1e-6);
        EXPECT_NEAR(after.y(), c.still.y(), 1e-6);
    }
}

// A quarter of the 400 by 300 view is 100 points across and 75 down, so one press brings the place
// at that offset from the middle to the centre. Three presses of right held 30 ms apart each add
// to the previous target before it is reached, ending 300 points right at (500, 150). Only one
// change is reported.
TEST_F(MapViewTest, ArrowKeysPanByAQuarterOfTheViewAndAHeldKeyKeepsGoing) {
    auto scheduler = std::make_shared<rx::VirtualTimeScheduler>();
    kit::ui::setAnimationScheduler(scheduler);
    struct Case {
        const char* name;
        int key;
        int presses;
        QPointF comesToTheMiddle;  // the view point whose place the map centres on
    } cases[] = {
        {"left", Qt::Key_Left, 1, {100, 150}},
        {"right", Qt::Key_Right, 1, {300, 150}},
        {"up", Qt::Key_Up, 1, {200, 75}},
        {"down", Qt::Key_Down, 1, {200, 225}},
        {"right held", Qt::Key_Right, 3, {500, 150}},  // each repeat before the last move ends
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        view.setRegion(kEiffelTower, 2000, 2000, false);
        scheduler->advanceBy(1s);
        QSignalSpy changes(&view, &MapView::regionChanged);
        const Coordinate place = view.convertPointToCoordinate(c.comesToTheMiddle);
        const double span = view.region().longitudeDelta;
        for (int i = 0; i < c.presses; ++i) {
            EXPECT_TRUE(sendKey(view, c.key));
            scheduler->advanceBy(30ms);
        }
        EXPECT_EQ(changes.count(), 0);
        scheduler->advanceBy(1s);
        ASSERT_EQ(changes.count(), 1);
        EXPECT_TRUE(changes.at(0).at(0).toBool());
        // Panning keeps the span and moves only the centre.
        EXPECT_NEAR(view.region().longitudeDelta, span, span * 1e-9);
        EXPECT_NEAR(view.centerCoordinate().latitude, place.latitude, 1e-9);
        EXPECT_NEAR(view.centerCoordinate().longitude, place.longitude, 1e-9);
    }
}

// The map sits inside a real, active window beside another focusable widget that holds focus
// first. A click on the map must move keyboard focus to it.
TEST_F(MapViewTest, AClickGivesTheMapTheKeyboard) {
    QWidget window;
    window.resize(500, 400);
    auto* other = new QWidget(&window);
    other->setFocusPolicy(Qt::StrongFocus);
    // The view is placed 100 points from the window's left, so the click at (50, 50) in its own
    // coordinates falls inside it.
    auto* map = new MapView(nullptr, MapRenderer(MapRenderer::Data{}), &window);
    map->setGeometry(100, 0, 400, 300);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    other->setFocus();
    ASSERT_TRUE(other->hasFocus());

    // Through the window, as the platform delivers a click.
    QTest::mouseClick(map, Qt::LeftButton, Qt::NoModifier, QPoint(50, 50));
    EXPECT_TRUE(map->hasFocus());
}

// The provider styles only the annotation titled custom. When it returns nullopt, the view falls
// back to its defaults: a pin for a plain annotation and the user-location style for
// userLocation().
TEST_F(MapViewTest, AnnotationViewsComeFromTheProviderOrTheDefaults) {
    auto pin = std::make_shared<Annotation>(kEiffelTower);
    auto custom = std::make_shared<Annotation>(Coordinate{48.86, 2.30}, QStringLiteral("custom"));
    view.addAnnotation(pin);
    view.addAnnotation(custom);
    QImage square(10, 10, QImage::Format_ARGB32_Premultiplied);
    square.fill(Qt::black);
    // The lambda captures square by reference, and the image stays alive for the whole test.
    view.setAnnotationViewProvider(
        [&](const Annotation& annotation) -> std::optional<AnnotationView> {
            if (annotation.title() == QStringLiteral("custom"))
                return AnnotationView::withImage(square, Qt::green);
            return std::nullopt;  // the pin and the user location get the defaults
        });
    EXPECT_EQ(view.viewFor(*pin).style, AnnotationView::Style::pin);
    EXPECT_EQ(view.viewFor(*view.userLocation()).style, AnnotationView::Style::userLocation);
    const AnnotationView customView = view.viewFor(*custom);
    EXPECT_EQ(customView.style, AnnotationView::Style::image);
    // The tint recolours the image.
    EXPECT_EQ(customView.render(1, nullptr).pixelColor(5, 5), QColor(Qt::green));
}

// Only the annotation titled drag is draggable. Dragging it must move the annotation and leave the
// map still. Dragging the fixed pin must pan the map instead and leave the pin where it was.
TEST_F(MapViewTest, DraggableAnnotationsMoveAndOthersLetTheMapPan) {
    auto fixed = std::make_shared<Annotation>(kEiffelTower, QStringLiteral("fixed"));
    auto movable =
        std::make_shared<Annotation>(Coordinate{48.8620, 2.2945}, QStringLiteral("drag"));
    view.addAnnotation(fixed);
    view.addAnnotation(movable);
    view.setAnnotationViewProvider(
        [](const Annotation& annotation) -> std::optional<AnnotationView> {
            AnnotationView pin = AnnotationView::pin();
            pin.draggable = annotation.title() == QStringLiteral("drag");
            return pin;
        });
    QSignalSpy dragged(&view, &MapView::annotationDragged);
    QSignalSpy changes(&view, &MapView::regionChanged);

    // Grab the pin's head, a little above its tip.
    const QPointF head = view.convertCoordinateToPoint(movable->coordinate()) - QPointF(0, 25);
    ASSERT_EQ(view.annotationAt(head), movable);
    // The pointer grabbed 25 points above the tip, and the drag keeps that offset. The tip
    // therefore ends at the release point plus 25 points down: (head.x − 80, head.y + 85).
    drag(view, head, head + QPointF(-80, 60));
    ASSERT_EQ(dragged.count(), 1);
    EXPECT_EQ(dragged.at(0).at(0).value<Annotation*>(), movable.get());
    const QPointF tip = view.convertCoordinateToPoint(movable->coordinate());
    EXPECT_NEAR(tip.x(), head.x() - 80, 1e-6);
    EXPECT_NEAR(tip.y(), head.y() + 25 + 60, 1e-6);
    EXPECT_EQ(changes.count(), 0);

    const Coordinate before = fixed->coordinate();
    const QPointF fixedHead = view.convertCoordinateToPoint(before) - QPointF(0, 25);
    drag(view, fixedHead, fixedHead + QPointF(50, 0));
    EXPECT_EQ(fixed->coordinate(), before);
    // The spies keep counting, so this single region change and the unchanged dragged count both
    // come from the second drag.
    EXPECT_EQ(changes.count(), 1);
    EXPECT_EQ(dragged.count(), 1);
}

// The pixels are rendered straight from the widget. The user location dot is expected only while
// showsUserLocation is on and the location has a coordinate.
TEST_F(MapViewTest, DrawsPinsAndTheUserLocationOnlyWhenShown) {
    view.addAnnotation(std::make_shared<Annotation>(kEiffelTower));
    const Coordinate here{48.8550, 2.3050};
    view.userLocation()->setCoordinate(here);
    view.userLocation()->setHasCoordinate(true);
    const auto render = [&] {
        QImage image(view.size(), QImage::Format_ARGB32_Premultiplied);
        view.render(&image);
        return image;
    };
    // Inside the red head, beside its white dot.
    const QPointF pinHead = view.convertCoordinateToPoint(kEiffelTower) + QPointF(-7, -23);
    const QPointF dot = view.convertCoordinateToPoint(here);
    // The thresholds are loose enough to allow antialiasing around the sampled points.
    const auto isRed = [](QColor c) { return c.red() > 200 && c.green() < 110 && c.blue() < 100; };
    const auto isBlue = [](QColor c) { return c.blue() > 200 && c.red() < 60; };

    QImage image = render();
    EXPECT_TRUE(isRed(image.pixelColor(pinHead.toPoint())));
    EXPECT_FALSE(isBlue(image.pixelColor(dot.toPoint())));
    view.setShowsUserLocation(true);
    image = render();
    EXPECT_TRUE(isBlue(image.pixelColor(dot.toPoint())));
    view.userLocation()->setHasCoordinate(false);
    EXPECT_FALSE(isBlue(render().pixelColor(dot.toPoint())));
}

}  // namespace
}  // namespace kit::maps
