/*
 * Tests the animate function's spring, delay and takeover behaviour on virtual animation time, and
 * the easing and spring progress curves on their own. Each animate call gets a block that sets the
 * final values and a completion that receives whether its animation ran to the end. The fixture's
 * advance moves the clock so intermediate values can be sampled.
 */
#include <gtest/gtest.h>

#include <QWidget>

#include "UiTestSupport.h"
#include "kit/ui/View.h"

namespace kit::ui {
namespace {

using AnimationTest = testing::VirtualAnimationTime;

TEST_F(AnimationTest, SpringMovesFrameAndColourAndCompletesAtTheEnd) {
    QWidget parent;
    auto* view = new QWidget(&parent);
    setFrame(view, QRect(0, 844, 390, 300));
    int completions = 0;
    bool finishedFlag = false;
    // Duration 0.4 and delay 0. The 1.0 and 0 are spring parameters; the curve test below shows
    // that 1.0 gives a spring that never overshoots.
    animate(
        0.4, 0, 1.0, 0,
        [&] {
            setFrame(view, QRect(0, 544, 390, 300));
            setBackgroundColor(view, QColor(0, 0, 0, 77));
        },
        [&](bool finished) {
            ++completions;
            finishedFlag = finished;
        });
    // Values set in the block are only targets; the frame keeps 844 until the clock moves.
    EXPECT_EQ(frame(view).y(), 844) << "nothing moves before time passes";
    advance(0.2);
    EXPECT_LT(frame(view).y(), 844);
    EXPECT_GT(frame(view).y(), 544);
    EXPECT_GT(backgroundColor(view).alpha(), 0);
    EXPECT_EQ(completions, 0);
    // Since 0.2 + 0.21 = 0.41 passes the 0.4 duration, the completion fires once with true and the
    // exact end values are set.
    advance(0.21);
    EXPECT_EQ(completions, 1);
    EXPECT_TRUE(finishedFlag);
    EXPECT_EQ(frame(view), QRect(0, 544, 390, 300));
    EXPECT_EQ(backgroundColor(view), QColor(0, 0, 0, 77));
    // More time never runs the completion a second time.
    advance(1);
    EXPECT_EQ(completions, 1);
}

TEST_F(AnimationTest, DelayHoldsTheStartAndALaterAnimationTakesOver) {
    QWidget view;
    setAlpha(&view, 1);
    bool firstFinished = true;
    // Duration 1.0 after a 0.5 delay. At 0.4 nothing has moved yet; at 1.0 half of the run is
    // done.
    animate(
        1.0, 0.5, [&] { setAlpha(&view, 0); }, [&](bool f) { firstFinished = f; });
    advance(0.4);
    EXPECT_EQ(alpha(&view), 1.0);
    advance(0.6);
    const qreal midway = alpha(&view);
    EXPECT_LT(midway, 1.0);
    bool secondFinished = false;
    // This animation sets the same alpha, so it takes that property over and the first one reports
    // finished as false.
    animate(
        0.2, [&] { setAlpha(&view, 1); }, [&](bool f) { secondFinished = f; });
    advance(2);
    EXPECT_FALSE(firstFinished) << "its only property was taken over";
    EXPECT_TRUE(secondFinished);
    EXPECT_EQ(alpha(&view), 1.0);
}

TEST_F(AnimationTest, WithoutASchedulerChangesApplyAtOnce) {
    // With no scheduler, animate applies the block and calls the completion with true before
    // returning.
    setAnimationScheduler(nullptr);
    QWidget view;
    bool done = false;
    animate(
        0.3, [&] { setFrame(&view, QRect(1, 2, 3, 4)); }, [&](bool f) { done = f; });
    EXPECT_TRUE(done);
    EXPECT_EQ(frame(&view), QRect(1, 2, 3, 4));
}

// With 1.0, the samples only rise and end within 1e-3 of 1. With 0.3, at least one sample exceeds
// 1. Sampling runs to t = 1, past the 0.4 duration.
TEST(AnimationCurves, StartAtZeroEndAtOneAndCriticalSpringNeverOvershoots) {
    EXPECT_DOUBLE_EQ(easeInOutProgress(0), 0);
    EXPECT_DOUBLE_EQ(easeInOutProgress(1), 1);
    double previous = 0;
    for (int i = 1; i <= 100; ++i) {
        const double p = springProgress(i / 100.0, 1.0, 0, 0.4);
        EXPECT_GE(p, previous);
        EXPECT_LE(p, 1.0);
        previous = p;
    }
    EXPECT_NEAR(previous, 1.0, 1e-3);
    bool overshoots = false;
    for (int i = 1; i <= 100; ++i) overshoots |= springProgress(i / 100.0, 0.3, 0, 0.4) > 1.0;
    EXPECT_TRUE(overshoots);
}

}  // namespace
}  // namespace kit::ui
