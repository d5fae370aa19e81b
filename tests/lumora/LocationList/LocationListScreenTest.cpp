// The usage list screen offscreen over the real controller, view model and usage store (user
// defaults and snapshot files in a temporary folder), on virtual time: the spinner and the empty
// note, the section titles, the lines of a row, clicks on rows and stars, the delete action from
// the hover button and the context menu, the insets, a sharp snapshot at pixel ratio 2, and the
// screen as the app's storyboard and container make it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QWindow>

#include "LocationList/LocationListTestSupport.h"
#include "LocationMap/LocationMapTestSupport.h"
#include "Routing/RoutingTestSupport.h"
#include "di/Container.h"
#include "kit/ui/ActivityIndicator.h"
#include "kit/ui/Button.h"
#include "kit/ui/Colors.h"
#include "kit/ui/Storyboard.h"
#include "kit/ui/Strings.h"
#include "kit/ui/TableView.h"
#include "lumora/Analytics/Analytics.h"
#include "lumora/Routing/AppStoryboard.h"
#include "lumora/Scenes/Location/List/LocationListContext.h"
#include "lumora/Scenes/Location/List/LocationListController.h"
#include "lumora/Scenes/Location/List/LocationListScene.h"
#include "lumora/Scenes/Location/List/LocationUsageCell.h"
#include "lumora/Scenes/Location/List/MapSnapshotImageView.h"
#include "lumora/Scenes/Location/List/SymbolImageView.h"
#include "rx/MainScheduler.h"

namespace {

using namespace location_list_testing;
using location_map_testing::EventLog;
using location_map_testing::SharedSelection;

// Localized text for a key, as a QString for comparison with labels.
QString text(const char* key) {
    return QString::fromStdString(kit::ui::localized(key));
}

// The mouse as the window system delivers it: Qt picks the widget under the point.
void clickInWindow(QWidget& window, QPoint at) {
    QWindow* handle = window.windowHandle();
    ASSERT_NE(handle, nullptr);
    for (auto type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        // The release carries no buttons held, matching what the window system reports after the
        // button goes up.
        QMouseEvent event(type, QPointF(at), QPointF(window.mapToGlobal(at)), Qt::LeftButton,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton,
                          Qt::NoModifier);
        QApplication::sendEvent(handle, &event);
    }
}

// An address with all five parts, so rows made from it fill all three lines.
const Address kLisbonAddress = address("Lisbon", "Portugal", "Rua Augusta", "24", "1100-048");

class LocationListScreenTest : public routing_testing::VirtualTimeTest {
protected:
    void SetUp() override {
        VirtualTimeTest::SetUp();
        // Analytics keeps its defaults in the disk folder, so no state is shared between tests.
        Analytics::setUserDefaults(
            std::make_shared<kit::services::UserDefaults>(disk.folder() / "analytics.json"));
        Analytics::setProvider(events);
    }
    void TearDown() override {
        // The window and controller go before analytics is reset, so nothing logs into a reset
        // provider while being torn down.
        window.reset();
        controller.reset();
        Analytics::reset();
        VirtualTimeTest::TearDown();
    }

    // The screen over a store made now from what was seeded, before anything was delivered.
    void open(QSize size = {390, 640}) {
        store = disk.makeStore(clock);
        controller = std::make_shared<LocationListController>();
        controller->viewModel = std::make_shared<LocationListViewModel>(
            std::make_shared<LocationListContext>(store), selection.configuration(), clock);
        window = routing_testing::shownWindow(controller, size);
    }
    // Advances virtual time by one second and then delivers Qt's posted events, so deferred
    // updates are on screen before the checks.
    void settle() {
        advance(1);
        QCoreApplication::sendPostedEvents();
    }
    void click(QWidget* widget, QPoint at) {
        // The widget-local point is mapped into window coordinates, where clickInWindow expects
        // it.
        clickInWindow(*window, widget->mapTo(window.get(), at));
    }
    // Clicks the centre of the widget.
    void click(QWidget* widget) { click(widget, widget->rect().center()); }
    // A row that is hidden counts as absent, as does one the controller has no cell for.
    LocationUsageCell* cell(const std::string& id) {
        LocationUsageCell* found = controller->cellFor(id);
        return found && found->isVisible() ? found : nullptr;
    }
    bool selectionShown(const std::string& id) {
        return cell(id) && cell(id)->selectionView()->isVisible();
    }
    QStringList headers() {
        QStringList result;
        const int count = static_cast<int>(controller->tableView()->sections().size());
        for (int i = 0; i < count; ++i) {
            QLabel* label = controller->tableView()->headerLabel(i);
            result << (label ? label->text() : QStringLiteral("<none>"));
        }
        return result;
    }

