// The usage list's view model over a real usage store (user defaults and snapshot files in a
// temporary folder), with the main scheduler on virtual time: the sections and rows it builds
// from the history and the selection, the star, delete and select actions with their events in
// order, rebuilding on every change, and delivery on the main scheduler only.
#include <gtest/gtest.h>

#include <cmath>
#include <thread>

#include "LocationList/LocationListTestSupport.h"
#include "LocationMap/LocationMapTestSupport.h"
#include "kit/ui/Colors.h"
#include "kit/ui/Strings.h"
#include "lumora/Analytics/Analytics.h"
#include "lumora/Scenes/Location/List/LocationListContext.h"
#include "lumora/Scenes/Location/List/LocationListViewModel.h"

namespace {

using namespace location_list_testing;
using location_map_testing::SharedSelection;
using Sections = std::vector<LocationListSection>;

// What a row shows, for comparing whole lists at once.
struct Shown {
    // Only whether a snapshot exists is kept, not its pixels, so two lists compare equal whatever
    // the picture data.
    std::string section;
    std::string id;
    std::string line1;
    std::optional<std::string> line2;
    std::optional<std::string> line3;
    bool favorite = false;
    bool selected = false;
    bool snapshot = false;

    // The defaulted equality compares every field in declaration order; the printer lets gtest
    // show a mismatching row as section/id [line1 | line2 | line3], with "-" for an absent line
    // and the set flags after it.
    friend bool operator==(const Shown&, const Shown&) = default;
    friend std::ostream& operator<<(std::ostream& out, const Shown& row) {
        return out << row.section << "/" << row.id << " [" << row.line1 << " | "
                   << row.line2.value_or("-") << " | " << row.line3.value_or("-") << "]"
                   << (row.favorite ? " fav" : "") << (row.selected ? " selected" : "")
                   << (row.snapshot ? " snapshot" : "");
    }
};

// Flattens the sections into rows in display order. Because any test using it also checks that
// each section's header equals its identity and that it has no footer, those rules are verified
// wherever lists are compared.
std::vector<Shown> shown(const Sections& sections) {
    std::vector<Shown> rows;
    for (const auto& section : sections) {
        EXPECT_EQ(section.model.header, section.model.identity);
        EXPECT_FALSE(section.model.footer);
        for (const auto& item : section.items) {
            // The aggregate order here must match Shown's field order: section identity, row
            // identity, the three lines, the favourite flag, the selected flag, then whether a
            // snapshot is present.
            rows.push_back({section.model.identity, item.identity(), item.line1, item.line2,
                            item.line3, item.isFavorite, item.isSelected,
                            item.mapSnapshot.has_value()});
        }
    }
    return rows;
}

// Section identities in order. For example, a history with both kinds gives {kFavorites, kRecent},
// and an empty history gives an empty vector rather than empty sections.
std::vector<std::string> titles(const Sections& sections) {
    std::vector<std::string> result;
    for (const auto& section : sections) result.push_back(section.model.identity);
    return result;
}

// Returns the first row with that identity, or nullptr. The pointer points into the given
// sections, so callers use it before the next rebuild replaces latest().
const LocationUsageCellViewModel* row(const Sections& sections, const std::string& id) {
    for (const auto& section : sections) {
        for (const auto& item : section.items) {
            if (item.identity() == id) return &item;
        }
    }
    return nullptr;
}

// The localized titles are read once here and compared against section identities, so the tests
// follow whatever the strings table holds.
const std::string kFavorites = kit::ui::localized("FAVORITES");
const std::string kRecent = kit::ui::localized("RECENT");

// Keeps every event with what the store and the selection held when it was sent.
class WitnessLog : public test_support::AnalyticsEventLog {
public:
    // Records a witness entry for every event, an empty string when no witness is set, so
    // witnessed stays index-aligned with names().
    void log(const EnrichedAnalyticsEvent& event) override {
        AnalyticsEventLog::log(event);
        witnessed.push_back(witness ? witness() : std::string());
    }
    std::function<std::string()> witness;
    std::vector<std::string> witnessed;
};

class LocationListViewModelTest : public ::testing::Test {
protected:
    // Analytics gets its own defaults file inside the temporary folder and reports to the witness
    // log, so each test starts with no recorded events.
    void SetUp() override {
        Analytics::setUserDefaults(
            std::make_shared<kit::services::UserDefaults>(disk.folder() / "analytics.json"));
        Analytics::setProvider(events);
    }
    // The subscription is disposed before Analytics is reset, so no late delivery can log into a
    // provider that has been torn down.
    void TearDown() override {
        subscription.dispose();
        Analytics::reset();
    }

