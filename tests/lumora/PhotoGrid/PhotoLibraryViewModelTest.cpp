/*
 * Tests the photo grid view model in two ways. Against the scanned library of `GridTest`, it
 * checks preselection, toggling, renames, reset, filters, lazy record reads and denied access,
 * waiting on `clock->runUntil` until the watched streams reach the wanted state. Against
 * `ScriptedContext`, whose permission, fetch and indexing answers the test releases on a virtual
 * clock, it checks exact timings: when the loading cover shows and ends, the indexing status text,
 * and when an empty album reports no content. `Latest` watchers hold what each stream last sent,
 * and `values` holds the whole history where counts matter.
 */
#include <gtest/gtest.h>

#include <chrono>

#include "PhotoGrid/GridFixture.h"
#include "kit/photos/writer/MetadataWriter.h"
#include "kit/ui/Strings.h"
#include "rx/BehaviorSubject.h"
#include "rx/PublishSubject.h"

using namespace photo_grid_test;
using kit::photos::Asset;
using namespace std::chrono_literals;

namespace {

// Keeps the assets' order, so a selection compares as a plain list of identifiers.
std::vector<std::string> identifiers(const std::vector<Asset>& assets) {
    std::vector<std::string> result;
    for (const auto& asset : assets) result.push_back(asset.localIdentifier);
    return result;
}

class PhotoGridViewModelTest : public GridTest {
protected:
    // Waits for the grid of the user library album and for every cell's checked state.
    std::vector<PhotoCollectionCellViewModel> waitForCells(PhotoLibraryViewModel& model,
                                                           std::size_t count) {
        // Uses the fixture-wide `sections`, so a test can read later grids from it after this
        // returns.
        sections.watch(model.section);
        // A timeout only records a failure through EXPECT_TRUE; the code goes on with whatever
        // grid came last.
        EXPECT_TRUE(clock->runUntil([&] {
            return sections.has() && sections.last().size() == 1 &&
                   sections.last()[0].items.size() == count;
        }));
        // Returns no cells rather than indexing an empty grid when the wait failed.
        if (!sections.has() || sections.last().empty()) return {};
        return sections.last()[0].items;
    }
    // Maps each cell's identity to its latest checked state, subscribing afresh to every cell's
    // `isSelected` and running the clock until each has answered once.
    std::map<std::string, bool> checked(const std::vector<PhotoCollectionCellViewModel>& cells) {
        // Each watcher sits behind a pointer, so growing the vector never moves a watcher that is
        // already subscribed.
        std::vector<std::unique_ptr<Latest<bool>>> states;
        for (const auto& cell : cells) {
            states.push_back(std::make_unique<Latest<bool>>());
            states.back()->watch(cell.isSelected);
        }
        EXPECT_TRUE(clock->runUntil([&] {
            return std::all_of(states.begin(), states.end(),
                               [](const auto& state) { return state->has(); });
        }));
        std::map<std::string, bool> result;
        for (std::size_t i = 0; i < cells.size(); ++i)
            result[cells[i].identity] = states[i]->has() && states[i]->last();
        return result;
    }