    UsageStoreOnDisk disk;
    SharedSelection selection;
    std::shared_ptr<EventLog> events = std::make_shared<EventLog>();
    std::shared_ptr<LocationUsageRepository> store;
    std::shared_ptr<LocationListController> controller;
    std::unique_ptr<kit::ui::Window> window;
};

TEST_F(LocationListScreenTest, SpinsUntilTheHistoryIsKnownThenShowsTheNoteWhenEmpty) {
    open();
    // The spinner shows until the store's first delivery, which happens only once virtual time
    // advances.
    EXPECT_TRUE(controller->activity()->isAnimating());
    EXPECT_TRUE(controller->activity()->isVisible());
    EXPECT_FALSE(controller->emptyView()->isVisible());
    settle();
    EXPECT_FALSE(controller->activity()->isAnimating());
    EXPECT_FALSE(controller->activity()->isVisible());
    EXPECT_TRUE(controller->emptyView()->isVisible());
    EXPECT_EQ(controller->emptyTitleLabel()->text(), text("NO_RECENT_LOCATIONS"));
    EXPECT_TRUE(controller->tableView()->sections().empty());
    // The note sits in the middle of the screen.
    QLabel* title = controller->emptyTitleLabel();
    const QRect note(title->mapTo(controller->view(), QPoint()), title->size());
    // The note is centred horizontally within 2 pixels and vertically within 40.
    EXPECT_NEAR(note.center().x(), controller->view()->width() / 2, 2);
    EXPECT_NEAR(note.center().y(), controller->view()->height() / 2, 40);
}

TEST_F(LocationListScreenTest, SectionsAreTitledByWhatTheyHold) {
    const auto favorite = usage("fav", kLisbon, kLisbonAddress, 300, true);
    const auto recent = usage("recent", kKyoto, std::nullopt, 200);
    const struct {
        const char* name;
        std::vector<LocationUsage> history;
        QStringList headers;
    } cases[] = {
        {"only favourites", {favorite}, {text("FAVORITES").toUpper()}},
        {"only recent places", {recent}, {text("RECENT").toUpper()}},
        {"both", {recent, favorite}, {text("FAVORITES").toUpper(), text("RECENT").toUpper()}},
    };
    // Each case reseeds the disk and opens a new store and screen; the window is reset at the end
    // so cases do not stack. In "both", favourites come first although the recent place was seeded
    // first.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        disk.seed(c.history);
        open();
        settle();
        EXPECT_EQ(headers(), c.headers);
        EXPECT_FALSE(controller->emptyView()->isVisible());
        EXPECT_FALSE(controller->activity()->isVisible());
        for (const auto& entry : c.history) EXPECT_TRUE(cell(entry.id)) << entry.id;
        window.reset();
    }
}

