/*
 * Tests AnimationView, which loads a named animation, renders any frame to an image and plays on
 * the animation clock with a completion callback. Rendering is judged by counting mostly opaque
 * pixels in an early, a middle and the last frame. Play, replay and stop are judged by what the
 * completion receives. The tests without the fixture cover the path without a scheduler and
 * rejected input.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <optional>

#include "UiTestSupport.h"
#include "kit/ui/AnimationView.h"

namespace kit::ui {
namespace {

// Counts pixels whose alpha exceeds 128, that is, more than half opaque; colour is ignored.
int inkedPixels(const QImage& image) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(image.pixel(x, y)) > 128) ++count;
        }
    }
    return count;
}

class AnimationViewTest : public testing::VirtualAnimationTime {};

TEST_F(AnimationViewTest, DoneAnimationDrawsItselfInUnderTwoSeconds) {
    AnimationView view;
    QString error;
    // If loading fails, the error text is added to the failure message.
    ASSERT_TRUE(view.loadNamed(QStringLiteral("Animation_Done"), &error)) << error.toStdString();
    EXPECT_GT(view.duration(), 0.5);
    EXPECT_LT(view.duration(), 2.0);

    const QSize size(120, 120);
    const int first = inkedPixels(view.renderFrame(0, size));
    // Integer division picks the frame, so 60 frames would give frame 20.
    const int middle = inkedPixels(view.renderFrame(view.totalFrames() / 3, size));
    const int last = inkedPixels(view.renderFrame(view.totalFrames() - 1, size));
    EXPECT_LT(first, 20);
    EXPECT_GT(middle, first);
    EXPECT_GT(last, middle);
    // The last frame must ink more than 1000 of the 14400 pixels of a 120x120 image.
    EXPECT_GT(last, 1000);
}

TEST_F(AnimationViewTest, PlaysOnAnimationTimeAndReportsTheEnd) {
    AnimationView view;
    ASSERT_TRUE(view.loadNamed(QStringLiteral("Animation_Done")));
    std::optional<bool> finished;
    // finished stays empty until the completion runs, so EXPECT_FALSE(finished) checks that
    // nothing was reported yet.
    view.play([&](bool done) { finished = done; });
    EXPECT_TRUE(view.isPlaying());
    advance(view.duration() / 2);
    EXPECT_FALSE(finished);
    // Playback follows the clock: halfway through the duration, the frame is within 2 of the
    // middle one.
    EXPECT_NEAR(view.currentFrame(), view.totalFrames() / 2, 2);
    // The extra 0.05 carries the clock past the end so the last frame and the completion are
    // reached.
    advance(view.duration() / 2 + 0.05);
    ASSERT_TRUE(finished);
    EXPECT_TRUE(*finished);
    EXPECT_FALSE(view.isPlaying());
    EXPECT_EQ(view.currentFrame(), view.totalFrames() - 1);
}

TEST_F(AnimationViewTest, StoppingOrReplayingEndsThePlayUnfinished) {
    AnimationView view;
    ASSERT_TRUE(view.loadNamed(QStringLiteral("Animation_Done")));
    std::vector<bool> ends;
    view.play([&](bool done) { ends.push_back(done); });
    advance(0.2);
    // Playing again ends the first play with false before the new one starts.
    view.play([&](bool done) { ends.push_back(done); });
    advance(0.2);
    // stop ends the second play with false; the 3 seconds after it must add no further call.
    view.stop();
    advance(3);
    EXPECT_EQ(ends, (std::vector<bool>{false, false}));
}

TEST(AnimationView, WithoutASchedulerJumpsToTheEnd) {
    AnimationView view;
    ASSERT_TRUE(view.loadNamed(QStringLiteral("Animation_Done")));
    std::optional<bool> finished;
    view.play([&](bool done) { finished = done; });
    // With no scheduler in place, play finishes at once with true and rests on the last frame.
    EXPECT_EQ(finished, true);
    EXPECT_EQ(view.currentFrame(), view.totalFrames() - 1);
}

TEST(AnimationView, RejectsWhatIsNotAnAnimation) {
    AnimationView view;
    QString error;
    // Well-formed JSON that is not an animation is rejected with an error message.
    EXPECT_FALSE(view.loadFromData("{\"not\": \"lottie\"}", {}, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(view.loadNamed(QStringLiteral("NoSuchAnimation"), &error));
    // Neither failed load leaves the view loaded.
    EXPECT_FALSE(view.isLoaded());
}

}  // namespace
}  // namespace kit::ui