    // The grids sent by `model.section`; tests compare `values.size()` before and after a change
    // to tell that a new grid arrived.
    Latest<std::vector<PhotoGridSection>> sections;
};

TEST_F(PhotoGridViewModelTest, PreselectedPhotosAreCheckedAndTheirThumbnailsShown) {
    openWith(whole());
    // Three of the six photos in the whole library, given in this order.
    const std::vector<Asset> preselected{assetFor(trip[0]), assetFor(located), assetFor(trip[3])};
    auto model = makeViewModel(preselected);
    Latest<std::vector<AssetImagePtr>> images;
    images.watch(model->selectedImages);
    Latest<PhotoLibraryPermission> access;
    access.watch(model->photoLibraryAuthorised);
    Latest<std::optional<std::string>> albumName;
    albumName.watch(model->selectedAlbumName);

    // Six cells: the five trip photos and the located one.
    const auto& cells = waitForCells(*model, 6);
    auto states = checked(cells);
    for (const auto& [identity, isChecked] : states) {
        const bool wanted = identity == preselected[0].localIdentifier ||
                            identity == preselected[1].localIdentifier ||
                            identity == preselected[2].localIdentifier;
        EXPECT_EQ(isChecked, wanted) << identity;
    }
    // One thumbnail per preselected photo, each a real image with a positive width.
    ASSERT_TRUE(clock->runUntil([&] { return images.has() && images.last().size() == 3; }));
    for (const auto& image : images.last()) {
        ASSERT_TRUE(image);
        EXPECT_GT(image->width, 0);
    }
    EXPECT_EQ(access.last(), PhotoLibraryPermission::authorized);
    ASSERT_TRUE(albumName.has());
    EXPECT_TRUE(albumName.last().has_value());
}

// The grid is newest first; cells toggle by identity, and the selection keeps tapping order.
TEST_F(PhotoGridViewModelTest, TogglingTwiceRemovesAndConfirmHandsOverTheSelectionInOrder) {
    openWith(whole());
    auto model = makeViewModel();
    const auto& cells = waitForCells(*model, 6);
    ASSERT_EQ(cells.size(), 6u);
    // Newest first: located (August), then trip[4] .. trip[0].
    cells[3].onSelected();  // trip[2]
    cells[0].onSelected();  // located
    cells[3].onSelected();  // trip[2] again: removed
    cells[5].onSelected();  // trip[0]
    // Read after all four taps, so trip[2] shows the result of being tapped twice.
    auto states = checked(cells);
    EXPECT_FALSE(states[cells[3].identity]);
    EXPECT_TRUE(states[cells[0].identity]);
    EXPECT_TRUE(states[cells[5].identity]);

    // trip[2] was removed, and located was tapped before trip[0], so confirm hands over exactly
    // [located, trip[0]] and the analytics count is 2.
    model->confirmSelection();
    ASSERT_EQ(selections.size(), 1u);
    EXPECT_EQ(identifiers(selections[0]),
              (std::vector<std::string>{assetFor(located).localIdentifier,
                                        assetFor(trip[0]).localIdentifier}));
    // Confirming hands over the selection without closing; the later close adds no second
    // selection.
    EXPECT_EQ(closes, 0);
    ASSERT_FALSE(events->events.empty());
    const auto& confirmed = events->events.back();
    EXPECT_EQ(confirmed.name, "photo_library_screen_confirm_selected_clicked");
    ASSERT_TRUE(confirmed.properties);
    EXPECT_EQ(confirmed.properties->at("assetsCount"), AnalyticsValue(std::int64_t{2}));

    model->onClose();
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(selections.size(), 1u);
}

// Another program renames a chosen photo while the grid is open: it is the same photo, still
// chosen, and the selection hands it over under its new name.
TEST_F(PhotoGridViewModelTest, ARenamedPhotoStaysSelected) {
    openWith(whole());
    auto model = makeViewModel();
    const auto& cells = waitForCells(*model, 6);
    cells[3].onSelected();  // trip[2]
    const std::string chosen = assetFor(trip[2]).localIdentifier;
    ASSERT_TRUE(checked(cells)[chosen]);

    const std::filesystem::path renamed = tripFolder / "sunset on day three.jpg";
    std::filesystem::rename(trip[2], renamed);
    // Counts the grids seen so far, so the wait below notices the grid rebuilt by the rescan.
    const std::size_t grids = sections.values.size();
    library->rescan();

    ASSERT_TRUE(clock->runUntil([&] { return sections.values.size() > grids; }));
    const auto after = sections.last().at(0).items;
    ASSERT_EQ(after.size(), 6u);
    EXPECT_TRUE(checked(after)[chosen]);
    model->confirmSelection();
    ASSERT_EQ(selections.size(), 1u);
    EXPECT_EQ(identifiers(selections[0]), std::vector<std::string>{chosen});
    // The library now resolves the same identifier to the file's new path.
    EXPECT_EQ(library->fetchAssets(std::vector<std::string>{chosen}).firstObject()->path, renamed);
}

TEST_F(PhotoGridViewModelTest, ResetEmptiesTheSelectionAndItsThumbnails) {
    openWith(whole());
    auto model = makeViewModel({assetFor(trip[1]), assetFor(trip[2])});
    Latest<std::vector<AssetImagePtr>> images;
    images.watch(model->selectedImages);
    const auto& cells = waitForCells(*model, 6);
    ASSERT_TRUE(clock->runUntil([&] { return images.has() && images.last().size() == 2; }));

    // Resetting clears both the thumbnails and every cell's checked state, and a confirm after it
    // hands over an empty list.
    model->processCommand(PhotoLibraryViewModel::Command::resetSelection);
    ASSERT_TRUE(clock->runUntil([&] { return images.last().empty(); }));
    for (const auto& [identity, isChecked] : checked(cells)) EXPECT_FALSE(isChecked) << identity;
    model->confirmSelection();
    ASSERT_EQ(selections.size(), 1u);
    EXPECT_TRUE(selections[0].empty());
}

// Only the presence of a location counts; an album without located photos is empty under
// gpsOnly and says so.
TEST_F(PhotoGridViewModelTest, FiltersKeepPhotosByLocationAndReportAnEmptyAlbum) {
    openWith(whole());
    auto model = makeViewModel();
    Latest<bool> noContent;
    noContent.watch(model->noContent);
    Latest<AssetFilter> filter;
    filter.watch(model->selectedFilter);
    waitForCells(*model, 6);
    EXPECT_FALSE(noContent.last());

    struct Case {
        const char* album;
        AssetFilter filter;
        std::size_t count;
    };
    // The library holds six photos, one of them located, and Trip holds five, none located. The
    // library cases come first because once Trip is selected it stays selected for the rest of the
    // loop.
    const Case cases[] = {
        {"library", AssetFilter::gpsOnly, 1}, {"library", AssetFilter::withoutGPS, 5},
        {"library", AssetFilter::all, 6},     {"Trip", AssetFilter::all, 5},
        {"Trip", AssetFilter::withoutGPS, 5}, {"Trip", AssetFilter::gpsOnly, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.album) + " " + assetFilterAnalyticsValue(c.filter));
        if (std::string(c.album) == "Trip")
            fetchedCollection->setSelectedCollection(folderAlbum(*library, tripFolder));
        model->setFilter(c.filter);
        // Waits for the filter echo, the cell count and `noContent` together; for example, Trip
        // under gpsOnly must give zero cells with `noContent` true.
        ASSERT_TRUE(clock->runUntil([&] {
            return filter.has() && filter.last() == c.filter && sections.has() &&
                   sections.last().size() == 1 && sections.last()[0].items.size() == c.count &&
                   noContent.last() == (c.count == 0);
        }));
    }
    const auto located = assetFor(this->located).localIdentifier;
    // Keeps gpsOnly while switching to the album of located photos, which gives one cell and
    // leaves `noContent` false.
    model->setFilter(AssetFilter::gpsOnly);
    fetchedCollection->setSelectedCollection(folderAlbum(*library, locatedFolder));
    ASSERT_TRUE(
        clock->runUntil([&] { return sections.last()[0].items.size() == 1 && !noContent.last(); }));
    EXPECT_EQ(sections.last()[0].items[0].identity, located);
}

