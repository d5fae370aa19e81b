// The batch runner on virtual time: photos start one after another, a stop lets the photo in
// flight end and starts no further one, failures are counted out but do not stop the rest, and
// the texts the screens show in English and German.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "kit/ui/Strings.h"
#include "lumora/Models/LumoraError.h"
#include "lumora/Platform/AssetsProcessor/AssetsBatch.h"
#include "rx/PublishRelay.h"
#include "rx/VirtualTimeScheduler.h"

namespace {

using namespace std::chrono_literals;
using kit::photos::Asset;

// Image assets named p0, p1, … so start order can be checked by identifier.
std::vector<Asset> photos(std::size_t count) {
    std::vector<Asset> assets;
    for (std::size_t i = 0; i < count; ++i) {
        Asset asset;
        asset.localIdentifier = "p" + std::to_string(i);
        asset.mediaType = kit::photos::MediaType::image;
        assets.push_back(asset);
    }
    return assets;
}

// Each photo's change ends 100 ms after it starts, failing for the identifiers in `failing`;
// `synchronous` ends it inside subscribe instead. Records when each started and ended.
struct Changes {
    // Virtual clock: scheduled ends run only when a test calls advanceBy.
    std::shared_ptr<rx::VirtualTimeScheduler> clock = std::make_shared<rx::VirtualTimeScheduler>();
    std::set<std::string> failing;
    bool synchronous = false;
    // Identifier and virtual millisecond at which each change was subscribed.
    std::vector<std::pair<std::string, long long>> started;
    int inFlight = 0;
    // Highest in-flight count seen; 1 shows the runner never overlaps two changes.
    int mostInFlight = 0;

    std::function<rx::Completable(const Asset&)> change() {
        return [this](const Asset& asset) {
            // Created lazily, so a photo's change starts, and is recorded, only when the runner
            // subscribes to it.
            return rx::Completable::create(
                [this, id = asset.localIdentifier](std::function<void()> onCompleted,
                                                   std::function<void(rx::Error)> onError) {
                    started.emplace_back(id, ms());
                    mostInFlight = std::max(mostInFlight, ++inFlight);
                    // inFlight drops before the signal, because the runner may start the next
                    // photo inside onCompleted; this way the count stays at 1 rather than reaching
                    // 2.
                    auto end = [this, id, onCompleted, onError] {
                        --inFlight;
                        // A failing identifier ends with unsupportedAsset naming it, which the
                        // failure test reads back.
                        if (failing.count(id))
                            onError(std::make_exception_ptr(LumoraError::unsupportedAsset(id)));
                        else
                            onCompleted();
                    };
                    // Synchronous mode ends within subscribe and returns an empty disposable,
                    // since nothing is left pending.
                    if (synchronous) {
                        end();
                        return rx::Disposable();
                    }
                    // Returning the scheduled work's disposable lets disposing the batch cancel a
                    // pending end.
                    return clock->scheduleAfter(100ms, end);
                });
        };
    }
    long long ms() const {
        // Elapsed virtual time in whole milliseconds.
        return std::chrono::duration_cast<std::chrono::milliseconds>(clock->clockNow()).count();
    }
};

struct Events {
    std::vector<BatchProgress> progress;
    std::vector<BatchResult> results;
    int completed = 0;
    bool failed = false;
    rx::Disposable subscription;

