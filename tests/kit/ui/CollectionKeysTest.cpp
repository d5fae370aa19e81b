// The collection view's keyboard: arrows move the focus, Space, Shift+arrows and Ctrl+A are
// reported to the screen with the focus and the anchor, and the ring follows the focus.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTest>

#include "UiTestSupport.h"
#include "kit/ui/CollectionView.h"
#include "rx/PublishSubject.h"

namespace kit::ui {
namespace {

using Kind = CollectionKeyIntent::Kind;

// Builds count blank cells named prefix plus index (p0, p1, ...). The names let the update test
// follow p4 as items are inserted and removed.
std::vector<Item> items(int count, const QString& prefix = QStringLiteral("p")) {
    std::vector<Item> list;
    for (int i = 0; i < count; ++i)
        list.push_back(Item::make<Cell>(prefix + QString::number(i), [](Cell&) {}));
    return list;
}

// Makes an intent in section 0 whose anchor defaults to the focus, so intent(toggle, 5) means
// focus 5 with anchor 5.
CollectionKeyIntent intent(Kind kind, int focus, int anchor = -1) {
    return {kind, {0, focus}, {0, anchor < 0 ? focus : anchor}};
}

// Turns intents into text such as "extend 2/1; ", so a failure shows both whole sequences. The
// names must follow Kind's order.
std::string describe(const std::vector<CollectionKeyIntent>& intents) {
    static const char* names[] = {"move", "toggle", "extend", "all"};
    std::string text;
    for (const auto& i : intents) {
        text += std::string(names[int(i.kind)]) + " " + std::to_string(i.focus.item) + "/" +
                std::to_string(i.anchor.item) + "; ";
    }
    return text;
}

// Four columns of 100 with 2 between them; shown and active, so the view can hold the keyboard.
class CollectionKeysTest : public testing::VirtualAnimationTime {
protected:
    // The width of 406 = 4×100 + 3×2 fits four columns. The view must be shown, active and focused
    // before key clicks reach it. Every reported intent is recorded in intents.
    void SetUp() override {
        VirtualAnimationTime::SetUp();
        view.setItemSize({100, 100});
        view.setSpacing(2);
        view.resize(406, 420);
        view.onKeyIntent = [this](const CollectionKeyIntent& i) { intents.push_back(i); };
        view.show();
        view.activateWindow();
        view.setFocus(Qt::OtherFocusReason);
        QApplication::processEvents();
    }