// Under "all" the grid is built from identifiers alone: a cell reads its photo's record when it
// is first used, so a change made after the grid was built is what the selection receives.
TEST_F(PhotoGridViewModelTest, AllFilterReadsAPhotoOnlyWhenItsCellAsks) {
    openWith(whole());
    auto model = makeViewModel();
    auto cells = waitForCells(*model, 6);
    const auto target = assetFor(trip[2]).localIdentifier;
    auto cell = std::find_if(cells.begin(), cells.end(),
                             [&](const auto& one) { return one.identity == target; });
    ASSERT_NE(cell, cells.end());

    // `setLocation` returns a variant that holds `WriteError` on failure; the location is written
    // to the file after the grid was built.
    ASSERT_FALSE(std::holds_alternative<kit::photos::WriteError>(
        kit::photos::setLocation(trip[2], kit::photos::GeoPoint{48.85, 2.35})));
    library->rescan();
    ASSERT_TRUE(assetFor(trip[2]).location.has_value());

    // Selected only after the change, so the confirmed asset carries the new location.
    cell->onSelected();
    model->confirmSelection();
    ASSERT_EQ(selections.size(), 1u);
    ASSERT_EQ(selections[0].size(), 1u);
    EXPECT_EQ(selections[0][0].localIdentifier, target);
    EXPECT_EQ(selections[0][0].location, (kit::photos::GeoPoint{48.85, 2.35}));
}