TEST_F(LocationListScreenTest, RowsShowTheirLinesHidingAbsentOnes) {
    // One row with a full address, one with none, and one with only a postal code.
    disk.seed({usage("full", kLisbon, kLisbonAddress, 300),
               usage("bare", kOcean, std::nullopt, 200),
               usage("postal", kPostbox, address({}, {}, {}, {}, "8001"), 100)});
    open();
    settle();
    const struct {
        std::string id;
        std::string one;
        std::optional<std::string> two;
        std::optional<std::string> three;
    } cases[] = {
        {"full", "Lisbon, Portugal", "Rua Augusta, 24", "1100-048"},
        {"bare", kOcean.coordinateText(), {}, {}},
        {"postal", kPostbox.coordinateText(), {}, "8001"},
    };
    // Turns an expected line into the text a hidden label should hold: empty when absent.
    auto q = [](const std::optional<std::string>& line) {
        return QString::fromStdString(line.value_or(std::string()));
    };
    // Without a city line the first line falls back to the coordinate text. Absent lines are
    // hidden and left empty, while the postal code still fills line three.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        LocationUsageCell* row = cell(c.id);
        ASSERT_TRUE(row);
        EXPECT_EQ(row->lineOne()->text(), QString::fromStdString(c.one));
        EXPECT_TRUE(row->lineOne()->isVisible());
        EXPECT_EQ(row->lineTwo()->isVisible(), c.two.has_value());
        EXPECT_EQ(row->lineTwo()->text(), q(c.two));
        EXPECT_EQ(row->lineThree()->isVisible(), c.three.has_value());
        EXPECT_EQ(row->lineThree()->text(), q(c.three));
        // Every line fits beside the snapshot and before the star.
        EXPECT_GT(row->lineOne()->x(), row->mapSnapshotImageView()->geometry().right());
        EXPECT_LT(row->lineOne()->geometry().right(), row->markFavoriteButton()->x());
        EXPECT_EQ(row->mapSnapshotImageView()->size(), QSize(80, 80));
        EXPECT_FALSE(row->selectionView()->isVisible());
    }
}

TEST_F(LocationListScreenTest, TheStarButtonMarksAndUnmarksAFavorite) {
    disk.seed({usage("place", kLisbon, kLisbonAddress, 300)});
    open();
    settle();
    LocationUsageCell* row = cell("place");
    ASSERT_TRUE(row);
    // An unmarked row shows the outline star in the secondary text colour, with the add tooltip
    // and a pointing-hand cursor.
    kit::ui::Button* star = row->markFavoriteButton();
    EXPECT_EQ(row->markFavoriteImageView()->symbolName(), "star");
    EXPECT_EQ(row->markFavoriteImageView()->tintColor(), kit::ui::namedColor("TextSecondary"));
    EXPECT_EQ(star->toolTip(), text("ADD_TO_FAVORITES"));
    EXPECT_EQ(star->cursor().shape(), Qt::PointingHandCursor);

    // After the click and a settle, the row shows the filled star in its fixed fill colour with
    // the remove tooltip, moves under the favourites header, and the store holds it as a
    // favourite.
    click(star);
    settle();
    ASSERT_TRUE(cell("place"));
    EXPECT_EQ(cell("place")->markFavoriteImageView()->symbolName(), "star.fill");
    EXPECT_EQ(cell("place")->markFavoriteImageView()->tintColor(), QColor::fromRgbF(1, 0.84f, 0));
    EXPECT_EQ(cell("place")->markFavoriteButton()->toolTip(), text("REMOVE_FROM_FAVORITES"));
    EXPECT_EQ(headers(), QStringList{text("FAVORITES").toUpper()});
    EXPECT_TRUE(store->currentUsages().front().isFavorite);

    // The row is looked up again because the table may rebuild its cells after a change.
    click(cell("place")->markFavoriteButton());
    settle();
    EXPECT_EQ(cell("place")->markFavoriteImageView()->symbolName(), "star");
    EXPECT_EQ(headers(), QStringList{text("RECENT").toUpper()});
    // A click on the star is not a click on the row.
    EXPECT_EQ(events->names(),
              (std::vector<std::string>{"location_screen_usage_add_to_favorites",
                                        "location_screen_usage_remove_from_favorites"}));
    // The star's clicks log only favourite events and never change the shared selection.
    EXPECT_TRUE(selection.sets.empty());
}