    CollectionView view;
    std::vector<CollectionKeyIntent> intents;
};

// One key press; modifiers default to none.
struct Key {
    int code;
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
};

// start is the focused item before the keys, or none. focus is the item expected to hold the focus
// after them.
struct KeyCase {
    const char* name;
    std::optional<int> start;
    std::vector<Key> keys;
    std::vector<CollectionKeyIntent> expected;
    int focus;
};

TEST_F(CollectionKeysTest, KeysMoveTheFocusAndReportWhatTheScreenDecides) {
    const Qt::KeyboardModifiers shift = Qt::ShiftModifier;
    // Nine items: rows 0-3, 4-7 and 8.
    const KeyCase cases[] = {
        {"the first key only shows the focus",
         std::nullopt,
         {{Qt::Key_Down}},
         {intent(Kind::moveFocus, 0)},
         0},
        {"the first Space shows the focus, toggles nothing",
         std::nullopt,
         {{Qt::Key_Space}},
         {intent(Kind::moveFocus, 0)},
         0},
        {"arrows walk the rows and columns",
         0,
         {{Qt::Key_Right}, {Qt::Key_Down}, {Qt::Key_Left}},
         {intent(Kind::moveFocus, 1), intent(Kind::moveFocus, 5), intent(Kind::moveFocus, 4)},
         4},
        {"edges hold the focus and report nothing", 0, {{Qt::Key_Left}, {Qt::Key_Up}}, {}, 0},
        {"down into a shorter last row lands on its last item",
         6,
         {{Qt::Key_Down}},
         {intent(Kind::moveFocus, 8)},
         8},
        {"down from the last row stays", 8, {{Qt::Key_Down}, {Qt::Key_Right}}, {}, 8},
        {"right wraps to the next row", 3, {{Qt::Key_Right}}, {intent(Kind::moveFocus, 4)}, 4},
        {"space toggles the focused item", 5, {{Qt::Key_Space}}, {intent(Kind::toggle, 5)}, 5},
        {"shift extends from where the focus was",
         1,
         {{Qt::Key_Right, shift}, {Qt::Key_Down, shift}},
         {intent(Kind::extend, 2, 1), intent(Kind::extend, 6, 1)},
         6},
        {"a plain arrow moves the anchor",
         1,
         {{Qt::Key_Right, shift}, {Qt::Key_Right}, {Qt::Key_Right, shift}},
         {intent(Kind::extend, 2, 1), intent(Kind::moveFocus, 3), intent(Kind::extend, 4, 3)},
         4},
        {"space sets the anchor",
         0,
         {{Qt::Key_Right}, {Qt::Key_Space}, {Qt::Key_Left, shift}},
         {intent(Kind::moveFocus, 1), intent(Kind::toggle, 1), intent(Kind::extend, 0, 1)},
         0},
        {"ctrl+A selects all at the focus",
         2,
         {{Qt::Key_A, Qt::ControlModifier}},
         {intent(Kind::selectAll, 2)},
         2},
        {"ctrl+A without a focus starts at the first item",
         std::nullopt,
         {{Qt::Key_A, Qt::ControlModifier}},
         {intent(Kind::selectAll, 0)},
         0},
    };
    // Worked cases: from 6 (row 1, column 2), Down aims at column 2 of row 2, which holds only 8,
    // so the focus lands on 8. From 3, Right wraps to 4. Shifted keys extend from the anchor,
    // which a plain arrow or Space moves to the focus.
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from nine fresh items and its own start focus, so no case depends on
        // another.
        view.setSections({{QStringLiteral("s"), {}, {}, items(9)}});
        view.setFocusedIndexPath(c.start ? std::optional<IndexPath>(IndexPath{0, *c.start})
                                         : std::nullopt);
        intents.clear();
        // Intents are compared as a whole sequence, order included.
        for (const Key& key : c.keys) QTest::keyClick(&view, Qt::Key(key.code), key.modifiers);
        EXPECT_EQ(describe(intents), describe(c.expected));
        ASSERT_TRUE(view.focusedIndexPath());
        EXPECT_EQ(view.focusedIndexPath()->item, c.focus);
    }
}

TEST_F(CollectionKeysTest, TheRingFollowsTheFocusIntoViewAndAClickHidesIt) {
    view.setSections({{QStringLiteral("s"), {}, {}, items(40)}});
    QWidget* ring = view.focusRing();
    EXPECT_FALSE(ring->isVisible()) << "no ring before the keyboard is used";
    // With no focus yet, the first key only shows the focus at item 0 without moving it.
    QTest::keyClick(&view, Qt::Key_Right);
    ASSERT_TRUE(ring->isVisible());
    EXPECT_EQ(ring->geometry(), view.frameFor({0, 0}));
    // Down to the tenth row: the grid scrolls so the ring stays in view.
    for (int i = 0; i < 9; ++i) QTest::keyClick(&view, Qt::Key_Down);
    // Nine Downs from item 0, four items per row, reach 9 × 4 = 36.
    EXPECT_EQ(view.focusedIndexPath(), (IndexPath{0, 36}));
    EXPECT_EQ(ring->geometry(), view.frameFor({0, 36}));
    EXPECT_GT(view.verticalScrollBar()->value(), 0);
    // Shifting by the scroll offset turns the ring's geometry into viewport coordinates.
    const QRect inViewport = ring->geometry().translated(0, -view.verticalScrollBar()->value());
    EXPECT_TRUE(view.viewport()->rect().contains(inViewport)) << "ring scrolled out of view";

    // A click puts the focus on the clicked cell and hides the ring until the next key.
    QWidget* cell = view.cellAt({0, 33});
    ASSERT_TRUE(cell);
    const QPoint at = cell->rect().center();
    QMouseEvent press(QEvent::MouseButtonPress, at, cell->mapToGlobal(at), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    // The press and release go to the cell itself, as a click on it.
    QApplication::sendEvent(cell, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, cell->mapToGlobal(at), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(cell, &release);
    EXPECT_FALSE(ring->isVisible());
    EXPECT_EQ(view.focusedIndexPath(), (IndexPath{0, 33}));
    // The next key moves on from the clicked item 33 to 34 and brings the ring back.
    QTest::keyClick(&view, Qt::Key_Right);
    EXPECT_TRUE(ring->isVisible());
    EXPECT_EQ(view.focusedIndexPath(), (IndexPath{0, 34}));

    // Without the keyboard the ring goes; it comes back with it.
    view.clearFocus();
    EXPECT_FALSE(ring->isVisible());
    view.setFocus(Qt::TabFocusReason);
    EXPECT_TRUE(ring->isVisible());
}

TEST_F(CollectionKeysTest, TheFocusKeepsItsItemThroughUpdates) {
    rx::PublishSubject<std::vector<Section>> sections;
    std::vector<CollectionKeyIntent> adapted;
    // The adapter feeds each section list from the subject into the view and sets onKeyIntent, so
    // intents reach adapted instead of the fixture's list.
    auto adapter = std::make_unique<CollectionAdapter>(
        &view, sections.asObservable(),
        [&adapted](const CollectionKeyIntent& i) { adapted.push_back(i); });
    sections.onNext({{QStringLiteral("s"), {}, {}, items(6)}});
    view.setFocusedIndexPath(IndexPath{0, 4});
    QTest::keyClick(&view, Qt::Key_Space);
    ASSERT_EQ(adapted.size(), 1u);
    EXPECT_EQ(adapted[0], intent(Kind::toggle, 4));

    // Two new items in front: the focus stays on "p4", now the sixth.
    auto grown = items(2, QStringLiteral("new"));
    for (auto& item : items(6)) grown.push_back(item);
    sections.onNext({{QStringLiteral("s"), {}, {}, grown}});
    // p4 is followed from index 4 to index 6, behind the two new items.
    EXPECT_EQ(view.focusedIndexPath(), (IndexPath{0, 6}));
    // Its item gone, the focus stays in place, within what is left.
    sections.onNext({{QStringLiteral("s"), {}, {}, items(3)}});
    // Only p0 to p2 are left, so p4 is gone and focus index 6 is held to 2, the last item.
    EXPECT_EQ(view.focusedIndexPath(), (IndexPath{0, 2}));
    sections.onNext({{QStringLiteral("s"), {}, {}, {}}});
    // With no items left there is no focus and no ring.
    EXPECT_FALSE(view.focusedIndexPath());
    EXPECT_FALSE(view.focusRing()->isVisible());

    // The adapter's handler goes with the adapter.
    adapter.reset();
    // Destroying the adapter empties the view's handler.
    EXPECT_FALSE(view.onKeyIntent);
}

}  // namespace
}  // namespace kit::ui