// With access declined, the grid, album name and loading cover never appear, and `noContent` sends
// only its first false.
TEST_F(PhotoGridViewModelTest, WithoutAccessTheGridIsDeniedAndFetchesNothing) {
    openWith(declined());
    auto model = makeViewModel();
    Latest<PhotoLibraryPermission> access;
    access.watch(model->photoLibraryAuthorised);
    Latest<bool> loading;
    loading.watch(model->loadingContent);
    Latest<bool> noContent;
    noContent.watch(model->noContent);
    sections.watch(model->section);
    Latest<std::optional<std::string>> albumName;
    albumName.watch(model->selectedAlbumName);

    ASSERT_TRUE(clock->runUntil(
        [&] { return access.has() && access.last() == PhotoLibraryPermission::denied; }));
    // Draining the library and advancing a second of virtual time gives any late fetch or loading
    // value time to land before the checks.
    drain(*library);
    clock->time->advanceBy(1s);
    EXPECT_FALSE(sections.has());
    EXPECT_FALSE(albumName.has());
    EXPECT_EQ(std::count(loading.values.begin(), loading.values.end(), true), 0);
    EXPECT_EQ(noContent.values, std::vector<bool>{false});
}

// Use cases whose answers the test releases, to place them in virtual time.
class ScriptedContext : public PhotoLibraryUseCases {
public:
    // The permission replays its latest value to each subscriber and starts as notAsk.
    rx::Observable<PhotoLibraryPermission> photoLibraryAuthorization() const override {
        return permission.asObservable();
    }
    rx::Observable<kit::photos::AssetCollection> selectedCollection() const override {
        return rx::Observable<kit::photos::AssetCollection>::just({});
    }
    // Sends only what the test pushes after subscription; nothing is replayed.
    rx::Observable<FetchResultCollection> collectionAssets(
        const kit::photos::AssetCollection&) const override {
        return fetches.asObservable();
    }
    // Thumbnails are null and empty, so no image work takes virtual time.
    rx::Single<AssetImagePtr> image(const Asset&, kit::photos::PixelSize) const override {
        return rx::Single<AssetImagePtr>::just(nullptr);
    }
    rx::Single<std::vector<AssetImagePtr>> images(const std::vector<Asset>&,
                                                  kit::photos::PixelSize) const override {
        return rx::Single<std::vector<AssetImagePtr>>::just({});
    }

    rx::Observable<kit::photos::IndexingProgress> indexingProgress() const override {
        return indexing.asObservable();
    }

    rx::BehaviorSubject<PhotoLibraryPermission> permission{PhotoLibraryPermission::notAsk};
    rx::PublishSubject<FetchResultCollection> fetches;
    rx::PublishSubject<kit::photos::IndexingProgress> indexing;
};