    // The subscription is kept so a test can dispose it mid-run; each BatchEvent is either a
    // progress step or the final result.
    void subscribe(const rx::Observable<BatchEvent>& batch) {
        subscription = batch.subscribe(
            [this](const BatchEvent& event) {
                if (const auto* p = std::get_if<BatchProgress>(&event))
                    progress.push_back(*p);
                else
                    results.push_back(std::get<BatchResult>(event));
            },
            [this](rx::Error) { failed = true; }, [this] { ++completed; });
    }
};

TEST(AssetsBatchTest, PhotosRunOneAfterAnotherAndEndWithTheirCount) {
    Changes changes;
    rx::PublishRelay<rx::Unit> stop;
    Events run;
    run.subscribe(runAssetsBatch(photos(3), changes.change(), stop.asObservable()));
    // One second exceeds 3 × 100 ms, so every photo ends.
    changes.clock->advanceBy(1s);

    // Each photo starts when the previous one ends: 0, 100 and 200 ms.
    const std::vector<std::pair<std::string, long long>> started = {
        {"p0", 0}, {"p1", 100}, {"p2", 200}};
    EXPECT_EQ(changes.started, started);
    EXPECT_EQ(changes.mostInFlight, 1);
    // One progress step per finished photo, as {done, total}.
    EXPECT_EQ(run.progress, (std::vector<BatchProgress>{{1, 3}, {2, 3}, {3, 3}}));
    ASSERT_EQ(run.results.size(), 1u);
    EXPECT_EQ(run.results[0].count, (BatchCount{3, 3}));
    EXPECT_FALSE(run.results[0].stopped);
    EXPECT_FALSE(run.results[0].error);
    EXPECT_EQ(run.completed, 1);
    EXPECT_FALSE(run.failed);
    // Once the batch has ended, nothing is still subscribed to the stop relay.
    EXPECT_FALSE(stop.hasObservers());
}

// A stop at any moment of a photo's change: that photo still ends and counts, no other starts.
TEST(AssetsBatchTest, StopLetsThePhotoInFlightEndAndStartsNoOther) {
    struct Case {
        std::chrono::milliseconds stopAt;
        std::size_t started;
    };
    // Stopping at 0 or 50 ms falls within p0's change, so one photo started; 150 ms falls within
    // p1, giving 2; 250 ms falls within p2, giving 3.
    for (const Case& c : {Case{0ms, 1}, Case{50ms, 1}, Case{150ms, 2}, Case{250ms, 3}}) {
        SCOPED_TRACE(c.stopAt.count());
        Changes changes;
        rx::PublishRelay<rx::Unit> stop;
        Events run;
        run.subscribe(runAssetsBatch(photos(30), changes.change(), stop.asObservable()));
        changes.clock->advanceBy(c.stopAt);
        // The stop is sent twice so a repeated stop is also covered.
        stop.accept({});
        stop.accept({});
        // The result waits for the photo in flight to end at its next 100 ms mark.
        EXPECT_TRUE(run.results.empty()) << "the photo in flight has not ended yet";
        changes.clock->advanceBy(10s);

        EXPECT_EQ(changes.started.size(), c.started);
        ASSERT_EQ(run.results.size(), 1u);
        // The photo in flight when the stop came is counted as changed.
        EXPECT_EQ(run.results[0].count, (BatchCount{c.started, 30}));
        EXPECT_TRUE(run.results[0].stopped);
        EXPECT_EQ(run.progress.back(), (BatchProgress{c.started, 30}));
        EXPECT_EQ(run.completed, 1);
    }
}

// Every photo is tried; the count leaves the failed ones out and the first failure is reported.
TEST(AssetsBatchTest, FailedPhotosDoNotStopTheOthersAndAreNotCounted) {
    Changes changes;
    // p1 and p3 fail: all 5 are tried, 3 of 5 counted, and the error reported is p1's, the first.
    changes.failing = {"p1", "p3"};
    Events run;
    run.subscribe(runAssetsBatch(photos(5), changes.change(), rx::Observable<rx::Unit>::never()));
    changes.clock->advanceBy(1s);

    EXPECT_EQ(changes.started.size(), 5u);
    ASSERT_EQ(run.results.size(), 1u);
    EXPECT_EQ(run.results[0].count, (BatchCount{3, 5}));
    EXPECT_FALSE(run.results[0].stopped);
    ASSERT_TRUE(run.results[0].error);
    try {
        std::rethrow_exception(run.results[0].error);
    } catch (const LumoraError& error) {
        EXPECT_EQ(error.kind(), LumoraError::Kind::unsupportedAsset);
        EXPECT_NE(std::string(error.what()).find("p1"), std::string::npos) << error.what();
    }
    // Photo failures never turn into a stream error.
    EXPECT_FALSE(run.failed);
}

// Changes that end inside subscribe do not nest one call per photo, and an empty list ends at
// once with nothing changed.
TEST(AssetsBatchTest, SynchronousEndingsAndEmptyListsEnd) {
    // 0 checks that an empty list ends at once. 20000 synchronous endings check that the runner
    // does not nest one call per photo.
    for (std::size_t count : {std::size_t{0}, std::size_t{1}, std::size_t{20000}}) {
        SCOPED_TRACE(count);
        Changes changes;
        changes.synchronous = true;
        Events run;
        run.subscribe(
            runAssetsBatch(photos(count), changes.change(), rx::Observable<rx::Unit>::never()));
        // No advanceBy is needed: with synchronous endings the whole run finishes inside
        // subscribe.
        EXPECT_EQ(changes.started.size(), count);
        EXPECT_EQ(run.progress.size(), count);
        ASSERT_EQ(run.results.size(), 1u);
        EXPECT_EQ(run.results[0].count, (BatchCount{count, count}));
        EXPECT_EQ(run.completed, 1);
    }
}

// Leaving starts nothing more and reports nothing more; the stop signal is let go.
TEST(AssetsBatchTest, DisposingStartsNoFurtherPhoto) {
    Changes changes;
    rx::PublishRelay<rx::Unit> stop;
    Events run;
    run.subscribe(runAssetsBatch(photos(5), changes.change(), stop.asObservable()));
    // At 150 ms p0 has ended, giving one progress step, and p1 is in flight. Disposing cancels
    // p1's scheduled end, so no second step and no result follow.
    changes.clock->advanceBy(150ms);
    run.subscription.dispose();
    EXPECT_FALSE(stop.hasObservers());
    changes.clock->advanceBy(10s);
    EXPECT_EQ(changes.started.size(), 2u);
    EXPECT_EQ(run.progress.size(), 1u);
    EXPECT_TRUE(run.results.empty());
    EXPECT_EQ(run.completed, 0);
}

TEST(AssetsBatchTest, TextsInEnglishAndGerman) {
    struct Case {
        const char* language;
        BatchProgress progress;
        const char* progressText;
        BatchCount count;
        const char* countText;
    };
    const Case cases[] = {
        {"en", {12, 200}, "12 of 200", {12, 200}, "12 of 200 photos changed"},
        {"en", {0, 1}, "0 of 1", {0, 1}, "0 of 1 photo changed"},
        {"en", {1000, 1000}, "1000 of 1000", {1000, 1000}, "1000 of 1000 photos changed"},
        {"de", {12, 200}, "12 von 200", {12, 200}, "12 von 200 Fotos geändert"},
        {"de", {1, 1}, "1 von 1", {1, 1}, "1 von 1 Foto geändert"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.language) + " " + c.countText);
        kit::ui::setLanguage(c.language);
        EXPECT_EQ(batchProgressText(c.progress), c.progressText);
        EXPECT_EQ(batchCountText(c.count), c.countText);
    }
    // The language is restored to English so later tests see English texts.
    kit::ui::setLanguage("en");
}

TEST(AssetsBatchTest, MoreThanAScreenfulRunsAsABatch) {
    // The threshold is 24: 24 photos still run one by one, and 25 is the first count run as a
    // batch.
    EXPECT_EQ(kBatchThreshold, 24u);
    EXPECT_FALSE(runsAsBatch(1));
    EXPECT_FALSE(runsAsBatch(kBatchThreshold));
    EXPECT_TRUE(runsAsBatch(kBatchThreshold + 1));
    EXPECT_TRUE(runsAsBatch(200));
}

}  // namespace
