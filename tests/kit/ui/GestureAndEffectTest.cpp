/*
 * Exercises the pan recognizer with mouse events sent straight to widgets, the shimmer, blinking
 * and rotation effects on virtual animation time, the continuous rounded rectangle, the
 * sizeChanges stream and the navigation bar's appearance. mouse delivers one event synchronously,
 * and PanLog gathers what each recognizer callback reports. The Effects fixture inherits
 * testing::VirtualAnimationTime, whose advance moves the clock the effects read.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QSignalSpy>
#include <QWidget>
#include <vector>

#include "UiTestSupport.h"
#include "kit/ui/Effects.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/PanGestureRecognizer.h"
#include "kit/ui/Shapes.h"
#include "kit/ui/SizeReader.h"

namespace kit::ui {
namespace {

using State = PanGestureRecognizer::State;

void mouse(QWidget* target, QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
    // Moves report no button of their own while `buttons` still says the left one is held; presses
    // and releases name the left button.
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    // The global position is derived from the target, so the event is consistent wherever the
    // widget sits.
    QMouseEvent event(type, at, target->mapToGlobal(at), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

struct PanLog {
    std::vector<State> states;
    std::vector<QPoint> locations;
};

TEST(PanGestureRecognizer, BeginsAfterTheThresholdAndReportsLocationsInTheView) {
    QWidget view;
    view.resize(300, 300);
    auto* child = new QWidget(&view);
    child->setGeometry(100, 100, 100, 100);
    PanLog log;
    new PanGestureRecognizer(&view, [&log](PanGestureRecognizer& pan) {
        log.states.push_back(pan.state());
        log.locations.push_back(pan.location());
    });

    // Pressed inside the child: positions arrive in the child's coordinates.
    mouse(child, QEvent::MouseButtonPress, {10, 10}, Qt::LeftButton);
    mouse(child, QEvent::MouseMove, {15, 10}, Qt::LeftButton);  // 5 points: not yet a drag
    // 30 points from the press passes the threshold, so this move reports began.
    mouse(child, QEvent::MouseMove, {40, 10}, Qt::LeftButton);
    mouse(child, QEvent::MouseMove, {40, 10}, Qt::LeftButton);  // same place: nothing new
    mouse(child, QEvent::MouseMove, {60, 30}, Qt::LeftButton);
    mouse(child, QEvent::MouseButtonRelease, {60, 30}, Qt::NoButton);

    EXPECT_EQ(log.states, (std::vector<State>{State::began, State::changed, State::ended}));
    // Locations are in the recognizer's view: the child's (40, 10) plus its offset (100, 100)
    // gives (140, 110). The release reports ended at the last location, (160, 130).
    EXPECT_EQ(log.locations, (std::vector<QPoint>{{140, 110}, {160, 130}, {160, 130}}));
}

// The press and release are 3 points apart, under the threshold, so the recognizer never reports
// and the events still reach the button, which sees one click.
TEST(PanGestureRecognizer, AShortPressIsLeftToTheButtonUnderIt) {
    QWidget view;
    view.resize(200, 200);
    auto* button = new QPushButton(&view);
    button->setGeometry(0, 0, 100, 40);
    QSignalSpy clicks(button, &QPushButton::clicked);
    int reports = 0;
    new PanGestureRecognizer(&view, [&reports](PanGestureRecognizer&) { ++reports; });

    mouse(button, QEvent::MouseButtonPress, {20, 20}, Qt::LeftButton);
    mouse(button, QEvent::MouseMove, {23, 21}, Qt::LeftButton);
    mouse(button, QEvent::MouseButtonRelease, {23, 21}, Qt::NoButton);

    EXPECT_EQ(clicks.count(), 1);
    EXPECT_EQ(reports, 0);
}

TEST(PanGestureRecognizer, WatchesWidgetsAddedLaterAndCancelsWhenDisabled) {
    QWidget view;
    view.resize(200, 200);
    PanLog log;
    auto* pan = new PanGestureRecognizer(
        &view, [&log](PanGestureRecognizer& p) { log.states.push_back(p.state()); });
    // Created after the recognizer, yet its events are still seen.
    auto* late = new QWidget(&view);
    late->setGeometry(0, 0, 200, 200);

    mouse(late, QEvent::MouseButtonPress, {10, 10}, Qt::LeftButton);
    mouse(late, QEvent::MouseMove, {50, 10}, Qt::LeftButton);
    // Disabling in the middle of a drag reports cancelled, and the following move reports nothing.
    pan->setEnabled(false);
    mouse(late, QEvent::MouseMove, {80, 10}, Qt::LeftButton);

    EXPECT_EQ(log.states, (std::vector<State>{State::began, State::cancelled}));
}

class Effects : public testing::VirtualAnimationTime {};

// A child painted solid so the effects' changes show in its window's pixels.
class Swatch : public QWidget {
public:
    // Its size matches the window, so the red fills every sampled pixel.
    explicit Swatch(QWidget* parent) : QWidget(parent) { resize(100, 20); }

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), Qt::red); }
};

// Effects apply when the widget is drawn as part of its window, as on screen.
struct Window {
    Window() {
        top.resize(100, 20);
        top.setAttribute(Qt::WA_DontShowOnScreen);
        // Showing the top-level shows the swatch too, so it is drawn as part of the window when
        // rendered.
        top.show();
    }
    QWidget top;
    // `top` is declared first, so it exists when this initializer takes its address; the swatch is
    // owned by `top` as its child.
    Swatch* swatch = new Swatch(&top);
};

// Renders the window with its children onto a transparent image, so any pixel left undrawn has
// alpha 0 and the effect's opacity shows directly in the alpha.
int alphaAt(QWidget& window, QPoint at) {
    QImage image(window.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    window.render(&image, {}, {}, QWidget::DrawChildren);
    return qAlpha(image.pixel(at));
}

TEST_F(Effects, ShimmerBandSweepsAcrossTheDrawingOnAnimationTime) {
    Window window;
    auto* shimmer = new ShimmerEffect(ShimmerStyle{true, 0.15, 0, 1});
    window.swatch->setGraphicsEffect(shimmer);

    EXPECT_DOUBLE_EQ(shimmer->phase(), 0);
    advance(1.0 / 3);  // a sweep lasts 1 / 1.5 s: half-way
    EXPECT_NEAR(shimmer->phase(), 0.5, 0.01);
    // At half-way a horizontal band sits on the middle of the swatch; its edges stay dim.
    const int middle = alphaAt(window.top, {50, 10});
    const int edge = alphaAt(window.top, {2, 10});
    EXPECT_GT(middle, 240);
    // Away from the band the swatch keeps the shimmer's base opacity, within 3 of 255 times
    // kShimmerBaseOpacity.
    EXPECT_NEAR(edge, qRound(255 * kShimmerBaseOpacity), 3);

    // With the style switched off the edge is drawn at full alpha again.
    shimmer->setStyle(ShimmerStyle{false});
    EXPECT_EQ(alphaAt(window.top, {2, 10}), 255);
}

TEST_F(Effects, BlinkingAndRotationFollowTheirPeriods) {
    // The blink starts at full opacity and reaches 0.2 half-way through its 1-second period. The
    // rotation turns 360 degrees in 2 seconds: 90 after 0.5 s, 270 after 1.5 s; stopping it resets
    // the angle to 0.
    BlinkingEffect blink(1.0, 0.2);
    RotationEffect rotation(2.0);
    EXPECT_DOUBLE_EQ(blink.opacity(), 1.0);
    advance(0.5);
    EXPECT_NEAR(blink.opacity(), 0.2, 1e-9);
    EXPECT_NEAR(rotation.angle(), 90, 1e-9);
    advance(1.0);
    EXPECT_NEAR(rotation.angle(), 270, 1e-9);
    rotation.setRunning(false);
    EXPECT_DOUBLE_EQ(rotation.angle(), 0);
}

TEST(ContinuousRoundedRect, StaysInsideItsRectAndBendsLaterThanACircularCorner) {
    const QRectF rect(0, 0, 150, 150);
    const QPainterPath path = continuousRoundedRect(rect, 10);
    // The path never leaves the rectangle: its bounds equal it exactly.
    EXPECT_EQ(path.boundingRect(), rect);
    // Every corner is cut and bends inwards, the right way round.
    for (const QPointF corner :
         {QPointF(0, 0), QPointF(150, 0), QPointF(0, 150), QPointF(150, 150)}) {
        // For each corner this points one unit along each axis into the rectangle, e.g. (-1, 1)
        // for the top-right corner (150, 0).
        const QPointF inwards((corner.x() == 0 ? 1 : -1), (corner.y() == 0 ? 1 : -1));
        EXPECT_FALSE(path.contains(corner + inwards * 1.5)) << corner.x() << "," << corner.y();
        EXPECT_TRUE(path.contains(corner + inwards * 6)) << corner.x() << "," << corner.y();
        // The straight edge ends where the bend starts, 1.53 radii from the corner.
        EXPECT_TRUE(path.contains(corner + QPointF(inwards.x() * 16, inwards.y() * 0.05)));
    }
    // Half a point below the middle of the top edge is inside, so the edge runs straight there.
    EXPECT_TRUE(path.contains(QPointF(75, 0.5)));

    // A capsule: the radius is limited to half the height.
    const QPainterPath capsule = continuousRoundedRect(QRectF(0, 0, 200, 64), 100);
    EXPECT_EQ(capsule.boundingRect(), QRectF(0, 0, 200, 64));
    EXPECT_TRUE(capsule.contains(QPointF(100, 32)));
    // With the radius capped at 32, (3, 3) falls outside the rounded corner.
    EXPECT_FALSE(capsule.contains(QPointF(3, 3)));
    // An empty rectangle gives an empty path.
    EXPECT_TRUE(continuousRoundedRect(QRectF(), 10).isEmpty());
}

// The first value is the size at subscription; the repeated 120x50 resize adds no entry, and
// deleting the widget completes the stream.
TEST(SizeChanges, StartsWithTheSizeThenEachChangeAndCompletesWithTheWidget) {
    auto* widget = new QWidget;
    widget->resize(100, 50);
    // Hidden widgets get their resize events only when shown.
    widget->setAttribute(Qt::WA_DontShowOnScreen);
    widget->show();
    std::vector<QSize> sizes;
    bool completed = false;
    auto subscription =
        sizeChanges(widget).subscribe([&sizes](const QSize& size) { sizes.push_back(size); }, {},
                                      [&completed] { completed = true; });
    widget->resize(120, 50);
    widget->resize(120, 50);
    widget->resize(60, 30);
    delete widget;

    EXPECT_EQ(sizes, (std::vector<QSize>{{100, 50}, {120, 50}, {60, 30}}));
    EXPECT_TRUE(completed);
    subscription.dispose();
}

TEST(NavigationBarAppearance, PaintsTheChosenBackgroundAndHidesTheHairline) {
    NavigationController navigation(std::make_shared<ViewController>());
    NavigationBarAppearance appearance;
    appearance.backgroundColor = QColor(0x20, 0x40, 0x60);
    // With no shadow colour the hairline is not drawn, so even the bar's bottom row shows the
    // background.
    appearance.shadowColor.reset();
    navigation.setNavigationBarAppearance(appearance);
    // The view is given a width so the bar has area to grab.
    navigation.view()->resize(390, 300);
    QWidget* bar = navigation.navigationBar();
    const QImage image = bar->grab().toImage();
    EXPECT_EQ(image.pixelColor(5, 5), appearance.backgroundColor);
    EXPECT_EQ(image.pixelColor(5, bar->height() - 1), appearance.backgroundColor);
}

}  // namespace
}  // namespace kit::ui
