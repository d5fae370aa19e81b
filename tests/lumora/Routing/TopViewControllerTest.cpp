/*
 * Tests how AppDelegate finds the top-most view controller of its window and how it dismisses it.
 * makeWindow builds a visible window whose root is a navigation controller that opens on the
 * editor. topViewController descends from that root through pushes, presentations and first
 * children, or starts from a controller it is given. Sheets are presented with a bottom-edge
 * segue, and the clock runs for the animator's full duration so each presentation has finished
 * before the checks.
 */
#include <gtest/gtest.h>

#include "RoutingTestSupport.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/Window.h"
#include "lumora/AppDelegate.h"
#include "lumora/Routing/PopFromEdgeSegue.h"
#include "lumora/Scenes/Editor/EditorController.h"
#include "support/TemporaryHome.h"

namespace {

using kit::ui::ViewController;

class AppTopViewControllerTest : public routing_testing::VirtualTimeTest {
protected:
    // Sets the preferred size before performing the segue so the presentation uses it, then waits
    // out the animation.
    void presentSheet(const kit::ui::ViewControllerPtr& from, kit::ui::ViewControllerPtr sheet) {
        sheet->setPreferredContentSize({390, 300});
        std::make_shared<PresentFromBottomSegue>(QStringLiteral("toSheet"), from, sheet)->perform();
        advance(PopFromEdgeAnimator::kDuration);
    }

    TemporaryHome home;
};

TEST_F(AppTopViewControllerTest, TheWindowOpensOnTheEditorInsideANavigationController) {
    AppDelegate delegate;
    // Before makeWindow there is no window, so there is also no top-most controller.
    EXPECT_EQ(delegate.window(), nullptr);
    EXPECT_EQ(delegate.topViewController(), nullptr);

    kit::ui::Window& window = delegate.makeWindow();
    EXPECT_EQ(delegate.window(), &window);
    EXPECT_TRUE(window.isVisible());
    auto* navigation = dynamic_cast<kit::ui::NavigationController*>(window.rootViewController());
    ASSERT_TRUE(navigation);
    auto* editor = dynamic_cast<EditorController*>(navigation->topViewController());
    ASSERT_TRUE(editor);
    // The editor shows its screen through an embedded child, which is what the user sees last.
    ASSERT_EQ(editor->children().size(), 1u);
    EXPECT_TRUE(editor->screen());
    // The top is the editor's embedded child, not the editor itself.
    EXPECT_EQ(delegate.topViewController(), editor->children().front().get());
}

// Navigation controllers give way to what they show, presenters to what they present, and
// containers to their first child; an explicit start is followed the same way.
TEST_F(AppTopViewControllerTest, FollowsNavigationPresentationAndChildren) {
    AppDelegate delegate;
    delegate.makeWindow();
    auto* navigation =
        dynamic_cast<kit::ui::NavigationController*>(delegate.window()->rootViewController());
    ASSERT_TRUE(navigation);
    auto pushed = std::make_shared<ViewController>();
    // Pushed without animation, so the top changes at once.
    navigation->pushViewController(pushed, false);
    EXPECT_EQ(delegate.topViewController(), pushed.get());

    auto sheet = std::make_shared<ViewController>();
    presentSheet(pushed, sheet);
    EXPECT_EQ(delegate.topViewController(), sheet.get());

    auto firstChild = std::make_shared<ViewController>();
    sheet->addChild(firstChild);
    sheet->addChild(std::make_shared<ViewController>());
    // With two children, only the first is followed.
    EXPECT_EQ(delegate.topViewController(), firstChild.get());

    auto elsewhere = std::make_shared<ViewController>();
    // A start with no presentation and no children is its own top.
    EXPECT_EQ(delegate.topViewController(elsewhere.get()), elsewhere.get());
}

TEST_F(AppTopViewControllerTest, DismissTopDismissesWhatTheWindowShowsLastAndNothingWithoutIt) {
    AppDelegate delegate;
    // A presentation outside the delegate's window: with no window there is no top-most
    // controller, so the action leaves this one alone.
    auto otherRoot = std::make_shared<ViewController>();
    auto otherWindow = routing_testing::shownWindow(otherRoot);
    auto otherSheet = std::make_shared<ViewController>();
    presentSheet(otherRoot, otherSheet);
    // The delegate has no window yet. advance(1) leaves room for any dismissal to run, and the
    // check shows none happened.
    otherSheet->dismissTopViewControllerWithSender(nullptr);
    advance(1);
    EXPECT_EQ(otherRoot->presentedViewController(), otherSheet.get());

    delegate.makeWindow();
    auto* navigation =
        dynamic_cast<kit::ui::NavigationController*>(delegate.window()->rootViewController());
    ASSERT_TRUE(navigation);
    auto sheet = std::make_shared<ViewController>();
    presentSheet(navigation->topViewController()->shared_from_this(), sheet);
    ASSERT_EQ(navigation->presentedViewController(), sheet.get());

    // Sent from a controller in the other window, the action still dismisses the sheet over the
    // delegate's window and leaves otherSheet presented.
    otherRoot->dismissTopViewControllerWithSender(nullptr);
    advance(PopFromEdgeAnimator::kDuration);
    EXPECT_EQ(navigation->presentedViewController(), nullptr);
    EXPECT_EQ(otherRoot->presentedViewController(), otherSheet.get());
}

}  // namespace
