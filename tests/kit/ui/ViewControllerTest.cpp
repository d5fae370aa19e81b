/*
 * Checks the view-controller lifecycle: navigation push and pop, modal presentation and dismissal,
 * custom transition animators, child cross-fades, top-controller lookup and inherited tint
 * dimming. Every test builds RecordingController screens that write entries such as "A.load" or
 * "B.didAppear" into one shared log. It shows them in a Window, steps animations through the
 * fixture's virtual time with advance(seconds), and compares the log and view state at each point.
 * The will-hooks run as soon as an action starts; the did-hooks run only once its animation has
 * finished.
 */
#include <gtest/gtest.h>

#include <QWidget>

#include "UiTestSupport.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/TopViewController.h"
#include "kit/ui/View.h"
#include "kit/ui/Window.h"

namespace kit::ui {
namespace {

using testing::RecordingController;

// Animation time is virtual, so each test moves it forward with advance(seconds) instead of
// waiting on a real clock.
class ViewControllerTest : public testing::VirtualAnimationTime {
protected:
    // Every controller gets the fixture's log, so hooks from all screens land in one list in the
    // order they fired.
    std::shared_ptr<RecordingController> make(const QString& name) {
        return std::make_shared<RecordingController>(name, log);
    }
    // Shows `root` in a visible window and forgets what that logged.
    void show(ViewControllerPtr root) {
        window.setRootViewController(std::move(root));
        window.makeKeyAndVisible();
        log->clear();
    }
    std::shared_ptr<QStringList> log = std::make_shared<QStringList>();
    // One window per test; showing a root through it is what triggers the first appearance hooks.
    Window window;
};

TEST_F(ViewControllerTest, PushAndPopCallTheHooksInOrderAfterTheSlide) {
    auto a = make(QStringLiteral("A"));
    auto b = make(QStringLiteral("B"));
    auto nav = std::make_shared<NavigationController>(a);
    window.setRootViewController(nav);
    window.makeKeyAndVisible();
    EXPECT_EQ(*log, testing::strings({"A.load", "A.willAppear", "A.didAppear"}));
    log->clear();

    nav->pushViewController(b, true);
    // The push starts the transition at once: B loads, then both will-hooks fire before any time
    // passes.
    EXPECT_EQ(*log, testing::strings({"B.load", "B.willAppear", "A.willDisappear"}));
    // Half the slide duration in, the pushed view is still to the right of its final x of 0.
    advance(NavigationController::kTransitionDuration / 2);
    EXPECT_GT(b->view()->x(), 0) << "the pushed view is still sliding in";
    // A further full duration (1.5 durations in all) makes sure the slide has ended before the
    // did-hooks are checked.
    advance(NavigationController::kTransitionDuration);
    EXPECT_EQ(*log, testing::strings({"B.load", "B.willAppear", "A.willDisappear", "B.didAppear",
                                      "A.didDisappear"}));
    // After the slide, the pushed view fills the navigation controller's child named
    // "navigationContent".
    EXPECT_EQ(b->view()->geometry(),
              nav->view()->findChild<QWidget*>(QStringLiteral("navigationContent"))->rect());
    EXPECT_TRUE(a->view()->isHidden());
    EXPECT_EQ(b->navigationController(), nav.get());
    log->clear();

    // popViewController returns the controller it removed; advance(1) then lets the pop animation
    // finish, since the check expects both did-hooks.
    EXPECT_EQ(nav->popViewController(true), b);
    advance(1);
    EXPECT_EQ(*log, testing::strings(
                        {"A.willAppear", "B.willDisappear", "A.didAppear", "B.didDisappear"}));
    EXPECT_EQ(nav->viewControllers().size(), 1u);
    // A popped controller is detached from the navigation controller, not just hidden.
    EXPECT_EQ(b->parent(), nullptr);
    EXPECT_EQ(nav->popViewController(true), nullptr) << "the root is never popped";
}

TEST_F(ViewControllerTest, PopToRootReleasesEveryScreenAboveTheRoot) {
    auto a = make(QStringLiteral("A"));
    auto nav = std::make_shared<NavigationController>(a);
    show(nav);
    // The weak pointer is reassigned inside the block; only that later value is checked.
    std::weak_ptr<ViewController> b = make(QStringLiteral("B"));
    {
        auto strongB = make(QStringLiteral("B"));
        b = strongB;
        // Pushes without animation so B and C are in place at once, with no time advanced.
        nav->pushViewController(strongB, false);
        nav->pushViewController(make(QStringLiteral("C")), false);
    }
    log->clear();
    // Both screens above the root come back, B and C.
    EXPECT_EQ(nav->popToRootViewController(true).size(), 2u);
    advance(1);
    // Only C, the visible top, gets disappear hooks; B was already covered by C and logs nothing.
    EXPECT_EQ(*log, testing::strings(
                        {"A.willAppear", "C.willDisappear", "A.didAppear", "C.didDisappear"}));
    // B has expired, which shows that popping to the root dropped the last strong reference to it.
    EXPECT_TRUE(b.expired());
    EXPECT_EQ(nav->topViewController(), a.get());
}

TEST_F(ViewControllerTest, PresentAndDismissCompleteOnlyAfterTheAnimation) {
    auto root = make(QStringLiteral("Root"));
    show(root);
    auto modal = make(QStringLiteral("Modal"));
    int presented = 0;
    // The completion counter shows exactly when present's completion runs.
    root->present(modal, true, [&] { ++presented; });
    EXPECT_EQ(*log, testing::strings({"Modal.load", "Modal.willAppear", "Root.willDisappear"}));
    // The presentation takes about 0.3 s: nothing has completed at 0.29 s, and it has completed by
    // 0.31 s.
    advance(0.29);
    EXPECT_EQ(presented, 0);
    advance(0.02);
    EXPECT_EQ(presented, 1);
    // mid(3) skips the three will-entries already checked, leaving only what the end of the
    // animation added.
    EXPECT_EQ(log->mid(3), testing::strings({"Modal.didAppear", "Root.didDisappear"}));
    EXPECT_TRUE(root->view()->isHidden()) << "full screen takes the presenter out of view";
    EXPECT_EQ(root->presentedViewController(), modal.get());
    EXPECT_EQ(modal->presentingViewController(), root.get());
    log->clear();

    int dismissed = 0;
    // Dismissal mirrors presentation: will-hooks at once, then completion and did-hooks after
    // about 0.3 s.
    modal->dismiss(true, [&] { ++dismissed; });
    EXPECT_EQ(*log, testing::strings({"Modal.willDisappear", "Root.willAppear"}));
    advance(0.29);
    EXPECT_EQ(dismissed, 0);
    advance(0.02);
    EXPECT_EQ(dismissed, 1);
    EXPECT_EQ(log->mid(2), testing::strings({"Modal.didDisappear", "Root.didAppear"}));
    EXPECT_EQ(root->presentedViewController(), nullptr);
    EXPECT_FALSE(root->view()->isHidden());
    // The layer that held the presented screen is removed from the window once the dismissal ends.
    EXPECT_TRUE(window.findChildren<QWidget*>(QStringLiteral("presentationLayer")).isEmpty());
}

// A screen closed while it is still sliding in (a quick double action) must leave the screen
// beneath it in view once both animations have run.
TEST_F(ViewControllerTest, DismissingDuringThePresentationLeavesThePresenterInView) {
    auto root = make(QStringLiteral("Root"));
    show(root);
    auto modal = make(QStringLiteral("Modal"));
    int presented = 0;
    int dismissed = 0;
    root->present(modal, true, [&] { ++presented; });
    // 0.1 s into the roughly 0.3 s presentation, so the dismissal overlaps the slide-in.
    advance(0.1);
    modal->dismiss(true, [&] { ++dismissed; });
    // Half a second covers the rest of the presentation and the whole dismissal.
    advance(0.5);
    // The interrupted presentation still runs its completion, and it runs exactly once.
    EXPECT_EQ(presented, 1);
    EXPECT_EQ(dismissed, 1);
    EXPECT_EQ(root->presentedViewController(), nullptr);
    EXPECT_FALSE(root->view()->isHidden());
    // isVisible also needs every ancestor to be shown, so it is a stronger check than not being
    // hidden.
    EXPECT_TRUE(root->view()->isVisible());
}

TEST_F(ViewControllerTest, OverFullScreenKeepsThePresenterInTheWindow) {
    auto root = make(QStringLiteral("Root"));
    show(root);
    auto modal = make(QStringLiteral("Modal"));
    modal->setModalPresentationStyle(ModalPresentationStyle::overFullScreen);
    root->present(modal, false);
    // With overFullScreen the presenter gets no disappear hooks; only the modal's own hooks are
    // logged.
    EXPECT_EQ(*log, testing::strings({"Modal.load", "Modal.willAppear", "Modal.didAppear"}));
    EXPECT_TRUE(root->view()->isVisible());
    EXPECT_TRUE(window.isAncestorOf(root->view()));
    EXPECT_TRUE(modal->view()->isVisible());
}

TEST_F(ViewControllerTest, AdaptiveDelegateOverridesThePresentationStyle) {
    // The delegate records the traits it was asked about and always answers overFullScreen.
    struct OverFullScreen : PresentationControllerDelegate {
        ModalPresentationStyle adaptivePresentationStyle(PresentationController&,
                                                         const TraitCollection& traits) override {
            seen = traits;
            return ModalPresentationStyle::overFullScreen;
        }
        // Starts with fixed size classes, so the later check shows the traits the presentation
        // actually passed in, as long as the window's own classes differ.
        TraitCollection seen{TraitCollection::SizeClass::regular,
                             TraitCollection::SizeClass::compact};
    };
    auto root = make(QStringLiteral("Root"));
    show(root);
    auto delegate = std::make_shared<OverFullScreen>();
    auto modal = make(QStringLiteral("Modal"));
    modal->presentationController().setDelegate(delegate);
    root->present(modal, false);
    // The presenter staying visible shows that the delegate's overFullScreen replaced the default
    // full-screen style.
    EXPECT_TRUE(root->view()->isVisible());
    // The traits handed to the delegate come from the window's size.
    EXPECT_EQ(delegate->seen, TraitCollection::forSize(window.size()));
    EXPECT_EQ(modal->presentationController().presentingViewController(), root.get());
    EXPECT_NE(modal->presentationController().containerView(), nullptr);
}

TEST_F(ViewControllerTest, CustomAnimatorGetsTheContextAndDecidesWhenItEnds) {
    // A single object serves as both the transitioning delegate and the animator it hands out for
    // presenting and dismissing.
    struct Recorder : AnimatedTransitioning, TransitioningDelegate {
        double transitionDuration(const TransitionContext*) const override { return 1; }
        // Keeps each context so the test can end the transition whenever it chooses. When there is
        // an incoming view, it places that view in the container at its final frame.
        void animateTransition(const std::shared_ptr<TransitionContext>& context) override {
            contexts.push_back(context);
            if (QWidget* to = context->view(TransitionKey::to)) {
                to->setParent(context->containerView());
                to->setGeometry(context->finalFrame(context->viewController(TransitionKey::to)));
                to->show();
            }
        }
        std::shared_ptr<AnimatedTransitioning> animationControllerForPresented(
            ViewController*, ViewController*, ViewController*) override {
            // The aliasing constructor shares ownership with the Recorder through self, so the
            // returned pointer keeps the whole object alive and never deletes this on its own.
            return std::shared_ptr<AnimatedTransitioning>(self.lock(), this);
        }
        std::shared_ptr<AnimatedTransitioning> animationControllerForDismissed(
            ViewController*) override {
            return std::shared_ptr<AnimatedTransitioning>(self.lock(), this);
        }
        std::vector<std::shared_ptr<TransitionContext>> contexts;
        std::weak_ptr<Recorder> self;
    };
    auto recorder = std::make_shared<Recorder>();
    // self must be set before presenting; otherwise lock() returns an empty owner.
    recorder->self = recorder;
    auto root = make(QStringLiteral("Root"));
    show(root);
    auto sheet = make(QStringLiteral("Sheet"));
    sheet->setModalPresentationStyle(ModalPresentationStyle::custom);
    sheet->setTransitioningDelegate(recorder);
    bool presented = false;
    root->present(sheet, true, [&] { presented = true; });
    // The animator is called synchronously inside present, once.
    ASSERT_EQ(recorder->contexts.size(), 1u);
    auto& present = *recorder->contexts[0];
    EXPECT_EQ(present.viewController(TransitionKey::from), root.get());
    EXPECT_EQ(present.viewController(TransitionKey::to), sheet.get());
    // In the custom style the presenter's view is not handed to the animator, so the from-view is
    // null.
    EXPECT_EQ(present.view(TransitionKey::from), nullptr) << "custom keeps the presenter";
    EXPECT_EQ(present.view(TransitionKey::to), sheet->view());
    // The final frame for the presented screen is the whole window.
    EXPECT_EQ(present.finalFrame(sheet.get()), window.rect());
    EXPECT_FALSE(presented);
    // No time is advanced: completion runs only when the animator calls completeTransition.
    present.completeTransition(true);
    EXPECT_TRUE(presented);

    bool dismissed = false;
    // Dismissal is asked of the presenter, root, and still goes through the same animator.
    root->dismiss(true, [&] { dismissed = true; });
    ASSERT_EQ(recorder->contexts.size(), 2u);
    auto& dismissal = *recorder->contexts[1];
    EXPECT_EQ(dismissal.view(TransitionKey::to), nullptr);
    EXPECT_EQ(dismissal.view(TransitionKey::from), sheet->view());
    // The sheet starts the dismissal where the presentation left it, at the window's bounds.
    EXPECT_EQ(dismissal.initialFrame(sheet.get()), window.rect());
    dismissal.completeTransition(true);
    EXPECT_TRUE(dismissed);
    EXPECT_EQ(root->presentedViewController(), nullptr);
}

TEST_F(ViewControllerTest, ChildTransitionLeavesExactlyOneChildAfterTheCrossFade) {
    auto container = make(QStringLiteral("Container"));
    auto first = make(QStringLiteral("First"));
    // Manual containment: add the child, put its view inside the container's view, then report
    // didMove.
    container->addChild(first);
    first->view()->setParent(container->view());
    first->view()->setGeometry(0, 50, 390, 700);
    first->didMove(container.get());
    show(container);
    // Showing the container alone is enough for its already embedded child to count as appeared.
    ASSERT_TRUE(first->isAppeared()) << "the container's appearance reaches its shown child";
    std::weak_ptr<ViewController> weakFirst = first;

    auto second = make(QStringLiteral("Second"));
    // The outgoing child is told it is leaving, and the incoming one is added, before the
    // transition starts.
    first->willMove(nullptr);
    container->addChild(second);
    log->clear();
    bool finished = false;
    // A 0.3 s cross-dissolve with no extra animations. The completion holds a raw pointer because
    // first is reset below. It then removes the outgoing child and finishes the incoming one's
    // move.
    container->transition(first.get(), second.get(), 0.3, TransitionOption::crossDissolve, {},
                          [&, outgoing = first.get()](bool done) {
                              finished = done;
                              outgoing->removeFromParent();
                              second->didMove(container.get());
                          });
    // Dropping the test's reference leaves the container as first's only owner, so its release
    // depends on the completion's removeFromParent.
    first.reset();
    // The incoming view takes the outgoing view's frame as soon as the transition starts.
    EXPECT_EQ(second->view()->geometry(), QRect(0, 50, 390, 700));
    advance(0.15);
    // At 0.15 of 0.3 s the fade is midway, so the alpha is strictly between 0 and 1.
    EXPECT_GT(alpha(second->view()), 0.0);
    EXPECT_LT(alpha(second->view()), 1.0);
    // Both children stay attached until the completion runs.
    EXPECT_EQ(container->children().size(), 2u);
    advance(0.15);
    EXPECT_TRUE(finished);
    ASSERT_EQ(container->children().size(), 1u);
    EXPECT_EQ(container->children().front(), second);
    EXPECT_TRUE(weakFirst.expired()) << "the outgoing child is released";
    EXPECT_EQ(alpha(second->view()), 1.0);
    EXPECT_EQ(*log, testing::strings({"Second.load", "Second.willAppear", "First.willDisappear",
                                      "Second.didAppear", "First.didDisappear"}));
}

// leaf is Parent's first child and other its second, which makes "first child" a real choice.
TEST_F(ViewControllerTest, TopViewControllerFollowsNavigationPresentationAndChildren) {
    auto leaf = make(QStringLiteral("Leaf"));
    auto parent = make(QStringLiteral("Parent"));
    parent->addChild(leaf);
    auto other = make(QStringLiteral("Other"));
    parent->addChild(other);
    auto bottom = make(QStringLiteral("Bottom"));
    auto nav = std::make_shared<NavigationController>(bottom);
    show(nav);
    // A null root has no top controller.
    EXPECT_EQ(topViewController(nullptr), nullptr);
    EXPECT_EQ(topViewController(nav.get()), bottom.get());
    nav->pushViewController(parent, false);
    // Below a pushed screen that has children, the lookup goes on to its first child, not to the
    // screen itself.
    EXPECT_EQ(topViewController(nav.get()), leaf.get()) << "first child of the top screen";

    auto modalNav = std::make_shared<NavigationController>(make(QStringLiteral("ModalRoot")));
    nav->present(modalNav, false);
    // A presented navigation controller takes over, and the lookup goes on to its top screen.
    EXPECT_EQ(topViewController(nav.get()), modalNav->topViewController());

    // The dismissal action finds the same controller through the hook and dismisses it.
    ViewController::setTopViewControllerHook([&] { return topViewController(nav.get()); });
    // The action is sent from leaf, yet it dismisses what the hook finds, which is the presented
    // modal.
    leaf->dismissTopViewControllerWithSender(nullptr);
    // One second lets the dismissal animation finish.
    advance(1);
    EXPECT_EQ(nav->presentedViewController(), nullptr);
    // The hook is static, so it is cleared here to keep it from reaching later tests.
    ViewController::setTopViewControllerHook({});
    leaf->dismissTopViewControllerWithSender(nullptr);  // no hook: nothing happens
}

TEST_F(ViewControllerTest, DismissingALowerPresenterTakesDownEverythingAbove) {
    auto root = make(QStringLiteral("Root"));
    show(root);
    auto first = make(QStringLiteral("First"));
    auto second = make(QStringLiteral("Second"));
    root->present(first, false);
    first->present(second, false);
    ASSERT_EQ(first->presentedViewController(), second.get());
    log->clear();
    bool done = false;
    root->dismiss(true, [&] { done = true; });
    advance(1);
    EXPECT_TRUE(done);
    EXPECT_EQ(root->presentedViewController(), nullptr);
    EXPECT_EQ(first->presentedViewController(), nullptr);
    // The screen two levels up also gets its disappear hooks, even though root did not present it
    // directly.
    EXPECT_TRUE(log->contains(QStringLiteral("Second.didDisappear")));
    // Root's reappearance is the last thing logged, after everything above it is gone.
    EXPECT_EQ(log->last(), QStringLiteral("Root.didAppear"));
}

TEST_F(ViewControllerTest, TintAdjustmentIsInheritedAndGreysTheTint) {
    // Plain widgets with no controllers; inner is owned by outer and deleted with it.
    QWidget outer;
    auto* inner = new QWidget(&outer);
    // With nothing set anywhere, the effective mode is normal.
    EXPECT_EQ(effectiveTintAdjustmentMode(inner), TintAdjustmentMode::normal);
    const QColor normal = tintColor(inner);
    setTintAdjustmentMode(&outer, TintAdjustmentMode::dimmed);
    EXPECT_EQ(effectiveTintAdjustmentMode(inner), TintAdjustmentMode::dimmed);
    // A dimmed ancestor changes the tint that the descendant reports.
    EXPECT_NE(tintColor(inner), normal);
    setTintAdjustmentMode(inner, TintAdjustmentMode::normal);
    EXPECT_EQ(tintColor(inner), normal) << "a view's own mode wins over its ancestors'";
    setTintAdjustmentMode(&outer, TintAdjustmentMode::automatic);
    setTintAdjustmentMode(inner, TintAdjustmentMode::automatic);
    // When both are automatic and nothing above sets a mode, it falls back to normal.
    EXPECT_EQ(effectiveTintAdjustmentMode(inner), TintAdjustmentMode::normal);
}

}  // namespace
}  // namespace kit::ui
