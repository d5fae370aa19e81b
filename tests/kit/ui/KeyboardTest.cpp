// Escape and Return across the kit's containers: back, a screen's cancel item, sheets, alerts,
// and where the keyboard goes when a presentation starts and ends. Keys go through the window
// system to the active window's focus, as a user's do.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "UiTestSupport.h"
#include "kit/ui/AlertController.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/NavigationItem.h"
#include "kit/ui/PresentationController.h"
#include "kit/ui/Window.h"

namespace kit::ui {
namespace {

// A screen with one text field, so the keyboard has a place inside it.
class FieldController : public ViewController {
public:
    // Stays null until loadView runs.
    QLineEdit* field = nullptr;

protected:
    void loadView() override {
        auto* view = new QWidget;
        field = new QLineEdit(view);
        setView(view);
    }
};

// Puts a navigation controller whose root has a field into an active window and gives that field
// the keyboard.
class KeyboardTest : public testing::VirtualAnimationTime {
protected:
    void SetUp() override {
        VirtualAnimationTime::SetUp();
        // The root controller is installed before showing, so the field exists when focus is set
        // below.
        window.setRootViewController(navigation);
        window.makeKeyAndVisible();
        window.activateWindow();
        // Lets the window system deliver the activation; without an active window the key clicks
        // reach no focus.
        QApplication::processEvents();
        ASSERT_TRUE(window.isActiveWindow());
        root->field->setFocus();
    }
    // Each key goes to the window's handle, as the window system delivers it, and a second of
    // animation time then passes so any push, pop or dismissal has finished.
    void key(int code, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(window.windowHandle(), Qt::Key(code), modifiers);
        advance(1);
    }

    // Declared in this order because the navigation controller is built from `root`; the window,
    // declared last, is destroyed first.
    std::shared_ptr<FieldController> root = std::make_shared<FieldController>();
    std::shared_ptr<NavigationController> navigation = std::make_shared<NavigationController>(root);
    Window window;
};

TEST_F(KeyboardTest, EscapePressesTheCancelItemElseGoesBack) {
    auto pushed = std::make_shared<FieldController>();
    navigation->pushViewController(pushed, true);
    // Lets the push animation finish before checking focus.
    advance(1);
    EXPECT_TRUE(pushed->field->hasFocus()) << "the keyboard follows the pushed screen";

    int cancelled = 0;
    BarButtonItem close{QStringLiteral("Close"), {}, [&cancelled] { ++cancelled; }};
    // Marks the item as the one Escape presses.
    close.cancel = true;
    pushed->navigationItem().setRightBarButtonItem(close);
    key(Qt::Key_Escape);
    EXPECT_EQ(cancelled, 1);
    EXPECT_EQ(navigation->topViewController(), pushed.get()) << "the cancel item decides";

    // With no items left, Escape falls back to going back.
    pushed->navigationItem().setRightBarButtonItems({});
    key(Qt::Key_Escape);
    EXPECT_EQ(navigation->topViewController(), root.get());
    EXPECT_TRUE(root->field->hasFocus());
    key(Qt::Key_Escape);  // the root stays
    EXPECT_EQ(navigation->topViewController(), root.get());
}

TEST_F(KeyboardTest, EscapeClosesASheetAndTheKeyboardComesBack) {
    // The same presentation is tried with Escape dismissal on and off; the screen only closes on
    // Escape in the first case.
    for (const bool sheet : {true, false}) {
        SCOPED_TRACE(sheet ? "sheet" : "screen that closes itself");
        auto presented = std::make_shared<FieldController>();
        presented->setModalPresentationStyle(ModalPresentationStyle::overFullScreen);
        presented->presentationController().setDismissesOnEscape(sheet);
        root->present(presented, true);
        advance(1);
        ASSERT_TRUE(presented->field->hasFocus()) << "keys would reach the screen beneath";
        key(Qt::Key_Escape);
        EXPECT_EQ(navigation->presentedViewController(), sheet ? nullptr : presented.get());
        // Without Escape dismissal the screen is closed here, so the next round starts from the
        // root alone.
        if (!sheet) presented->dismiss(false);
        // In both cases the keyboard returns to the root's field.
        EXPECT_TRUE(root->field->hasFocus());
    }
}

TEST_F(KeyboardTest, AlertsAnswerReturnWithTheDefaultActionAndKeepEscapeToThemselves) {
    struct Case {
        const char* name;
        std::vector<std::pair<const char*, AlertActionStyle>> actions;
        const char* preferred;
        int key;
        const char* chosen;  // none: the alert stays
    } cases[] = {
        {"return: the normal action",
         {{"Cancel", AlertActionStyle::cancel}, {"Update", AlertActionStyle::normal}},
         nullptr,
         Qt::Key_Return,
         "Update"},
        {"enter too", {{"OK", AlertActionStyle::normal}}, nullptr, Qt::Key_Enter, "OK"},
        {"return never picks a destructive action unasked",
         {{"Cancel", AlertActionStyle::cancel}, {"Delete", AlertActionStyle::destructive}},
         nullptr,
         Qt::Key_Return,
         nullptr},
        {"the preferred action",
         {{"Keep", AlertActionStyle::cancel}, {"Delete", AlertActionStyle::destructive}},
         "Delete",
         Qt::Key_Return,
         "Delete"},
        {"escape: the cancel action",
         {{"Cancel", AlertActionStyle::cancel}, {"Update", AlertActionStyle::normal}},
         nullptr,
         Qt::Key_Escape,
         "Cancel"},
        // Over a sheet that Escape closes, an alert without a way out still stays.
        {"escape without a cancel action",
         {{"OK", AlertActionStyle::normal}},
         nullptr,
         Qt::Key_Escape,
         nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto sheet = std::make_shared<FieldController>();
        sheet->setModalPresentationStyle(ModalPresentationStyle::overFullScreen);
        sheet->presentationController().setDismissesOnEscape(true);
        // The sheet is presented without animation; only the alert animates, and the advance below
        // lets it finish.
        root->present(sheet, false);
        QStringList handled;
        auto alert = std::make_shared<AlertController>(QStringLiteral("Title"), QString());
        for (const auto& [title, style] : c.actions) {
            const QString t = QString::fromUtf8(title);
            // Each action records its own title; `t` is copied into the handler so it outlives
            // this loop body.
            alert->addAction({t, style, [&handled, t] { handled.append(t); }});
        }
        if (c.preferred) alert->setPreferredAction(QString::fromUtf8(c.preferred));
        sheet->present(alert, true);
        advance(1);
        key(c.key);
        // The chosen action runs exactly once, and no handler runs when none is chosen.
        EXPECT_EQ(handled, c.chosen ? testing::strings({c.chosen}) : QStringList());
        // The alert is dismissed only when an action was chosen.
        EXPECT_EQ(sheet->presentedViewController(), c.chosen ? nullptr : alert.get());
        // Even in the Escape cases the sheet stays, because the alert takes Escape first.
        EXPECT_EQ(navigation->presentedViewController(), sheet.get());
        // Closes the sheet root presented, so each case starts over from the bare root.
        root->dismiss(false);
        advance(1);
    }
}

}  // namespace
}  // namespace kit::ui