    // The model over a store made now from what was seeded; its sections are recorded.
    void open() {
        // A fresh store is built on every open, so it reads whatever seed() last wrote to the
        // defaults file.
        store = disk.makeStore(clock);
        model = std::make_shared<LocationListViewModel>(
            std::make_shared<LocationListContext>(store), selection.configuration(), clock);
        // drive delivers on the model's scheduler, which is the virtual clock. Each list is kept
        // together with the thread it arrived on, for the main-scheduler check.
        subscription = model->section.drive([this](const Sections& next) {
            received.push_back(next);
            threads.push_back(std::this_thread::get_id());
        });
        // Without this run the first list stays queued on the virtual clock and received stays
        // empty.
        run();
    }
    // Advancing by zero runs only work already due, so the virtual time does not move and the
    // store's now stays at 1700000000 seconds.
    void run() { clock->advanceBy(std::chrono::nanoseconds(0)); }
    const Sections& latest() const { return received.back(); }

    UsageStoreOnDisk disk;
    // One clock serves as both the model's main scheduler and the store's time source.
    std::shared_ptr<rx::VirtualTimeScheduler> clock = std::make_shared<rx::VirtualTimeScheduler>();
    SharedSelection selection;
    std::shared_ptr<WitnessLog> events = std::make_shared<WitnessLog>();
    std::shared_ptr<LocationUsageRepository> store;
    std::shared_ptr<LocationListViewModel> model;
    std::vector<Sections> received;
    std::vector<std::thread::id> threads;
    rx::Disposable subscription;
};

// Expected to show as "Lisbon, Portugal" / "Rua Augusta, 24" / "1100-048", as the full-address
// case below spells out.
const Address kLisbonAddress = address("Lisbon", "Portugal", "Rua Augusta", "24", "1100-048");

// The timestamps deliberately disagree with the store order: fav-b (100) is placed after fav-a
// (500) in one case and before it in another, and each time it shows exactly where the store has
// it.
TEST_F(LocationListViewModelTest, FavoritesComeFirstThenRecentEachInStoreOrder) {
    const auto favoriteA = usage("fav-a", kLisbon, kLisbonAddress, 500, true);
    const auto recentA = usage("rec-a", kKyoto, std::nullopt, 400);
    const auto favoriteB =
        usage("fav-b", kBergen, address("Bergen", "Norway", {}, {}, {}), 100, true);
    const auto recentB = usage("rec-b", kPostbox, address({}, {}, {}, {}, "8001"), 300);
    const struct {
        const char* name;
        std::vector<LocationUsage> history;
        std::vector<std::string> titles;
        std::vector<std::string> ids;
    } cases[] = {
        {"both kinds, interleaved in the store",
         {favoriteA, recentA, favoriteB, recentB},
         {kFavorites, kRecent},
         {"fav-a", "fav-b", "rec-a", "rec-b"}},
        // No sorting by time here: the store's order is the order shown.
        {"favourites out of time order", {favoriteB, favoriteA}, {kFavorites}, {"fav-b", "fav-a"}},
        {"only recent entries", {recentB, recentA}, {kRecent}, {"rec-b", "rec-a"}},
        {"nothing remembered", {}, {}, {}},
    };
    // received is cleared and the history reseeded per case, so the single-emission check counts
    // only this case's open.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        received.clear();
        disk.seed(c.history);
        open();
        // Opening a store with no pending writes yields exactly one list.
        ASSERT_EQ(received.size(), 1u);
        EXPECT_EQ(titles(latest()), c.titles);
        std::vector<std::string> ids;
        for (const auto& row : shown(latest())) ids.push_back(row.id);
        EXPECT_EQ(ids, c.ids);
        // The previous model stops recording before open() replaces it for the next case.
        subscription.dispose();
    }
}

