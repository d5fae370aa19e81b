/*
 * Tests alerts, the navigation bar and a dismissible sheet on virtual animation time. Each test
 * builds a Window with a root view controller. It then presents or pushes controllers and drives
 * them with synthetic key and mouse events. Before checking state, it advances the clock past
 * fades and slides. AlertTest shares one window and root between its tests, along with a showAlert
 * helper that presents a two-action alert and waits out its fade-in. The sheet test also checks
 * the dimming view's tint effect and that a segue lives only as long as its presented sheet.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>

#include "UiTestSupport.h"
#include "kit/ui/AlertController.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/NavigationItem.h"
#include "kit/ui/View.h"
#include "kit/ui/Window.h"
#include "kit/ui/detail/NavigationBar.h"

namespace kit::ui {
namespace {

// Fixture with one window whose root controller presents the alerts. The fields are built before
// SetUp runs, so root exists when it is installed.
class AlertTest : public testing::VirtualAnimationTime {
protected:
    // The base SetUp runs first so the virtual clock is in place before the window shows and
    // anything can animate.
    void SetUp() override {
        VirtualAnimationTime::SetUp();
        window.setRootViewController(root);
        window.makeKeyAndVisible();
    }
    // Presents a two-action alert, one cancel and one destructive, whose handlers append their own
    // titles to handled. It then advances one fade so the alert is fully shown on return. The list
    // behind handled must outlive the alert's actions.
    std::shared_ptr<AlertController> showAlert(QStringList* handled) {
        auto alert = std::make_shared<AlertController>(QStringLiteral("Delete photo?"),
                                                       QStringLiteral("This cannot be undone."));
        for (auto [title, style] : {std::pair{"Cancel", AlertActionStyle::cancel},
                                    std::pair{"Delete", AlertActionStyle::destructive}}) {
            // Each handler captures its own QString copy of the title, so it records exactly its
            // own action.
            const QString t = QString::fromUtf8(title);
            alert->addAction({t, style, [handled, t] { handled->append(t); }});
        }
        // Animated presentation; the advance below is what completes the fade-in.
        root->present(alert, true);
        advance(AlertController::kFadeDuration);
        return alert;
    }
    Window window;
    ViewControllerPtr root = std::make_shared<ViewController>();
};

TEST_F(AlertTest, ActionRunsItsHandlerAfterTheOverlayIsGone) {
    QStringList handled;
    auto alert = showAlert(&handled);
    ASSERT_EQ(root->presentedViewController(), alert.get());
    EXPECT_TRUE(alert->view()->isVisible());
    EXPECT_TRUE(root->view()->isVisible()) << "the alert is drawn over the screen";
    // A title that matches no action returns false and runs nothing.
    EXPECT_FALSE(alert->tapAction(QStringLiteral("Archive")));

    EXPECT_TRUE(alert->tapAction(QStringLiteral("Delete")));
    // After one accepted tap every further tap is refused, even on the cancel action.
    EXPECT_FALSE(alert->tapAction(QStringLiteral("Cancel"))) << "one choice per alert";
    // The chosen handler is deferred: nothing runs until the fade-out has completed.
    EXPECT_TRUE(handled.isEmpty());
    advance(AlertController::kFadeDuration);
    EXPECT_EQ(handled, testing::strings({"Delete"}));
    EXPECT_EQ(root->presentedViewController(), nullptr);
    // Once dismissed, no widget named alertCard remains anywhere under the window.
    EXPECT_TRUE(window.findChildren<QWidget*>(QStringLiteral("alertCard")).isEmpty());
}

TEST_F(AlertTest, EscapeAndClicksOutsideTheCardCancel) {
    // Runs the same scenario once per input path, each with a fresh alert. SCOPED_TRACE labels any
    // failure with the path taken.
    for (const bool viaEscape : {true, false}) {
        SCOPED_TRACE(viaEscape ? "escape" : "click outside");
        QStringList handled;
        auto alert = showAlert(&handled);
        QWidget* view = alert->view();
        if (viaEscape) {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QApplication::sendEvent(view, &press);
        } else {
            // Only a release is sent, at (5, 5) in the alert's own view away from the card, so the
            // view must react to a release alone.
            QMouseEvent release(QEvent::MouseButtonRelease, QPointF(5, 5),
                                view->mapToGlobal(QPointF(5, 5)), Qt::LeftButton, Qt::NoButton,
                                Qt::NoModifier);
            QApplication::sendEvent(view, &release);
        }
        // Lets any events posted by the handlers run before the fade-out is advanced.
        QCoreApplication::processEvents();
        advance(AlertController::kFadeDuration);
        // Both paths run the cancel action's handler and no other.
        EXPECT_EQ(handled, testing::strings({"Cancel"}));
        EXPECT_EQ(root->presentedViewController(), nullptr);
    }
}

using NavigationBarTest = testing::VirtualAnimationTime;

TEST_F(NavigationBarTest, BarShowsTitleItemsAndTheBackButtonAsItemsAsk) {
    auto first = std::make_shared<ViewController>();
    first->setTitle(QStringLiteral("Albums"));
    auto nav = std::make_shared<NavigationController>(first);
    Window window;
    window.setRootViewController(nav);
    window.makeKeyAndVisible();
    // The cast relies on navigationBar() being a detail::NavigationBar; title() and the child
    // lookups below depend on it.
    auto* bar = static_cast<detail::NavigationBar*>(nav->navigationBar());
    auto backButton = [&] {
        return bar->findChild<QAbstractButton*>(QStringLiteral("backButton"));
    };
    // Collects the texts of buttons visible within the bar, so hidden buttons are left out.
    auto visibleButtons = [&] {
        QStringList texts;
        for (auto* b : bar->findChildren<QAbstractButton*>())
            if (b->isVisibleTo(bar)) texts << b->text();
        return texts;
    };
    EXPECT_EQ(bar->title(), QStringLiteral("Albums"));
    // The root controller has nothing to go back to, so no back button exists yet.
    EXPECT_EQ(backButton(), nullptr);

    int saved = 0;
    auto second = std::make_shared<ViewController>();
    second->setTitle(QStringLiteral("Location"));
    // Right bar item titled Save, with an empty second field and a handler that counts clicks.
    second->navigationItem().setRightBarButtonItem({QStringLiteral("Save"), {}, [&] { ++saved; }});
    nav->pushViewController(second, false);
    EXPECT_EQ(bar->title(), QStringLiteral("Location"));
    // The back button carries the previous controller's title, Albums, next to the pushed
    // controller's Save item.
    EXPECT_EQ(visibleButtons(), testing::strings({"Albums", "Save"}));
    for (auto* b : bar->findChildren<QAbstractButton*>())
        if (b->isVisibleTo(bar) && b->text() == QStringLiteral("Save")) b->click();
    EXPECT_EQ(saved, 1);

    // The back title is set on the previous controller's item, not on the shown one, and the bar
    // updates without a new push.
    first->navigationItem().setBackButtonTitle(QStringLiteral("Back"));
    EXPECT_EQ(visibleButtons(), testing::strings({"Back", "Save"}));
    // Hiding leaves only Save; the back button is shown again before the tint and back-click
    // checks need it.
    second->navigationItem().setHidesBackButton(true);
    EXPECT_EQ(visibleButtons(), testing::strings({"Save"}));
    second->navigationItem().setHidesBackButton(false);

    // The dimmed tint greys the bar's buttons.
    ASSERT_NE(backButton(), nullptr);
    const QColor normal = tintColor(backButton());
    // Dimming is set on the navigation controller's view and must reach the bar's buttons. Setting
    // automatic undoes it.
    setTintAdjustmentMode(nav->view(), TintAdjustmentMode::dimmed);
    EXPECT_NE(tintColor(backButton()), normal);
    setTintAdjustmentMode(nav->view(), TintAdjustmentMode::automatic);

    // The pop animates, so a full virtual second passes before the top controller is checked.
    backButton()->click();
    advance(1);
    EXPECT_EQ(nav->topViewController(), first.get());
    EXPECT_EQ(bar->title(), QStringLiteral("Albums"));
}

TEST_F(NavigationBarTest, TapOnTheDimmingViewDismissesTheSheetAndRestoresTheTint) {
    auto root = std::make_shared<ViewController>();
    Window window;
    window.setRootViewController(root);
    window.makeKeyAndVisible();
    auto sheet = std::make_shared<ViewController>();
    sheet->setPreferredContentSize(QSize(390, 300));
    auto segue =
        std::make_shared<testing::BottomSheetSegue>(QStringLiteral("toSheet"), root, sheet);
    segue->perform();
    // Only a weak reference is kept and the local strong one dropped, so the segue survives only
    // if the presentation holds it.
    std::weak_ptr<testing::BottomSheetSegue> weakSegue = segue;
    segue.reset();
    advance(0.4);
    ASSERT_FALSE(weakSegue.expired()) << "the sheet keeps its segue until it is dismissed";
    EXPECT_EQ(effectiveTintAdjustmentMode(root->view()), TintAdjustmentMode::dimmed);
    QWidget* dimming = testing::lastDimmingView();
    ASSERT_TRUE(dimming);
    // An alpha of 77 out of 255 gives about 30% black over the screen.
    EXPECT_EQ(backgroundColor(dimming), QColor(0, 0, 0, 77));

    const QPointF at(20, 20);
    QMouseEvent press(QEvent::MouseButtonPress, at, dimming->mapToGlobal(at), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, at, dimming->mapToGlobal(at), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    // A press followed by a release, as one tap on the dimming view.
    QApplication::sendEvent(dimming, &press);
    QApplication::sendEvent(dimming, &release);
    advance(0.2);
    // After 0.2 of the dismissal the sheet is already lower but still presented; after another 0.2
    // it is gone.
    EXPECT_GT(sheet->view()->y(), 544) << "sliding back down";
    advance(0.2);
    EXPECT_EQ(root->presentedViewController(), nullptr);
    EXPECT_EQ(effectiveTintAdjustmentMode(root->view()), TintAdjustmentMode::normal);
    // Dropping the test's own sheet pointer must free the segue too, which holds only if sheet and
    // segue do not keep each other alive.
    sheet.reset();
    EXPECT_TRUE(weakSegue.expired()) << "no cycle between the sheet and its segue";
}

}  // namespace
}  // namespace kit::ui
