/*
 * Tests single controls: a segmented control, a compact date picker, a check menu, an activity
 * indicator and a button. Signal-emitting controls are watched with QSignalSpy to check that they
 * emit only for user changes that alter the value. Clicks go through the click helper, which sends
 * a press and then a release. ActivityIndicatorTest steps the spinner's phase on virtual animation
 * time.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDateEdit>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTimeEdit>

#include "UiTestSupport.h"
#include "kit/ui/ActivityIndicator.h"
#include "kit/ui/Button.h"
#include "kit/ui/CheckMenu.h"
#include "kit/ui/CompactDatePicker.h"
#include "kit/ui/SegmentedControl.h"

namespace kit::ui {
namespace {

// Sends the press and release straight to the widget, so no shown window or real cursor is needed.
// at is in widget coordinates.
void click(QWidget* widget, QPoint at) {
    QMouseEvent press(QEvent::MouseButtonPress, at, widget->mapToGlobal(at), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, widget->mapToGlobal(at), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &release);
}

TEST(SegmentedControl, EmitsOnlyForChangesTheUserMakes) {
    SegmentedControl control(testing::strings({"Location", "Date", "Copy"}));
    control.resize(300, 32);
    QSignalSpy changes(&control, &SegmentedControl::selectedIndexChanged);
    EXPECT_EQ(control.selectedIndex(), 0);

    // The second click repeats the current selection and emits nothing.
    click(&control, control.segmentRect(2).center());
    click(&control, control.segmentRect(2).center());
    // Setting the selection from code emits nothing.
    control.setSelectedIndex(1);
    // Right from 1 moves to 2 and emits. A second Right at the last segment stays and emits
    // nothing, so both recorded changes are 2.
    QKeyEvent right(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
    QApplication::sendEvent(&control, &right);
    QKeyEvent rightAtEnd(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
    QApplication::sendEvent(&control, &rightAtEnd);

    ASSERT_EQ(changes.count(), 2);
    EXPECT_EQ(changes.at(0).at(0).toInt(), 2);
    EXPECT_EQ(changes.at(1).at(0).toInt(), 2);
    EXPECT_EQ(control.selectedIndex(), 2);
    // A point left of the control hits no segment and gives -1.
    EXPECT_EQ(control.segmentAt(QPoint(-5, 10)), -1);
}

TEST(CompactDatePicker, DropsSecondsAndEmitsOncePerUserChange) {
    CompactDatePicker picker;
    QSignalSpy changes(&picker, &CompactDatePicker::dateTimeChanged);
    const QDateTime start(QDate(2023, 5, 17), QTime(14, 30, 45));
    // Seconds are dropped, so 14:30:45 becomes 14:30, and setting from code emits nothing.
    picker.setDateTime(start);
    EXPECT_EQ(picker.dateTime(), QDateTime(QDate(2023, 5, 17), QTime(14, 30)));
    EXPECT_EQ(changes.count(), 0);
    EXPECT_EQ(picker.timeField()->displayFormat(), QStringLiteral("HH:mm"));

    // Edits through the fields count as user changes. The same date set twice emits only once.
    picker.timeField()->setTime(QTime(9, 5));
    picker.dateField()->setDate(QDate(2022, 12, 31));
    picker.dateField()->setDate(QDate(2022, 12, 31));

    ASSERT_EQ(changes.count(), 2);
    // The time change keeps the date, and the later date change keeps the new time.
    EXPECT_EQ(changes.at(0).at(0).toDateTime(), QDateTime(QDate(2023, 5, 17), QTime(9, 5)));
    EXPECT_EQ(changes.at(1).at(0).toDateTime(), QDateTime(QDate(2022, 12, 31), QTime(9, 5)));
    EXPECT_EQ(picker.dateTime(), QDateTime(QDate(2022, 12, 31), QTime(9, 5)));
}

TEST(CheckMenu, MarksSelectedOptionsAndRunsTheChosenAction) {
    CheckMenu menu;
    QStringList ran;
    menu.setOptions({{QStringLiteral("standard"), QStringLiteral("Standard"), true,
                      [&] { ran << QStringLiteral("standard"); }},
                     {QStringLiteral("satellite"), QStringLiteral("Satellite"), false,
                      [&] { ran << QStringLiteral("satellite"); }}});
    QSignalSpy chosen(&menu, &CheckMenu::optionChosen);
    ASSERT_EQ(menu.actions().size(), 2);
    // Selected options carry an icon and unselected ones carry none; an unknown id gives nullptr.
    EXPECT_FALSE(menu.actionFor(QStringLiteral("standard"))->icon().isNull());
    EXPECT_TRUE(menu.actionFor(QStringLiteral("satellite"))->icon().isNull());
    EXPECT_EQ(menu.actionFor(QStringLiteral("satellite"))->text(), QStringLiteral("Satellite"));
    EXPECT_EQ(menu.actionFor(QStringLiteral("hybrid")), nullptr);

    // Triggering runs the option's action and emits optionChosen with its id.
    menu.actionFor(QStringLiteral("satellite"))->trigger();
    EXPECT_EQ(ran, testing::strings({"satellite"}));
    ASSERT_EQ(chosen.count(), 1);
    EXPECT_EQ(chosen.at(0).at(0).toString(), QStringLiteral("satellite"));
}

TEST(CheckMenu, AnActionMayReplaceTheOptions) {
    CheckMenu menu;
    int runs = 0;
    std::function<void()> reselect;
    // The action replaces the options, its own action included, while it is running. The test
    // requires this to work and to show the new selected state.
    reselect = [&] {
        ++runs;
        menu.setOptions({{QStringLiteral("a"), QStringLiteral("A"), true, reselect}});
    };
    menu.setOptions({{QStringLiteral("a"), QStringLiteral("A"), false, reselect}});
    menu.actionFor(QStringLiteral("a"))->trigger();
    EXPECT_EQ(runs, 1);
    EXPECT_FALSE(menu.actionFor(QStringLiteral("a"))->icon().isNull());
}

class ActivityIndicatorTest : public testing::VirtualAnimationTime {};

TEST_F(ActivityIndicatorTest, TurnsOnAnimationTimeAndHidesWhenStopped) {
    ActivityIndicator indicator;
    // Hidden until started.
    EXPECT_TRUE(indicator.isHidden());
    indicator.startAnimating();
    EXPECT_FALSE(indicator.isHidden());
    // The expected phases fit one step per 0.125 s over eight phases: 4 at 0.5 s, 8 mod 8 = 0 at
    // 1.0 s and 1 at 1.125 s.
    advance(0.5);
    EXPECT_EQ(indicator.phase(), 4);
    advance(0.5);
    EXPECT_EQ(indicator.phase(), 0);
    advance(0.125);
    EXPECT_EQ(indicator.phase(), 1);

    // Stopping hides the indicator and freezes the phase at 1 however long the clock then runs.
    indicator.stopAnimating();
    EXPECT_TRUE(indicator.isHidden());
    advance(1);
    EXPECT_EQ(indicator.phase(), 1);

    // Turning hidesWhenStopped off shows the stopped indicator at once.
    indicator.setHidesWhenStopped(false);
    EXPECT_FALSE(indicator.isHidden());
}

TEST_F(ActivityIndicatorTest, DestroyedWhileAnimatingLeavesNoFrameBehind) {
    auto indicator = std::make_unique<ActivityIndicator>();
    indicator->startAnimating();
    advance(0.125);
    ASSERT_EQ(indicator->phase(), 1);
    // clock is the fixture's virtual clock; while animating, the next frame is waiting on it.
    EXPECT_TRUE(clock->hasPendingWork());
    // Destruction must cancel the waiting frame; the advance after it checks that nothing runs on
    // the freed indicator.
    indicator.reset();
    EXPECT_FALSE(clock->hasPendingWork()) << "the next frame outlived the indicator";
    advance(1);
}

TEST(Button, ClicksWhenEnabledAndDrawsInItsTint) {
    Button button("trash", QStringLiteral("Delete"));
    button.setTintColor(QColor(220, 20, 60));
    button.resize(button.sizeHint());
    QSignalSpy clicks(&button, &Button::clicked);
    // The click while disabled is ignored, leaving one click in all.
    click(&button, button.rect().center());
    button.setEnabled(false);
    click(&button, button.rect().center());
    EXPECT_EQ(clicks.count(), 1);

    button.setEnabled(true);
    // Renders over white and counts strongly red pixels near the 220, 20, 60 tint. More than 30 of
    // them show that the button draws in its tint.
    QImage image(button.size(), QImage::Format_ARGB32);
    image.fill(Qt::white);
    button.render(&image);
    int tinted = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            if (pixel.red() > 180 && pixel.green() < 80 && pixel.blue() < 110) ++tinted;
        }
    }
    EXPECT_GT(tinted, 30);
    // An icon name makes the button wider than one with the same title and no icon.
    EXPECT_GT(button.sizeHint().width(), Button("", QStringLiteral("Delete")).sizeHint().width());
}

}  // namespace
}  // namespace kit::ui