// Line1 is city and country joined with ", ", falling back to the coordinate text when both are
// missing. Line2 is street and number, and line3 is the postal code. An address with every part
// empty shows the same as no address.
TEST_F(LocationListViewModelTest, RowsShowTheAddressLinesOrTheCoordinateText) {
    const struct {
        const char* name;
        std::optional<Address> where;
        std::string line1;
        std::optional<std::string> line2;
        std::optional<std::string> line3;
    } cases[] = {
        {"a full address", kLisbonAddress, "Lisbon, Portugal", "Rua Augusta, 24", "1100-048"},
        {"no address", std::nullopt, kLisbon.coordinateText(), std::nullopt, std::nullopt},
        {"only a postal code", address({}, {}, {}, {}, "1100-048"), kLisbon.coordinateText(),
         std::nullopt, "1100-048"},
        {"a street without a place", address({}, {}, "Rua Augusta", {}, {}),
         kLisbon.coordinateText(), "Rua Augusta", std::nullopt},
        {"an address with nothing in it", address({}, {}, {}, {}, {}), kLisbon.coordinateText(),
         std::nullopt, std::nullopt},
        {"a country alone", address({}, "Portugal", {}, {}, {}), "Portugal", std::nullopt,
         std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        received.clear();
        disk.seed({usage("only", kLisbon, c.where, 100)});
        open();
        // The remaining Shown fields stay false: the entry is not a favourite, nothing is selected
        // and no snapshot was saved.
        EXPECT_EQ(shown(latest()),
                  (std::vector<Shown>{{kRecent, "only", c.line1, c.line2, c.line3}}));
        subscription.dispose();
    }
}

// saveSnapshot writes a 160×160 JPEG through the image store, and the row must load it back at
// that size.
TEST_F(LocationListViewModelTest, SnapshotsComeFromTheImageStoreAndDeleteHasOneDestructiveAction) {
    disk.seed(
        {usage("with", kLisbon, kLisbonAddress, 200, true), usage("without", kKyoto, {}, 100)});
    disk.saveSnapshot("with", qRgb(30, 140, 90));
    open();
    const auto* with = row(latest(), "with");
    const auto* without = row(latest(), "without");
    ASSERT_TRUE(with && without);
    ASSERT_TRUE(with->mapSnapshot);
    EXPECT_EQ(with->mapSnapshot->size(), QSize(160, 160));
    // JPEG keeps a flat colour within a step or two.
    const QColor middle = with->mapSnapshot->pixelColor(80, 80);
    // Pixel (80, 80) is the centre, away from any edge effects of the JPEG encoding.
    EXPECT_NEAR(middle.red(), 30, 3);
    EXPECT_NEAR(middle.green(), 140, 3);
    EXPECT_NEAR(middle.blue(), 90, 3);
    EXPECT_FALSE(without->mapSnapshot);
    EXPECT_TRUE(with->isFavorite);
    EXPECT_FALSE(without->isFavorite);

    // Favourite or not, every row carries the same single icon-only destructive action and a
    // select handler.
    for (const auto* item : {with, without}) {
        ASSERT_EQ(item->trailingSwipeActions.size(), 1u);
        const kit::ui::SwipeAction& remove = item->trailingSwipeActions.front();
        EXPECT_EQ(remove.style, kit::ui::SwipeAction::Style::destructive);
        EXPECT_TRUE(remove.title.isEmpty());
        EXPECT_EQ(remove.symbol, "trash");
        EXPECT_EQ(remove.background, kit::ui::namedColor("systemRed"));
        EXPECT_TRUE(item->onSelected);
    }
}

// Selection is an exact coordinate match: moving one representable double (nextafter) in either
// axis already selects nothing.
TEST_F(LocationListViewModelTest, OnlyTheRowAtExactlyTheSelectedCoordinateIsSelected) {
    disk.seed({usage("lisbon", kLisbon, kLisbonAddress, 300),
               usage("kyoto", kKyoto, std::nullopt, 200),
               usage("lisbon-twin", {kLisbon.latitude, kLisbon.longitude}, std::nullopt, 100)});
    open();
    auto selectedIds = [this] {
        std::vector<std::string> ids;
        for (const auto& row : shown(latest()))
            if (row.selected) ids.push_back(row.id);
        return ids;
    };
    // A new selection source emits nothing at open, so no row starts selected.
    EXPECT_TRUE(selectedIds().empty());

    const struct {
        const char* name;
        Location chosen;
        std::vector<std::string> selected;
    } cases[] = {
        // Two entries at one coordinate are both that place.
        {"the coordinate of two entries", kLisbon, {"lisbon", "lisbon-twin"}},
        {"another entry", kKyoto, {"kyoto"}},
        {"one bit further north", {std::nextafter(kKyoto.latitude, 90.0), kKyoto.longitude}, {}},
        {"one bit further east", {kLisbon.latitude, std::nextafter(kLisbon.longitude, 180.0)}, {}},
        {"no remembered place", kCusco, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto before = received.size();
        // As when the map chooses the place: no tap on the list.
        selection.subject.onNext(c.chosen);
        run();
        // The list is rebuilt even when the selected rows do not change, for example when moving
        // from the nudged coordinate to Cusco, where both select nothing.
        EXPECT_EQ(received.size(), before + 1) << "the list is rebuilt on a new selection";
        EXPECT_EQ(selectedIds(), c.selected);
    }
}

// The witness reads the store's current order, with * for favourites, and how many times the
// selection was set, at the moment each event is logged.
TEST_F(LocationListViewModelTest, ActionsWriteTheStoreOrSelectionBeforeTheirEvent) {
    disk.seed({usage("fav", kLisbon, kLisbonAddress, 300, true),
               usage("recent", kKyoto, std::nullopt, 200),
               usage("old", kBergen, std::nullopt, 100)});
    disk.saveSnapshot("old", qRgb(200, 40, 40));
    open();
    // What the store and the selection hold as each event is sent.
    events->witness = [this] {
        std::string state;
        for (const auto& entry : store->currentUsages())
            state += entry.id + (entry.isFavorite ? "* " : " ");
        return state + "| " + std::to_string(selection.sets.size());
    };

    // Seeded order is fav*(300), recent(200), old(100). After each action the list is rebuilt, so
    // every row is looked up again in latest().
    row(latest(), "recent")->toggleFavorite();
    run();
    row(latest(), "fav")->toggleFavorite();
    run();
    // Calling the swipe handler directly deletes the entry and its snapshot file, which is checked
    // next.
    row(latest(), "old")->trailingSwipeActions.front().handler();
    run();
    EXPECT_FALSE(std::filesystem::exists(disk.imageFile("old")));
    const auto* recent = row(latest(), "recent");
    ASSERT_TRUE(recent);
    // A copy: selecting rebuilds the list.
    const auto select = recent->onSelected;
    select();
    run();

    EXPECT_EQ(events->names(), (std::vector<std::string>{
                                   "location_screen_usage_add_to_favorites",
                                   "location_screen_usage_remove_from_favorites",
                                   "location_screen_usage_delete",
                                   "location_screen_usage_selected",
                               }));
    EXPECT_EQ(events->witnessed, (std::vector<std::string>{
                                     // The starred entry went last among the favourites.
                                     "fav* old recent* | 0",
                                     // Un-starred, it is a recent entry again, newest first.
                                     "recent* fav old | 0",
                                     "recent* fav | 0",
                                     // The event goes before the selection is set.
                                     "recent* fav | 0",
                                 }));
    // The selection was set once, with the selected row's coordinate.
    EXPECT_EQ(selection.sets, std::vector<Location>{kKyoto});
    // recent, now starred and without an address, shows its coordinate text and is selected
    // because the selection equals kKyoto. fav, un-starred, moves to Recent. Neither row has a
    // saved snapshot.
    EXPECT_EQ(shown(latest()),
              (std::vector<Shown>{
                  {kFavorites, "recent", kKyoto.coordinateText(), {}, {}, true, true},
                  {kRecent, "fav", "Lisbon, Portugal", "Rua Augusta, 24", "1100-048", false, false},
              }));
    // Every change was kept in the user defaults too.
    const auto stored = disk.defaults()->data(LocationUsageRepository::kStorageKey);
    ASSERT_TRUE(stored);
    const auto decoded = decodeLocationUsages(*stored);
    ASSERT_TRUE(decoded);
    // The defaults hold an encoding that decodes to exactly the store's in-memory list.
    EXPECT_EQ(*decoded, store->currentUsages());
}

// All five recent entries (timestamps 100 to 500) are newer than old-fav (10). Once un-starred, it
// does not survive among them, five recent rows remain and the Favorites section disappears.
TEST_F(LocationListViewModelTest, UnstarringAnOldFavoriteBehindFiveNewerRecentEntriesDropsIt) {
    std::vector<LocationUsage> history{usage("old-fav", kLisbon, kLisbonAddress, 10, true)};
    for (int i = 1; i <= 5; ++i)
        history.push_back(usage("recent-" + std::to_string(i), {10.0 * i, 20.0}, {}, 100.0 * i));
    disk.seed(history);
    open();
    ASSERT_TRUE(row(latest(), "old-fav"));
    row(latest(), "old-fav")->toggleFavorite();
    run();
    EXPECT_FALSE(row(latest(), "old-fav"));
    EXPECT_EQ(titles(latest()), std::vector<std::string>{kRecent});
    EXPECT_EQ(latest().front().items.size(), 5u);
    EXPECT_EQ(events->names(),
              std::vector<std::string>{"location_screen_usage_remove_from_favorites"});
}

TEST_F(LocationListViewModelTest, ANewPlaceAppearsFirstAmongRecentWithItsAddressAndSnapshot) {
    disk.seed({usage("fav", kLisbon, kLisbonAddress, 300, true), usage("recent", kKyoto, {}, 200)});
    kit::maps::Placemark cusco;
    cusco.locality = "Cusco";
    cusco.country = "Peru";
    // The scripted geocoder answers with one placemark holding only locality and country, so the
    // new row shows "Cusco, Peru" with no second or third line.
    disk.geocoder->placemarks = {cusco};
    open();
    const auto before = received.size();
    bool written = false;
    store->writeRecentUsed(kCusco).subscribe([&] { written = true; });
    // 100 ms of virtual time is enough for the write, including the scripted geocode and snapshot,
    // to complete, as the assertion below confirms.
    clock->advanceBy(std::chrono::milliseconds(100));
    ASSERT_TRUE(written);
    EXPECT_GT(received.size(), before);
    const auto rows = shown(latest());
    ASSERT_EQ(rows.size(), 3u);
    // The new entry's id is made by the store, so the expectation takes it from the row itself.
    // The row sits right after the one favourite, ahead of the older recent entry, and has a
    // snapshot.
    EXPECT_EQ(rows[1], (Shown{kRecent, rows[1].id, "Cusco, Peru", {}, {}, false, false, true}));
    EXPECT_EQ(rows[2].id, "recent");
}

TEST_F(LocationListViewModelTest, ChangesMadeOnAnotherThreadArriveOnTheMainScheduler) {
    disk.seed({usage("recent", kKyoto, {}, 200)});
    open();
    ASSERT_EQ(received.size(), 1u);
    // The write happens entirely on another thread. The join makes sure it has finished before the
    // check below.
    std::thread worker([this] { store->upsertUsage(usage("worker", kCusco, {}, 900)); });
    worker.join();
    // Nothing reaches the screen until the main scheduler runs.
    EXPECT_EQ(received.size(), 1u);
    run();
    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(shown(latest()).front().id, "worker");
    // Every list, including the one caused by the worker's write, was delivered on the test's own
    // thread.
    for (const auto& thread : threads) EXPECT_EQ(thread, std::this_thread::get_id());
}

// A history that cannot be read at all.
class BrokenHistory : public LocationListUseCases {
public:
    // Fails at once for every subscriber. Updates and deletes do nothing, so no test can change
    // this history.
    rx::Observable<std::vector<LocationUsageWithImage>> recentUsedLocations() const override {
        return rx::Observable<std::vector<LocationUsageWithImage>>::error(
            std::make_exception_ptr(std::runtime_error("unreadable")));
    }
    void updateRecentUsedLocation(const LocationUsage&) const override {}
    void deleteRecentUsedLocation(const LocationUsage&) const override {}
};

TEST_F(LocationListViewModelTest, AHistoryThatFailsShowsAsNoPlaces) {
    LocationListViewModel failing(std::make_shared<BrokenHistory>(), selection.configuration(),
                                  clock);
    std::vector<Sections> seen;
    int failures = 0;
    // Subscribing with an error handler proves that the failure does not pass through as an error.
    auto watched = failing.section.asObservable().subscribe(
        [&](const Sections& next) { seen.push_back(next); }, [&](rx::Error) { ++failures; });
    run();
    ASSERT_EQ(seen.size(), 1u);
    // The model turns the read failure into a single empty list, the same as a history with
    // nothing in it.
    EXPECT_TRUE(seen.front().empty());
    EXPECT_EQ(failures, 0);
    watched.dispose();
}

}  // namespace