TEST_F(LocationListScreenTest, ClickingARowSelectsItsPlaceAndTheMarkFollowsTheSelection) {
    disk.seed(
        {usage("lisbon", kLisbon, kLisbonAddress, 300), usage("kyoto", kKyoto, std::nullopt, 200)});
    open();
    settle();
    ASSERT_TRUE(cell("lisbon") && cell("kyoto"));
    EXPECT_EQ(cell("lisbon")->cursor().shape(), Qt::PointingHandCursor);

    // On the text of the row, as a user would click it.
    click(cell("lisbon")->lineOne());
    // The selection is set during the click itself, before any settle; the mark appears only after
    // settling.
    EXPECT_EQ(selection.sets, std::vector<Location>{kLisbon});
    settle();
    EXPECT_TRUE(selectionShown("lisbon"));
    EXPECT_FALSE(selectionShown("kyoto"));

    // On the snapshot of the other row.
    click(cell("kyoto")->mapSnapshotImageView());
    settle();
    EXPECT_EQ(selection.sets, (std::vector<Location>{kLisbon, kKyoto}));
    EXPECT_FALSE(selectionShown("lisbon"));
    EXPECT_TRUE(selectionShown("kyoto"));

    // Chosen elsewhere (on the map) at exactly a remembered coordinate.
    selection.subject.onNext(Location{kLisbon.latitude, kLisbon.longitude});
    settle();
    EXPECT_TRUE(selectionShown("lisbon"));
    EXPECT_FALSE(selectionShown("kyoto"));
    EXPECT_EQ(events->names(), (std::vector<std::string>{"location_screen_usage_selected",
                                                         "location_screen_usage_selected"}));
}

TEST_F(LocationListScreenTest, UnstarringAnOldFavoriteBehindFiveNewerRecentPlacesRemovesItsRow) {
    // The favourite is the oldest entry, at 10, and the five recent places are newer, at 100 to
    // 500.
    std::vector<LocationUsage> history{usage("old-fav", kLisbon, kLisbonAddress, 10, true)};
    for (int i = 1; i <= 5; ++i)
        history.push_back(usage("recent-" + std::to_string(i), {10.0 * i, 20.0}, {}, 100.0 * i));
    disk.seed(history);
    open({390, 844});
    settle();
    ASSERT_TRUE(cell("old-fav"));
    // Once unstarred, the old place has no row and no index path. The recent section still holds
    // five rows, with the five newer places ahead of it.
    click(cell("old-fav")->markFavoriteButton());
    settle();
    EXPECT_FALSE(cell("old-fav"));
    EXPECT_FALSE(controller->tableView()->indexPathFor(QStringLiteral("old-fav")));
    EXPECT_EQ(headers(), QStringList{text("RECENT").toUpper()});
    EXPECT_EQ(controller->tableView()->sections().front().items.size(), 5u);
}

TEST_F(LocationListScreenTest, DeleteIsOfferedOnHoverAndInTheContextMenuAndTheLastLeavesTheNote) {
    disk.seed({usage("first", kLisbon, kLisbonAddress, 300), usage("second", kKyoto, {}, 200)});
    // Only the first row gets a snapshot file, so deleting it can be checked against the disk.
    disk.saveSnapshot("first", qRgb(10, 120, 200));
    open();
    settle();
    kit::ui::TableView* table = controller->tableView();

    // Hovering a row shows its delete button at the trailing edge, clear of the star.
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(cell("first"), &enter);
    QWidget* bar = table->trailingActionsView();
    ASSERT_TRUE(bar && bar->isVisible());
    auto buttons = bar->findChildren<kit::ui::Button*>();
    ASSERT_EQ(buttons.size(), 1);
    EXPECT_EQ(buttons.front()->symbolName(), "trash");
    EXPECT_EQ(buttons.front()->backgroundColor(), kit::ui::namedColor("systemRed"));
    kit::ui::Button* star = cell("first")->markFavoriteButton();
    const QRect starInTable(star->mapTo(bar->parentWidget(), QPoint()), star->size());
    EXPECT_FALSE(bar->geometry().intersects(starInTable));
    // Deleting the first row removes its snapshot file too; the empty note stays hidden because
    // the second row remains.
    click(buttons.front());
    settle();
    EXPECT_FALSE(cell("first"));
    EXPECT_FALSE(std::filesystem::exists(disk.imageFile("first")));
    EXPECT_FALSE(controller->emptyView()->isVisible());

    // The same action from the row's context menu, as a right click opens it.
    auto menu = table->trailingActionsMenu(QStringLiteral("second"));
    ASSERT_TRUE(menu);
    ASSERT_EQ(menu->actions().size(), 1);
    menu->actions().front()->trigger();
    settle();
    EXPECT_FALSE(cell("second"));
    EXPECT_TRUE(table->sections().empty());
    EXPECT_TRUE(controller->emptyView()->isVisible());
    EXPECT_TRUE(store->currentUsages().empty());
    EXPECT_EQ(events->names(), (std::vector<std::string>{"location_screen_usage_delete",
                                                         "location_screen_usage_delete"}));
}

