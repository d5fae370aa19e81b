/*
 * Tests PopFromEdgeSegue and its top, bottom and right subclasses in a 390 × 844 window on virtual
 * time. perform presents the sheet at once and creates an animator. The animator moves the sheet
 * from its starting frame to its resting frame over kDuration, behind a black backdrop at 30%
 * alpha over the whole window, and sets the screen beneath to dimmed. A tap on that backdrop plays
 * the slide in reverse. The sheet is removed only at the end, together with the backdrop, and the
 * dimming is undone.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QPointer>
#include <QWidget>
#include <functional>

#include "RoutingTestSupport.h"
#include "kit/ui/View.h"
#include "lumora/Routing/PopFromEdgeSegue.h"

namespace {

using kit::ui::ViewController;
using kit::ui::ViewControllerPtr;

using SegueMaker = std::function<std::shared_ptr<PopFromEdgeSegue>(ViewControllerPtr source,
                                                                   ViewControllerPtr sheet)>;

// Adapts each segue type's constructor to SegueMaker, so one parameter table covers every edge.
template <class Segue>
SegueMaker maker() {
    return [](ViewControllerPtr source, ViewControllerPtr sheet) {
        return std::make_shared<Segue>(QStringLiteral("toSheet"), source, sheet);
    };
}

// preferred is the sheet's preferred content size. initial is its frame right after perform, and
// final its frame after kDuration.
struct SheetCase {
    const char* name;
    SegueMaker make;
    QSize preferred;
    QRect initial;
    QRect final;
};

class EdgeSheetTest : public routing_testing::VirtualTimeTest,
                      public ::testing::WithParamInterface<SheetCase> {};

// A press then a release at (20, 20), sent straight to the widget. No real input or event loop is
// needed.
void tap(QWidget* view) {
    const QPointF at(20, 20);
    QMouseEvent press(QEvent::MouseButtonPress, at, view->mapToGlobal(at), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, at, view->mapToGlobal(at), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(view, &press);
    QApplication::sendEvent(view, &release);
}

// In a 390 × 844 window: where the sheet starts, where it comes to rest, and what happens to
// the screen beneath while it is up.
TEST_P(EdgeSheetTest, SlidesFromItsEdgeOverADimmedScreen) {
    const SheetCase& c = GetParam();
    auto home = std::make_shared<ViewController>();
    auto window = routing_testing::shownWindow(home);
    auto sheet = std::make_shared<ViewController>();
    sheet->setPreferredContentSize(c.preferred);
    auto segue = c.make(home, sheet);
    // The animator exists only once the segue has performed.
    EXPECT_FALSE(segue->animator());

    segue->perform();
    ASSERT_TRUE(segue->animator());
    ASSERT_EQ(home->presentedViewController(), sheet.get());
    EXPECT_TRUE(sheet->isAppeared()) << "the presentation completes before the slide ends";
    EXPECT_EQ(kit::ui::frame(sheet->view()), c.initial);
    EXPECT_TRUE(home->view()->isVisible()) << "the screen beneath stays in place";

    // Virtual time moves by exactly one slide's length, so the sheet must be at rest.
    advance(PopFromEdgeAnimator::kDuration);
    EXPECT_EQ(kit::ui::frame(sheet->view()), c.final);
    QWidget* dimming = segue->animator()->dimmingView();
    ASSERT_TRUE(dimming);
    EXPECT_EQ(dimming->geometry(), QRect(0, 0, 390, 844));
    const QColor dimmed = kit::ui::backgroundColor(dimming);
    EXPECT_EQ(dimmed.rgb(), qRgb(0, 0, 0));
    EXPECT_NEAR(dimmed.alphaF(), 0.3, 0.01);
    EXPECT_EQ(kit::ui::effectiveTintAdjustmentMode(home->view()),
              kit::ui::TintAdjustmentMode::dimmed);
    EXPECT_TRUE(home->view()->isVisible());
}

INSTANTIATE_TEST_SUITE_P(
    Edges, EdgeSheetTest,
    ::testing::Values(
        SheetCase{
            "top", maker<PresentFromTopSegue>(), {390, 300}, {0, -300, 390, 300}, {0, 0, 390, 300}},
        SheetCase{"bottom",
                  maker<PresentFromBottomSegue>(),
                  {390, 300},
                  {0, 844, 390, 300},
                  {0, 544, 390, 300}},
        // A top or bottom sheet spans the width whatever width it asks for.
        SheetCase{"bottomNarrow",
                  maker<PresentFromBottomSegue>(),
                  {100, 300},
                  {0, 844, 390, 300},
                  {0, 544, 390, 300}},
        SheetCase{"right",
                  maker<PresentFromRightSegue>(),
                  {200, 300},
                  {390, 100, 200, 300},
                  {190, 100, 200, 300}},
        // Without a preferred size the sheet is an empty strip.
        SheetCase{"topEmpty", maker<PresentFromTopSegue>(), {0, 0}, {0, 0, 390, 0}, {0, 0, 390, 0}},
        SheetCase{"bottomEmpty",
                  maker<PresentFromBottomSegue>(),
                  {0, 0},
                  {0, 844, 390, 0},
                  {0, 844, 390, 0}},
        SheetCase{"rightEmpty",
                  maker<PresentFromRightSegue>(),
                  {0, 0},
                  {390, 100, 0, 0},
                  {390, 100, 0, 0}},
        // The base class covers the whole container.
        SheetCase{
            "base", maker<PopFromEdgeSegue>(), {200, 300}, {0, 0, 390, 844}, {0, 0, 390, 844}}),
    [](const ::testing::TestParamInfo<SheetCase>& info) { return info.param.name; });

class EdgeSheetDismissalTest : public routing_testing::VirtualTimeTest {};

// The tap goes to the sheet itself; the same animator slides it back up (the kit's own
// dismissal would slide it down), clears the backdrop and undims the screen beneath.
TEST_F(EdgeSheetDismissalTest, ATapOnTheBackdropSlidesTheSheetBackAndUndimsTheScreen) {
    auto home = std::make_shared<ViewController>();
    auto window = routing_testing::shownWindow(home);
    auto sheet = std::make_shared<ViewController>();
    sheet->setPreferredContentSize({390, 300});
    auto segue = std::make_shared<PresentFromTopSegue>(QStringLiteral("toSheet"), home, sheet);
    segue->perform();
    advance(PopFromEdgeAnimator::kDuration);
    // A QPointer becomes null when its widget is deleted, so it can show below that the backdrop
    // was destroyed.
    QPointer<QWidget> dimming = segue->animator()->dimmingView();
    ASSERT_TRUE(dimming);

    tap(dimming);
    // Halfway through, the sheet is between its resting y 0 and its hidden y −300, still
    // presented. The backdrop is fading and the screen beneath is already undimmed.
    advance(PopFromEdgeAnimator::kDuration / 2);
    ASSERT_EQ(home->presentedViewController(), sheet.get()) << "removed only at the end";
    const QRect halfway = kit::ui::frame(sheet->view());
    EXPECT_LT(halfway.y(), 0);
    EXPECT_GT(halfway.y(), -300);
    ASSERT_TRUE(dimming);
    EXPECT_LT(kit::ui::backgroundColor(dimming).alphaF(), 0.3);
    EXPECT_EQ(kit::ui::tintAdjustmentMode(home->view()), kit::ui::TintAdjustmentMode::automatic);

    // The second half completes the slide. Only then is the sheet dismissed.
    advance(PopFromEdgeAnimator::kDuration / 2);
    EXPECT_EQ(home->presentedViewController(), nullptr);
    EXPECT_FALSE(dimming) << "the backdrop leaves with the sheet";
    EXPECT_NE(kit::ui::effectiveTintAdjustmentMode(home->view()),
              kit::ui::TintAdjustmentMode::dimmed);
    EXPECT_FALSE(sheet->isAppeared());
}

}  // namespace