// The loading cover waits 0.4 ms (not 400 ms) before it shows, content that comes sooner
// cancels it, and it never shows without access.
TEST(PhotoGridLoading, ShowsAfterFourHundredMicrosecondsOnlyWithAccess) {
    struct Case {
        const char* name;
        PhotoLibraryPermission permission;
        std::chrono::microseconds contentAt;
        std::vector<rx::Recorded<bool>> expected;
    };
    using rx::test::next;
    // "slow album" shows the cover at 400us and ends it when content comes at 1000us. "quick
    // album" gets content at 399us, before the delay ends, so it only sends false. "denied" sends
    // false at 400us and never shows the cover.
    const Case cases[] = {
        {"slow album",
         PhotoLibraryPermission::authorized,
         1000us,
         {next(400us, true), next(1000us, false)}},
        {"limited",
         PhotoLibraryPermission::limited,
         1000us,
         {next(400us, true), next(1000us, false)}},
        {"quick album", PhotoLibraryPermission::authorized, 399us, {next(399us, false)}},
        {"denied", PhotoLibraryPermission::denied, 1000us, {next(400us, false)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto clock = std::make_shared<rx::VirtualTimeScheduler>();
        auto context = std::make_shared<ScriptedContext>();
        // Set before the model is built; the BehaviorSubject replays it on subscription.
        context->permission.onNext(c.permission);
        // The virtual clock is passed as both schedulers, so every delay runs in test time.
        PhotoLibraryViewModel model(context, {}, clock, clock);
        auto observer = clock->createObserver<bool>();
        auto subscription = model.loadingContent.subscribe(observer.asObserver());
        // An empty fetch result counts as content arriving.
        clock->scheduleAt(c.contentAt, [context] { context->fetches.onNext({}); });
        // 2ms covers every case's last event.
        clock->advanceBy(2ms);
        EXPECT_EQ(observer.events(), c.expected);
        subscription.dispose();
    }
}

// Runs work at once, on the caller's stack: as a pool thread can finish work while the thread
// that started it is still handing the same value to other subscribers. Delays stay on the
// virtual clock.
class InlineScheduler : public rx::Scheduler {
public:
    explicit InlineScheduler(std::shared_ptr<rx::VirtualTimeScheduler> clock)
        : clock_(std::move(clock)) {}
    Clock::time_point now() const override { return clock_->now(); }
    // Work runs before `schedule` returns, and the returned Disposable cancels nothing.
    rx::Disposable schedule(std::function<void()> work) override {
        work();
        return rx::Disposable();
    }
    // Delayed work goes to the virtual clock, so time-based operators still follow the test's
    // time.
    rx::Disposable scheduleAfter(Duration delay, std::function<void()> work) override {
        return clock_->scheduleAfter(delay, std::move(work));
    }

private:
    std::shared_ptr<rx::VirtualTimeScheduler> clock_;
};

// The grid for a new filter can be ready before the news of the change reaches the loading
// cover (the grid subscribed first, and its work ran at once). The cover still ends.
TEST(PhotoGridLoading, EndsOnceTheGridIsThereWhicheverArrivesFirst) {
    auto clock = std::make_shared<rx::VirtualTimeScheduler>();
    auto context = std::make_shared<ScriptedContext>();
    context->permission.onNext(PhotoLibraryPermission::authorized);
    // Immediate work runs inline, while delays stay on the virtual clock.
    PhotoLibraryViewModel model(context, {}, std::make_shared<InlineScheduler>(clock), clock);
    // The grid subscribes before the loading cover, so on each filter change the grid's inline
    // work finishes first.
    auto grid = model.section.subscribe([](const std::vector<PhotoGridSection>&) {});
    auto observer = clock->createObserver<bool>();
    auto loading = model.loadingContent.subscribe(observer.asObserver());
    context->fetches.onNext({});
    clock->advanceBy(1ms);
    // An empty fetch never resolves for a location filter: that grid stays loading...
    model.setFilter(AssetFilter::gpsOnly);
    clock->advanceBy(1ms);
    // ...and the grid of all photos is there at once, before the cover hears of the change.
    model.setFilter(AssetFilter::all);
    clock->advanceBy(1ms);
    // Only the final value matters: the cover must end up hidden.
    const auto shown = observer.values();
    ASSERT_FALSE(shown.empty());
    EXPECT_FALSE(shown.back()) << ::testing::PrintToString(shown);
    grid.dispose();
    loading.dispose();
}

// While the library indexes, the grid says how far it has come, in the user's language and with
// plain digits; otherwise it shows nothing. The same progress twice is no news.
TEST(PhotoGridIndexing, SaysHowFarIndexingHasComeOnlyWhileScanning) {
    using kit::photos::IndexingProgress;
    using rx::test::next;
    // In each progress value, the first field says whether indexing runs, followed by the count
    // done and the total. The repeats at 3ms and 7ms must produce no events.
    const std::vector<std::pair<std::chrono::milliseconds, IndexingProgress>> progress = {
        {1ms, {false, 0, 0}},         {2ms, {true, 0, 0}},        {3ms, {true, 0, 0}},
        {4ms, {true, 0, 12480}},      {5ms, {true, 1200, 12480}}, {6ms, {false, 12480, 12480}},
        {7ms, {false, 12480, 12480}}, {8ms, {true, 0, 0}},
    };
    struct Case {
        const char* language;
        std::vector<rx::Recorded<std::string>> expected;
    };
    // Stands for an empty optional in the recorded events.
    const std::string hidden = "(hidden)";
    const Case cases[] = {
        {"en",
         {next(1ms, hidden), next(2ms, std::string("Looking for photos…")),
          next(4ms, std::string("Indexing 0 of 12480")),
          next(5ms, std::string("Indexing 1200 of 12480")), next(6ms, hidden),
          next(8ms, std::string("Looking for photos…"))}},
        {"de",
         {next(1ms, hidden), next(2ms, std::string("Fotos werden gesucht…")),
          next(4ms, std::string("Indexierung: 0 von 12480")),
          next(5ms, std::string("Indexierung: 1200 von 12480")), next(6ms, hidden),
          next(8ms, std::string("Fotos werden gesucht…"))}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        // Sets the language for the whole process; it is reset to English after the loop so later
        // tests read English strings.
        kit::ui::setLanguage(c.language);
        auto clock = std::make_shared<rx::VirtualTimeScheduler>();
        auto context = std::make_shared<ScriptedContext>();
        PhotoLibraryViewModel model(context, {}, clock, clock);
        auto observer = clock->createObserver<std::string>();
        auto subscription = model.indexingStatus
                                .map([hidden](const std::optional<std::string>& text) {
                                    return text.value_or(hidden);
                                })
                                .subscribe(observer.asObserver());
        for (const auto& [at, value] : progress)
            clock->scheduleAt(at, [context, value] { context->indexing.onNext(value); });
        clock->advanceBy(10ms);
        EXPECT_EQ(observer.events(), c.expected);
        subscription.dispose();
    }
    kit::ui::setLanguage("en");
}

// An album that is empty while the library indexes may yet fill: it says so only once indexing
// is done.
TEST(PhotoGridIndexing, AnEmptyAlbumSaysSoOnlyOnceIndexingIsDone) {
    using rx::test::next;
    auto clock = std::make_shared<rx::VirtualTimeScheduler>();
    auto context = std::make_shared<ScriptedContext>();
    context->permission.onNext(PhotoLibraryPermission::authorized);
    PhotoLibraryViewModel model(context, {}, clock, clock);
    auto observer = clock->createObserver<bool>();
    auto subscription = model.noContent.subscribe(observer.asObserver());
    clock->scheduleAt(1ms, [context] { context->indexing.onNext({true, 0, 0}); });
    clock->scheduleAt(2ms, [context] { context->fetches.onNext({}); });
    clock->scheduleAt(3ms, [context] { context->indexing.onNext({true, 0, 40}); });
    clock->scheduleAt(4ms, [context] { context->indexing.onNext({false, 40, 40}); });
    clock->scheduleAt(5ms, [context] { context->indexing.onNext({true, 0, 0}); });
    clock->advanceBy(10ms);
    // `noContent` starts false. The empty fetch at 2ms changes nothing while indexing runs, 4ms
    // ends indexing and reports the empty album, and indexing restarting at 5ms withdraws the
    // report.
    EXPECT_EQ(observer.events(), (std::vector<rx::Recorded<bool>>{next(0ms, false), next(4ms, true),
                                                                  next(5ms, false)}));
    subscription.dispose();
}

}  // namespace