TEST_F(LocationListScreenTest, RowsStartBelowTheTopInsetAndScrollPastTheBottomInset) {
    // Three favourites and five recent places in a 500-high window, so the content is taller than
    // the view.
    std::vector<LocationUsage> history;
    for (int i = 0; i < 3; ++i)
        history.push_back(usage("fav-" + std::to_string(i), {1.0 + i, 2.0}, {}, 10.0 + i, true));
    for (int i = 0; i < 5; ++i)
        history.push_back(usage("recent-" + std::to_string(i), {-1.0 - i, 2.0}, {}, 100.0 + i));
    disk.seed(history);
    open({390, 500});
    settle();
    kit::ui::TableView* table = controller->tableView();
    ASSERT_TRUE(table->headerLabel(0));
    // The first header sits exactly kTopInset down from the top of the table.
    EXPECT_EQ(table->headerLabel(0)->y(), LocationListController::kTopInset);
    const auto last = table->sections().back().items.back().identity;
    QWidget* lastRow = table->cellFor(last);
    ASSERT_TRUE(lastRow);
    // QRect::bottom is one less than top plus height, hence the +1; the content ends kBottomInset
    // below the last row.
    EXPECT_EQ(table->widget()->height(),
              lastRow->geometry().bottom() + 1 + LocationListController::kBottomInset);
}

// A 160×160 checkerboard drawn into an 80×80 view on a ratio-2 target maps each stored pixel to
// one target pixel.
TEST(LocationUsageCellSnapshotTest, TheStoredPixelsReachARatioTwoScreenUnscaled) {
    // One-pixel checks are the first thing a rescale would smear.
    QImage picture(160, 160, QImage::Format_RGB32);
    for (int y = 0; y < 160; ++y)
        for (int x = 0; x < 160; ++x)
            picture.setPixel(x, y, (x + y) % 2 ? qRgb(250, 250, 250) : qRgb(20, 60, 160));
    MapSnapshotImageView view;
    view.resize(80, 80);
    view.setImage(picture);
    QImage screen(160, 160, QImage::Format_ARGB32_Premultiplied);
    screen.setDevicePixelRatio(2);
    screen.fill(Qt::transparent);
    view.render(&screen);
    int differing = 0;
    // Inside the rounded corners.
    for (int y = 20; y < 140; ++y)
        for (int x = 20; x < 140; ++x) differing += screen.pixel(x, y) != picture.pixel(x, y);
    EXPECT_EQ(differing, 0);

    // Without a picture the square is a quiet placeholder, not the old picture.
    view.setImage(std::nullopt);
    screen.fill(Qt::transparent);
    view.render(&screen);
    EXPECT_EQ(screen.pixelColor(80, 80), kit::ui::namedColor("systemGray5"));
}

