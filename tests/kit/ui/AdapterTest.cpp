/*
 * Tests the list and grid views that show sections of items: TableView and CollectionView take a
 * vector of Section either through setSections or from an observable via a TableAdapter or
 * CollectionAdapter, which stays subscribed while it lives. Items are matched by identity across
 * updates, so a cell stays with its item, and a cell freed by a removed item is reused for a new
 * one. Probe items count configurations and log the disposal of what each configuration put in its
 * cell's reuse bag, which shows when a cell's work was stopped. Animation cases step the virtual
 * clock of the VirtualAnimationTime fixture.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QScrollBar>
#include <QVBoxLayout>

#include "UiTestSupport.h"
#include "kit/ui/CollectionView.h"
#include "kit/ui/Strings.h"
#include "kit/ui/TableView.h"
#include "kit/ui/View.h"
#include "rx/PublishSubject.h"

namespace kit::ui {
namespace {

// The label is a child of the cell, so tests can read its text or tap it directly.
class TextCell : public Cell {
public:
    TextCell() : text(new QLabel(this)) { (new QVBoxLayout(this))->addWidget(text); }
    QLabel* text;
};

// Items whose configuration records the cells they ran on and puts a probe in the reuse bag.
struct Probe {
    // Every item's closure captures copies of these shared pointers, so all items made by one
    // Probe feed one log and one counter that the test reads.
    std::shared_ptr<QStringList> disposed = std::make_shared<QStringList>();
    std::shared_ptr<int> configured = std::make_shared<int>(0);

    // The configure closure sets the label, counts itself and adds a disposable that logs the
    // identity once disposed; contentKey goes to Item::make, and the "v1" test shows an item whose
    // key is unchanged is not configured again.
    Item item(const QString& identity, const QString& text, QString contentKey = {}) const {
        auto disposedLog = disposed;
        auto count = configured;
        return Item::make<TextCell>(
            identity,
            [identity, text, disposedLog, count](TextCell& cell) {
                ++*count;
                cell.text->setText(text);
                cell.reuseBag().add(
                    rx::Disposable([disposedLog, identity] { disposedLog->append(identity); }));
            },
            std::move(contentKey));
    }
};

// Builds a Section in its aggregate order: identity, header, footer, items.
Section section(const char* identity, std::vector<Item> items,
                std::optional<QString> header = std::nullopt,
                std::optional<QString> footer = std::nullopt) {
    return {QString::fromUtf8(identity), std::move(header), std::move(footer), std::move(items)};
}

// A left-button press and release at the widget's centre are sent straight to it, outside the
// event loop, so any selection handler has run before this returns.
void tap(QWidget* widget) {
    const QPoint at = widget->rect().center();
    QMouseEvent press(QEvent::MouseButtonPress, at, widget->mapToGlobal(at), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, widget->mapToGlobal(at), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &release);
}

class TableAdapterTest : public testing::VirtualAnimationTime {
protected:
    // Showing the table at 390 by 600 gives it a size to lay rows out in.
    void SetUp() override {
        VirtualAnimationTime::SetUp();
        table.resize(390, 600);
        table.show();
    }
    TableView table;
    Probe probe;
    rx::PublishSubject<std::vector<Section>> sections;
};

TEST_F(TableAdapterTest, UpdatesKeepCellsByIdentity) {
    TableAdapter adapter(&table, sections.asObservable());
    sections.onNext({section("s", {probe.item(QStringLiteral("a"), QStringLiteral("A")),
                                   probe.item(QStringLiteral("b"), QStringLiteral("B")),
                                   probe.item(QStringLiteral("c"), QStringLiteral("C"))})});
    // A QPointer turns null if its cell is deleted, so the comparisons after the update also prove
    // the cells survived.
    QPointer<Cell> a = table.cellFor(QStringLiteral("a"));
    QPointer<Cell> c = table.cellFor(QStringLiteral("c"));
    ASSERT_TRUE(a && c);
    const int cTop = c->y();

    // b goes, c moves up front, d arrives, a gets new text.
    sections.onNext({section("s", {probe.item(QStringLiteral("c"), QStringLiteral("C")),
                                   probe.item(QStringLiteral("a"), QStringLiteral("A2")),
                                   probe.item(QStringLiteral("d"), QStringLiteral("D"))})});
    EXPECT_EQ(table.cellFor(QStringLiteral("a")), a.data());
    EXPECT_EQ(table.cellFor(QStringLiteral("c")), c.data());
    EXPECT_EQ(table.cellFor(QStringLiteral("b")), nullptr);
    EXPECT_EQ(static_cast<TextCell*>(a.data())->text->text(), QStringLiteral("A2"));
    // c must now sit above both its old position and a, since it moved to the front.
    EXPECT_LT(c->y(), cTop);
    EXPECT_LT(c->y(), a->y());
    // d is the third row of the first section, counting from zero.
    EXPECT_EQ(table.indexPathFor(QStringLiteral("d")), (IndexPath{0, 2}));
    // The removed row stopped its work, and so did the reconfigured ones before reconfiguring.
    EXPECT_TRUE(probe.disposed->contains(QStringLiteral("b")));
    // b's cell went to the pool and came back for d: nothing was built for d.
    QStringList visible;
    // Three visible texts and exactly three Cell children in total leave no extra cell, so d must
    // be showing in the cell b gave up.
    for (Cell* cell : table.findChildren<Cell*>())
        if (!cell->isHidden()) visible << static_cast<TextCell*>(cell)->text->text();
    visible.sort();
    EXPECT_EQ(visible, testing::strings({"A2", "C", "D"}));
    EXPECT_EQ(table.findChildren<Cell*>().size(), 3);
}

TEST_F(TableAdapterTest, ReuseEmptiesTheBagAndAnUnchangedContentKeySkipsConfiguring) {
    // The first set configures a once, leaving one disposable in the cell's bag; setting the same
    // item with the same content key "v1" again must neither configure it nor dispose anything.
    table.setSections({section(
        "s", {probe.item(QStringLiteral("a"), QStringLiteral("A"), QStringLiteral("v1"))})});
    Cell* cell = table.cellFor(QStringLiteral("a"));
    EXPECT_EQ(cell->reuseBag().size(), 1u);
    table.setSections({section(
        "s", {probe.item(QStringLiteral("a"), QStringLiteral("A"), QStringLiteral("v1"))})});
    EXPECT_EQ(*probe.configured, 1);
    EXPECT_TRUE(probe.disposed->isEmpty());

    // z replaces a and takes its cell: a's disposable runs, the bag is emptied, and z's
    // configuration adds one, so the size is back to 1.
    table.setSections({section("s", {probe.item(QStringLiteral("z"), QStringLiteral("Z"))})});
    EXPECT_EQ(table.cellFor(QStringLiteral("z")), cell);
    EXPECT_EQ(*probe.disposed, testing::strings({"a"}));
    EXPECT_EQ(cell->reuseBag().size(), 1u);
    EXPECT_EQ(static_cast<TextCell*>(cell)->text->text(), QStringLiteral("Z"));
}

// A header is shown upper-cased and a footer as given, a section without a header has no header
// label, and the labels sit above and below their section's rows, with the next section's rows
// after the footer.
TEST_F(TableAdapterTest, HeadersAndFootersFollowTheirSections) {
    table.setSections({section("places", {probe.item(QStringLiteral("a"), QStringLiteral("A"))},
                               QStringLiteral("Recent places"), QStringLiteral("Kept on device")),
                       section("plain", {probe.item(QStringLiteral("b"), QStringLiteral("B"))})});
    ASSERT_NE(table.headerLabel(0), nullptr);
    EXPECT_EQ(table.headerLabel(0)->text(), QStringLiteral("RECENT PLACES"));
    EXPECT_EQ(table.footerLabel(0)->text(), QStringLiteral("Kept on device"));
    EXPECT_EQ(table.headerLabel(1), nullptr);
    EXPECT_LT(table.headerLabel(0)->y(), table.cellFor(QStringLiteral("a"))->y());
    EXPECT_GT(table.footerLabel(0)->y(), table.cellFor(QStringLiteral("a"))->y());
    EXPECT_GT(table.cellFor(QStringLiteral("b"))->y(), table.footerLabel(0)->y());

    table.setSections({section("places", {probe.item(QStringLiteral("a"), QStringLiteral("A"))},
                               QStringLiteral("Favourites"))});
    EXPECT_EQ(table.headerLabel(0)->text(), QStringLiteral("FAVOURITES"));
    // The second set drops the footer, so its label must be gone.
    EXPECT_EQ(table.footerLabel(0), nullptr);
    EXPECT_EQ(table.findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly).size(), 0);
}

TEST_F(TableAdapterTest, TapSelectsTheItemAtItsIndexPath) {
    std::vector<std::pair<IndexPath, QString>> selected;
    table.onSelected = [&](const IndexPath& path, const Item& item) {
        selected.emplace_back(path, item.identity);
        // Selecting may replace the rows under the handler.
        table.setSections({});
    };
    table.setSections({section("s", {probe.item(QStringLiteral("a"), QStringLiteral("A"))}),
                       section("t", {probe.item(QStringLiteral("b"), QStringLiteral("B")),
                                     probe.item(QStringLiteral("c"), QStringLiteral("C"))})});
    // Tapping the label inside the cell checks that a press on a child widget still selects the
    // row.
    tap(static_cast<TextCell*>(table.cellFor(QStringLiteral("c")))->text);
    ASSERT_EQ(selected.size(), 1u);
    // c is the second row of the second section, so {1, 1} counting from zero.
    EXPECT_EQ(selected[0].first, (IndexPath{1, 1}));
    EXPECT_EQ(selected[0].second, QStringLiteral("c"));
}

TEST_F(TableAdapterTest, TrailingActionsRunTheirHandlersFromMenuAndHoverButtons) {
    QStringList ran;
    Item item = probe.item(QStringLiteral("a"), QStringLiteral("A"));
    // Each SwipeAction is built in aggregate order: style, title, icon name, colour and handler;
    // the first one has no title and no colour.
    item.trailingActions = {{SwipeAction::Style::destructive,
                             {},
                             "trash",
                             {},
                             [&] { ran << QStringLiteral("delete"); }},
                            {SwipeAction::Style::normal, QStringLiteral("Favourite"), "star",
                             QColor(Qt::darkYellow), [&] { ran << QStringLiteral("favourite"); }}};
    table.setSections({section("s", {item, probe.item(QStringLiteral("b"), QStringLiteral("B"))})});

    // An item without trailing actions has no menu.
    EXPECT_EQ(table.trailingActionsMenu(QStringLiteral("b")), nullptr);
    auto menu = table.trailingActionsMenu(QStringLiteral("a"));
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->actions().size(), 2);
    // An untitled destructive action reads as "Delete" in the user's language.
    EXPECT_EQ(menu->actions()[0]->text(), QStringLiteral("Delete"));
    const std::string language = kit::ui::currentLanguage();
    // A menu requested after the language changes shows the translated title; the language is put
    // back afterwards so later tests see the one in use before.
    kit::ui::setLanguage("de");
    EXPECT_EQ(table.trailingActionsMenu(QStringLiteral("a"))->actions()[0]->text(),
              QStringLiteral("Löschen"));
    kit::ui::setLanguage(language);
    EXPECT_EQ(menu->actions()[1]->text(), QStringLiteral("Favourite"));
    menu->actions()[1]->trigger();

    table.showTrailingActions(QStringLiteral("a"));
    ASSERT_NE(table.trailingActionsView(), nullptr);
    const auto buttons = table.trailingActionsView()->findChildren<QAbstractButton*>();
    ASSERT_EQ(buttons.size(), 2);
    // The recorded order shows the first hover button is the destructive action: "favourite" came
    // from the menu trigger, then "delete" from this click.
    buttons[0]->click();
    EXPECT_EQ(ran, testing::strings({"favourite", "delete"}));
    // Hover buttons sit at the row's trailing edge.
    EXPECT_EQ(table.trailingActionsView()->geometry().right(),
              table.cellFor(QStringLiteral("a"))->geometry().right());
}

TEST_F(TableAdapterTest, AnimatedUpdatesSlideMovedRowsAndFadeInNewOnes) {
    // The third argument asks the adapter to animate its updates.
    TableAdapter adapter(&table, sections.asObservable(), true);
    sections.onNext({section("s", {probe.item(QStringLiteral("a"), QStringLiteral("A")),
                                   probe.item(QStringLiteral("b"), QStringLiteral("B"))})});
    // Running the first update's animation to its end settles b's starting position.
    advance(1);
    Cell* b = table.cellFor(QStringLiteral("b"));
    const int from = b->y();
    sections.onNext({section("s", {probe.item(QStringLiteral("b"), QStringLiteral("B")),
                                   probe.item(QStringLiteral("n"), QStringLiteral("N"))})});
    Cell* fresh = table.cellFor(QStringLiteral("n"));
    // Right after the update b has not moved yet; 0.15 s later it is between its old position and
    // the top, and once 0.35 s have passed it is at the top and the new row is fully opaque.
    EXPECT_EQ(b->y(), from);
    advance(0.15);
    EXPECT_LT(b->y(), from);
    EXPECT_GT(b->y(), 0);
    advance(0.2);
    EXPECT_EQ(b->y(), 0);
    EXPECT_DOUBLE_EQ(alpha(fresh), 1.0);
}

// Leaving the scope must end the adapter's subscription, so the subject is left without observers.
TEST_F(TableAdapterTest, AdapterStopsWithItsLifetime) {
    {
        TableAdapter adapter(&table, sections.asObservable());
        EXPECT_TRUE(sections.hasObservers());
    }
    EXPECT_FALSE(sections.hasObservers());
}

TEST(CollectionAdapter, FlowsItemsIntoRowsAndKeepsCellsByIdentity) {
    CollectionView grid;
    grid.resize(320, 600);
    grid.show();
    grid.setItemSize(QSize(100, 100));
    grid.setSpacing(5);
    Probe probe;
    rx::PublishSubject<std::vector<Section>> sections;
    CollectionAdapter adapter(&grid, sections.asObservable());
    std::vector<Item> items;
    for (const char* id : {"1", "2", "3", "4", "5"})
        items.push_back(probe.item(QString::fromUtf8(id), QString::fromUtf8(id)));
    sections.onNext({section("s", items)});
    // 320 pixels fit three 100-pixel items with 5-pixel gaps (3*100 + 2*5 = 310), while four would
    // need 415; item 2 starts at 100 + 5 and item 4 opens the second row at y 105.
    EXPECT_EQ(grid.columns(), 3);
    EXPECT_EQ(grid.cellFor(QStringLiteral("2"))->geometry(), QRect(105, 0, 100, 100));
    EXPECT_EQ(grid.cellFor(QStringLiteral("4"))->geometry(), QRect(0, 105, 100, 100));

    QPointer<Cell> five = grid.cellFor(QStringLiteral("5"));
    items.erase(items.begin());
    // With "1" gone, item 5 becomes index 3, the first item of the second row, so its cell moves
    // to (0, 105) and keeps its identity.
    sections.onNext({section("s", items)});
    EXPECT_EQ(grid.cellFor(QStringLiteral("5")), five.data());
    EXPECT_EQ(five->geometry(), QRect(0, 105, 100, 100));
    EXPECT_EQ(grid.cellFor(QStringLiteral("1")), nullptr);

    std::optional<IndexPath> tapped;
    grid.onSelected = [&](const IndexPath& path, const Item&) { tapped = path; };
    tap(five);
    // Item 5 is now the fourth item of the first section.
    EXPECT_EQ(tapped, (IndexPath{0, 3}));
}

// A library-sized grid makes cells for the rows in view only, reuses them while scrolling, and
// still maps taps and points to the right items.
TEST(CollectionAdapter, LargeGridsMakeCellsOnlyForTheRowsInView) {
    CollectionView grid;
    // Hiding the scroll bar leaves the viewport its full 400-pixel width, so the column count is
    // set by the insets and item size alone.
    grid.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    grid.resize(400, 600);
    grid.show();
    grid.setItemSize(QSize(95, 95));
    grid.setSpacing(2);
    grid.setSectionInsets(QMargins(5, 64, 5, 60));
    Probe probe;
    rx::PublishSubject<std::vector<Section>> sections;
    CollectionAdapter adapter(&grid, sections.asObservable());
    std::vector<Item> items;
    for (int i = 0; i < 10000; ++i)
        items.push_back(probe.item(QString::number(i), QString::number(i)));
    sections.onNext({section("s", items)});

    // Side insets leave 390 pixels: four 95-pixel items with 2-pixel gaps need 386, five would
    // need 483. Rows step by 95 + 2 = 97, so 600 / 97 + 3 = 9 rows, at most 36 cells and
    // configurations; 10000 items make 2500 rows, which sets the content height.
    EXPECT_EQ(grid.columns(), 4);
    const int rowsInView = 600 / 97 + 3;
    EXPECT_LE(grid.cellCount(), rowsInView * 4);
    EXPECT_LE(*probe.configured, rowsInView * 4);
    ASSERT_NE(grid.cellFor(QStringLiteral("0")), nullptr);
    EXPECT_EQ(grid.cellFor(QStringLiteral("0"))->geometry(), QRect(5, 64, 95, 95));
    EXPECT_EQ(grid.cellFor(QStringLiteral("9999")), nullptr);
    EXPECT_EQ(grid.widget()->height(), 64 + 2500 * 97 + 60);

    const int made = grid.cellCount();
    // frameFor gives content coordinates, so this scrolls to 100 pixels above the last item; the
    // cells made for the first rows must be reused there, which disposes item 0's work.
    grid.verticalScrollBar()->setValue(grid.frameFor({0, 9999}).top() - 100);
    EXPECT_EQ(grid.cellCount(), made);  // the pool served every new row
    EXPECT_EQ(grid.cellFor(QStringLiteral("0")), nullptr);
    EXPECT_TRUE(probe.disposed->contains(QStringLiteral("0")));
    Cell* last = grid.cellFor(QStringLiteral("9999"));
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->geometry(), grid.frameFor({0, 9999}));

    std::optional<IndexPath> tapped;
    grid.onSelected = [&](const IndexPath& path, const Item&) { tapped = path; };
    tap(last);
    EXPECT_EQ(tapped, (IndexPath{0, 9999}));
    // The cell geometry is in content coordinates, so the scroll offset is subtracted to get the
    // viewport point that indexPathAt takes.
    const QPoint centre = last->geometry().center() - QPoint(0, grid.verticalScrollBar()->value());
    EXPECT_EQ(grid.indexPathAt(centre), (IndexPath{0, 9999}));
    // A 95-pixel cell has its centre 47 pixels from its left edge; 49 more reaches offset 96, past
    // the cell's last column at 94, so no item is hit.
    EXPECT_EQ(grid.indexPathAt(centre + QPoint(96 / 2 + 1, 0)), std::nullopt);  // the spacing
    EXPECT_EQ(grid.cellAt({0, 9999}), last);
}

}  // namespace
}  // namespace kit::ui
