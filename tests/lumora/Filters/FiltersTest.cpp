/*
 * Tests of the photo library's filter bar against a miniature grid, run on virtual time. The bar's
 * height and its compact or full row follow the grid's scroll. Its labels follow two relays, and
 * its menu reports a choice to analytics before passing it on. EventLog and the callbacks given to
 * bindFilters append to one shared vector, so a test can check the order in which analytics and
 * the screen's actions happened. Each test binds through bind() and disposes the binding to check
 * that nothing follows any more.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCoreApplication>
#include <QScrollBar>
#include <memory>
#include <string>
#include <vector>

#include "../Routing/RoutingTestSupport.h"
#include "kit/ui/Button.h"
#include "kit/ui/CheckMenu.h"
#include "kit/ui/CollectionView.h"
#include "kit/ui/Strings.h"
#include "kit/ui/View.h"
#include "lumora/Analytics/Analytics.h"
#include "lumora/Scenes/PhotoLibrary/Filters/FilterLabel.h"
#include "lumora/Scenes/PhotoLibrary/Filters/FiltersView.h"
#include "lumora/Scenes/PhotoLibrary/Filters/FiltersViewHosting.h"
#include "lumora/Scenes/PhotoLibrary/Filters/PhotoLibraryFiltersScrollResizing.h"
#include "rx/BehaviorRelay.h"
#include "rx/PublishRelay.h"

namespace {

// Event names and their "filter" property, in the order they were sent, shared with the
// screen's actions so the order between the two shows.
class EventLog : public AnalyticsProvider {
public:
    // The vector is shared with the fixture, which also appends the callbacks' entries to it.
    explicit EventLog(std::shared_ptr<std::vector<std::string>> log) : log_(std::move(log)) {}
    void start() override {}
    void setUserId(const std::string&) override {}
    void setUserProperty(const UserProperty&) override {}
    void log(const EnrichedAnalyticsEvent& event) override {
        std::string entry = event.name;
        // Events without a "filter" property are logged by name alone.
        if (event.properties && event.properties->count("filter"))
            entry += " " + std::get<std::string>(event.properties->at("filter"));
        log_->push_back(entry);
    }

private:
    std::shared_ptr<std::vector<std::string>> log_;
};

// A grid screen in miniature: a tall collection under a filter bar whose height follows the
// constraint, as the photo grid lays them out.
class GridScreen : public PhotoLibraryFiltersScrollResizing {
public:
    // The root is never drawn on screen, but show() still lays out the grid and the bar.
    GridScreen() {
        root.setAttribute(Qt::WA_DontShowOnScreen);
        root.resize(390, 844);
        grid = new kit::ui::CollectionView(&root);
        grid->setGeometry(root.rect());
        std::vector<kit::ui::Item> items;
        // Ninety cells give the grid enough content to scroll to the offsets the tests use.
        for (int i = 0; i < 90; ++i)
            items.push_back(
                kit::ui::Item::make<kit::ui::Cell>(QString::number(i), [](kit::ui::Cell&) {}));
        grid->setSections({kit::ui::Section{QStringLiteral("photos"), {}, {}, std::move(items)}});
        bar = new FiltersViewHosting(&root);
        bar->setGeometry(0, 0, root.width(), 64);
        // The constraint wraps the bar; the tests expect the bar's height to equal its constant.
        constraint = HeightConstraint(bar);
        root.show();
    }

    // These three overrides tell the scroll resizing which scroll area to watch and which bar and
    // constraint to resize.
    QAbstractScrollArea* collectionView() const override { return grid; }
    FiltersViewHosting* filtersView() const override { return bar; }
    HeightConstraint& filtersViewHeightConstraint() override { return constraint; }

    void scrollTo(int offset) { grid->verticalScrollBar()->setValue(offset); }
    int offset() const { return grid->verticalScrollBar()->value(); }

    // The root is the Qt parent of the grid and the bar and is destroyed last, taking both with
    // it.
    QWidget root;
    kit::ui::CollectionView* grid;
    FiltersViewHosting* bar;
    HeightConstraint constraint;
};

class FiltersTest : public routing_testing::VirtualTimeTest {
protected:
    void SetUp() override {
        VirtualTimeTest::SetUp();
        // The log is shared with EventLog so analytics entries and callback entries land in one
        // sequence.
        Analytics::setProvider(std::make_shared<EventLog>(log));
    }
    void TearDown() override {
        // Resetting the provider keeps later tests from logging into this vector.
        Analytics::reset();
        VirtualTimeTest::TearDown();
    }

    // The binding lasts until the returned Disposable is disposed.
    rx::Disposable bind() {
        return screen.bindFilters(
            albumName.asObservable(), filter.asObservable(),
            [this](AssetFilter chosen) {
                // The chosen filter is logged by its analytics value, so it can be compared with
                // the "filter" property of the event.
                log->push_back("setFilter " + assetFilterAnalyticsValue(chosen));
            },
            [this] { log->push_back("album tap"); });
    }

    FiltersView& view() { return *screen.bar->hostedView(); }

    // The expected label texts are built the same way the view formats them.
    static std::string albumText(const std::string& album) {
        return kit::ui::localizedFormat("ALBUM", album);
    }
    static std::string filterText(const std::string& title) {
        return kit::ui::localizedFormat("FILTER", title);
    }

    std::shared_ptr<std::vector<std::string>> log = std::make_shared<std::vector<std::string>>();
    rx::PublishRelay<std::optional<std::string>> albumName;
    rx::PublishRelay<AssetFilter> filter;
    GridScreen screen;
};

TEST_F(FiltersTest, BarShrinksWithTheScrollAndTurnsCompactBelowItsCompactHeight) {
    auto binding = bind();
    // At offset zero the bar keeps its full height of 64.
    EXPECT_DOUBLE_EQ(screen.constraint.constant(), 64) << "bound at the top";
    struct Case {
        int offset;
        double height;
        bool compact;
    };
    // Compact strictly below 41.6 points: 42 is full, 41 compact.
    const Case cases[] = {{22, 42, false}, {23, 41, true},  {30, 34, true},  {40, 24, true},
                          {100, 20, true}, {500, 20, true}, {10, 54, false}, {0, 64, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.offset);
        screen.scrollTo(c.offset);
        EXPECT_DOUBLE_EQ(screen.constraint.constant(), c.height);
        EXPECT_EQ(screen.bar->height(), c.height);
        EXPECT_EQ(view().height(), c.height) << "the bar fills its host";
        EXPECT_EQ(view().isCompact(), c.compact);
        // One second of virtual time lets the row transition finish before the geometry is
        // checked.
        advance(1);
        // The row shown fills the bar; the other is faded out beyond an edge.
        QWidget* shown = c.compact ? view().compactRow() : view().fullRow();
        QWidget* hidden = c.compact ? view().fullRow() : view().compactRow();
        EXPECT_EQ(shown->geometry(), view().rect());
        EXPECT_DOUBLE_EQ(kit::ui::alpha(shown), 1.0);
        EXPECT_DOUBLE_EQ(kit::ui::alpha(hidden), 0.0);
        EXPECT_FALSE(hidden->geometry().intersects(view().rect()));
    }

    binding.dispose();
    screen.scrollTo(100);
    // If the bar were still bound, an offset of 100 would shrink it to 20.
    EXPECT_DOUBLE_EQ(screen.constraint.constant(), 64) << "no longer following the grid";
}

TEST_F(FiltersTest, SwitchingBetweenCompactAndFullAnimates) {
    auto binding = bind();
    screen.scrollTo(100);
    // Halfway through the transition the incoming compact row is partly faded, and both rows are
    // still on their way in or out.
    advance(FiltersView::kTransitionDuration / 2);
    const double halfway = kit::ui::alpha(view().compactRow());
    EXPECT_GT(halfway, 0.0);
    EXPECT_LT(halfway, 1.0);
    EXPECT_LT(view().compactRow()->y(), 0) << "comes in from the top edge";
    EXPECT_GT(view().fullRow()->y(), 0) << "leaves through the bottom edge";
    // After a full further duration the compact row has settled into the bar.
    advance(FiltersView::kTransitionDuration);
    EXPECT_EQ(view().compactRow()->geometry(), view().rect());
}

TEST_F(FiltersTest, CompactTapScrollsTheGridToTheTopAndTheBarIsFullAgain) {
    auto binding = bind();
    screen.scrollTo(600);
    advance(1);
    ASSERT_TRUE(view().isCompact());
    view().compactButton()->click();
    // After 0.1 second the grid lies between 600 and 0, which shows an animated scroll.
    advance(0.1);
    EXPECT_GT(screen.offset(), 0) << "animated, not a jump";
    EXPECT_LT(screen.offset(), 600);
    advance(1);
    // Once the grid is back at the top, the bar is full height and shows the full row.
    EXPECT_EQ(screen.offset(), 0);
    EXPECT_DOUBLE_EQ(screen.constraint.constant(), 64);
    EXPECT_FALSE(view().isCompact());
    EXPECT_EQ(view().fullRow()->geometry(), view().rect());
    EXPECT_DOUBLE_EQ(kit::ui::alpha(view().fullRow()), 1.0);
}

TEST_F(FiltersTest, LabelsReadTheBoundAlbumAndFilterOrADash) {
    auto binding = bind();
    // Before either relay emits, both labels show a dash.
    EXPECT_EQ(view().albumLabel()->text().toStdString(), albumText("-"));
    EXPECT_EQ(view().filterLabel()->text().toStdString(), filterText("-"));
    albumName.accept(std::string("Camera"));
    filter.accept(AssetFilter::withoutGPS);
    EXPECT_EQ(view().albumLabel()->text().toStdString(), albumText("Camera"));
    EXPECT_EQ(view().filterLabel()->text().toStdString(),
              filterText(assetFilterTitle(AssetFilter::withoutGPS)));
    EXPECT_EQ(screen.bar->selectedAlbum(), std::optional<std::string>("Camera"));
    // The chips grow with their texts once the layout has run: nothing is cut short.
    albumName.accept(std::string("Recents"));
    // Posted layout events are run so the chips' widths reflect the new text before they are
    // compared.
    QCoreApplication::sendPostedEvents();
    for (FilterLabel* label : {view().albumLabel(), view().filterLabel()}) {
        EXPECT_GE(label->width(), label->sizeHint().width()) << label->text().toStdString();
    }
    albumName.accept(std::string("Camera"));
    // An empty album name goes back to the dash.
    albumName.accept(std::nullopt);
    EXPECT_EQ(view().albumLabel()->text().toStdString(), albumText("-"));

    view().albumButton()->click();
    // The album tap reaches only its callback; no analytics event is logged with it.
    EXPECT_EQ(*log, std::vector<std::string>{"album tap"});

    binding.dispose();
    albumName.accept(std::string("Later"));
    // After dispose the label ignores the relay and keeps the dash.
    EXPECT_EQ(view().albumLabel()->text().toStdString(), albumText("-"));
}

TEST_F(FiltersTest, MenuListsEveryFilterChecksTheSelectedOneAndReportsBeforeSetting) {
    auto binding = bind();
    filter.accept(AssetFilter::withoutGPS);
    kit::ui::CheckMenu* menu = view().filterMenu();
    // Clicking opens the menu; it is hidden again so the titles are read without leaving a menu
    // open.
    view().filterControl()->click();
    EXPECT_TRUE(menu->isVisible()) << "the filter control opens the menu";
    menu->hide();
    std::vector<std::string> titles;
    for (QAction* action : menu->actions()) titles.push_back(action->text().toStdString());
    std::vector<std::string> expected;
    for (AssetFilter f : allAssetFilters()) expected.push_back(assetFilterTitle(f));
    EXPECT_EQ(titles, expected);
    for (AssetFilter f : allAssetFilters()) {
        // Actions are looked up by the filter's analytics value; only the selected filter's action
        // has an icon.
        QAction* action = menu->actionFor(QString::fromStdString(assetFilterAnalyticsValue(f)));
        ASSERT_TRUE(action);
        EXPECT_EQ(!action->icon().isNull(), f == AssetFilter::withoutGPS)
            << assetFilterAnalyticsValue(f);
    }

    menu->actionFor(QStringLiteral("gpsOnly"))->trigger();
    // The analytics event comes before the setFilter callback.
    EXPECT_EQ(*log,
              (std::vector<std::string>{"photo_library_screen_filter_asset_gps_selected gpsOnly",
                                        "setFilter gpsOnly"}));
}

TEST_F(FiltersTest, WithoutASetFilterActionTheFilterControlIsFadedAndInert) {
    // A bar on its own, with no setFilter action, so the filter control has nothing to call.
    FiltersViewHosting bar;
    bar.resize(390, 64);
    FiltersView& inert = *bar.hostedView();
    EXPECT_DOUBLE_EQ(kit::ui::alpha(inert.filterControl()), FiltersView::kInertOpacity);
    EXPECT_FALSE(inert.filterControl()->isEnabled());
    inert.filterControl()->click();
    EXPECT_TRUE(inert.filterMenu()->actions().isEmpty());
    EXPECT_FALSE(inert.filterMenu()->isVisible());

    // Providing a setter enables the control, restores full opacity and fills the menu.
    bar.setSetFilter([](AssetFilter) {});
    EXPECT_DOUBLE_EQ(kit::ui::alpha(inert.filterControl()), 1.0);
    EXPECT_TRUE(inert.filterControl()->isEnabled());
    EXPECT_EQ(inert.filterMenu()->actions().size(), 3);
}

}  // namespace