TEST(LocationUsageCellTest, AReusedCellForgetsItsOldPlaceAndItsStar) {
    int oldToggles = 0;
    int newToggles = 0;
    // A fully filled, favourite and selected model whose star click counts into oldToggles.
    LocationUsageCellViewModel old;
    old.line1 = "Lisbon, Portugal";
    old.line2 = "Rua Augusta, 24";
    old.line3 = "1100-048";
    old.mapSnapshot = snapshotPicture(qRgb(10, 120, 200));
    old.isFavorite = true;
    old.isSelected = true;
    old.toggleFavorite = [&] { ++oldToggles; };
    old.id = "old";
    // Only a first line and a star action, so lines two and three must hide when it is applied.
    LocationUsageCellViewModel fresh;
    fresh.line1 = kKyoto.coordinateText();
    fresh.toggleFavorite = [&] { ++newToggles; };
    fresh.id = "fresh";

    LocationUsageCell cell;
    cell.resize(390, cell.sizeHint().height());
    cell.setCellModel(old);
    cell.markFavoriteButton()->click();
    EXPECT_EQ(oldToggles, 1);
    EXPECT_EQ(cell.markFavoriteImageView()->symbolName(), "star.fill");
    EXPECT_FALSE(cell.selectionView()->isHidden());

    // Reuse drops the model and clears all text, the picture, the star and the selection mark.
    cell.prepareForReuse();
    EXPECT_FALSE(cell.cellModel());
    EXPECT_TRUE(cell.lineOne()->text().isEmpty());
    EXPECT_TRUE(cell.lineTwo()->text().isEmpty());
    EXPECT_TRUE(cell.lineThree()->text().isEmpty());
    EXPECT_FALSE(cell.mapSnapshotImageView()->image());
    EXPECT_EQ(cell.markFavoriteImageView()->symbolName(), "star");
    EXPECT_TRUE(cell.selectionView()->isHidden());
    // The old row's star is no longer wired to this cell.
    cell.markFavoriteButton()->click();
    EXPECT_EQ(oldToggles, 1);

    cell.setCellModel(fresh);
    cell.markFavoriteButton()->click();
    EXPECT_EQ(oldToggles, 1);
    EXPECT_EQ(newToggles, 1);
    EXPECT_EQ(cell.lineOne()->text(), QString::fromStdString(kKyoto.coordinateText()));
    EXPECT_TRUE(cell.lineTwo()->isHidden());
    EXPECT_TRUE(cell.lineThree()->isHidden());
    // Configured again without going through reuse, the star is still wired once.
    cell.setCellModel(fresh);
    cell.markFavoriteButton()->click();
    EXPECT_EQ(newToggles, 2);
}

class LocationListSceneTest : public LocationListScreenTest {
protected:
    void SetUp() override {
        LocationListScreenTest::SetUp();
        // The scene path schedules on the main scheduler, so it is pointed at the virtual clock
        // after the base SetUp.
        rx::setMainScheduler(clock);
    }
    void TearDown() override {
        // The base TearDown destroys the window first, while the scheduler is still set; it is
        // cleared afterwards.
        LocationListScreenTest::TearDown();
        rx::setMainScheduler(nullptr);
    }
};

// The storyboard builds the list screen from the container: the store registered as the
// repository, and a per-request factory giving each resolve a configuration over the shared
// selection.
TEST_F(LocationListSceneTest, TheStoryboardScreenIsCompletedOverTheSharedStore) {
    disk.seed({usage("fav", kLisbon, kLisbonAddress, 300, true)});
    disk.saveSnapshot("fav", qRgb(10, 120, 200));
    store = disk.makeStore(clock);
    auto container = std::make_shared<di::Container>();
    container->registerInstance(std::static_pointer_cast<LocationUsageRepositoryType>(store));
    // What the location screen's router leaves for its sources.
    container->registerFactory<LocationViewModel::EmbedScreenConfiguration>(
        di::Scope::perRequest, [this](di::Resolver&) {
            return std::make_shared<LocationViewModel::EmbedScreenConfiguration>(
                selection.configuration());
        });
    registerLocationListScene(*container);
    QString error;
    auto storyboard = loadAppStoryboard(container.get(), &error);
    ASSERT_TRUE(storyboard) << error.toStdString();
    // Instantiating through the storyboard must inject the view model; no test code sets it here.
    controller = std::dynamic_pointer_cast<LocationListController>(
        storyboard->instantiateViewController(QStringLiteral("LocationList")));
    ASSERT_TRUE(controller);
    ASSERT_TRUE(controller->viewModel);
    window = routing_testing::shownWindow(controller, {390, 640});
    settle();
    ASSERT_TRUE(cell("fav"));
    // The row gets its snapshot from the shared store's files, and a click on it selects its place
    // through the injected configuration.
    ASSERT_TRUE(cell("fav")->mapSnapshotImageView()->image());
    EXPECT_EQ(cell("fav")->markFavoriteImageView()->symbolName(), "star.fill");
    click(cell("fav")->lineOne());
    settle();
    EXPECT_EQ(selection.sets, std::vector<Location>{kLisbon});
    EXPECT_TRUE(selectionShown("fav"));
}

}  // namespace
