/*
 * Runs the location usage store over real defaults and image files. writeRecentUsed looks up an
 * address and a map snapshot, and only when both answer does it add a new entry or renew an entry
 * with the same coordinate. The list keeps favourites apart from at most five recent entries, and
 * each accepted change is written straight to user defaults as JSON. Dropping or deleting an entry
 * also removes its snapshot file. Failed lookups, unreadable stored history, and entries that have
 * no JSON form all leave the stored history as it was.
 */
#include <QBuffer>
#include <QImage>
#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <limits>
#include <nlohmann/json.hpp>

#include "LocationUsage/LocationUsageFixture.h"
#include "lumora/Models/PlatformError.h"
#include "lumora/Platform/LocationUsage/LocationUsageUseCases.h"
#include "support/LogCapture.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// The list screens' context: observes, re-marks and deletes entries.
class ListContext : public ObserveRecentUsedLocationFromHolder,
                    public UpdateRecentUsedLocationFromHolder,
                    public DeleteRecentUsedLocationFromHolder,
                    public SetRecentUsedLocationFromHolder {
public:
    // Lets the tests call the use-case methods of all four holder interfaces against one store.
    explicit ListContext(std::shared_ptr<LocationUsageRepositoryType> store)
        : store_(std::move(store)) {}
    std::shared_ptr<LocationUsageRepositoryType> locationUsageRepository() const override {
        return store_;
    }

private:
    std::shared_ptr<LocationUsageRepositoryType> store_;
};

std::vector<std::string> ids(const std::vector<LocationUsage>& usages) {
    std::vector<std::string> result;
    for (const auto& usage : usages) result.push_back(usage.id);
    return result;
}

// Gives each i its own coordinate, for example place(1) is {48.01, 2.01}, so every write is a new
// place.
Location place(int i) {
    return {48.0 + i / 100.0, 2.0 + i / 100.0};
}

class LocationUsageRepositoryTest : public LocationUsageFixture {};

TEST_F(LocationUsageRepositoryTest, TheSameCoordinateTwiceRenewsOneEntryWithoutASecondLookup) {
    auto store = makeStore();
    const Location eiffel{48.8584, 2.2945};
    // The first write creates entry-1 at place(1), and the first write of eiffel creates entry-2.
    ASSERT_EQ(write(*store, place(1)), nullptr);
    later();
    ASSERT_EQ(write(*store, eiffel), nullptr);
    const LocationUsage first = store->currentUsages().at(0);
    ASSERT_EQ(first.location, eiffel);
    later();
    ASSERT_EQ(write(*store, eiffel), nullptr);

    const auto usages = store->currentUsages();
    ASSERT_EQ(ids(usages), (std::vector<std::string>{"entry-1", "entry-2"}))
        << "the renewed entry moves last";
    LocationUsage renewed = first;
    // A renewal makes no lookups, so its timestamp is the moment the third write was subscribed,
    // 100 ms before write() finished advancing the clock.
    renewed.lastUsedTimestamp =
        kEpoch + std::chrono::duration<double>(scheduler_->clockNow() - 100ms).count();
    EXPECT_EQ(usages[1], renewed) << "only the timestamp changes";
    EXPECT_GT(usages[1].lastUsedTimestamp, usages[0].lastUsedTimestamp);
    // Two lookups of each kind, from the first two writes, show that the renewal asked for neither
    // an address nor a snapshot.
    EXPECT_EQ(geocoder_->asked.size(), 2u);
    EXPECT_EQ(snapshots_->asked.size(), 2u);
    // The copy kept under "recentLocations" already has the renewed order.
    EXPECT_EQ(ids(*decodeLocationUsages(*openDefaults()->data("recentLocations"))), ids(usages));
}

TEST_F(LocationUsageRepositoryTest, ACoordinateDifferingInTheLastBitIsANewPlace) {
    auto store = makeStore();
    const Location a{-33.8568, 151.2153};
    // b differs from a by one bit in its longitude, and it still counts as a new place because
    // coordinates are compared exactly.
    const Location b{a.latitude, std::nextafter(a.longitude, 180.0)};
    ASSERT_EQ(write(*store, a), nullptr);
    ASSERT_EQ(write(*store, b), nullptr);
    const auto usages = store->currentUsages();
    ASSERT_EQ(usages.size(), 2u);
    EXPECT_EQ(geocoder_->asked.size(), 2u);
    EXPECT_TRUE(std::any_of(usages.begin(), usages.end(),
                            [&](const LocationUsage& u) { return u.location == b; }));
}

TEST_F(LocationUsageRepositoryTest, TheSixthRecentDropsTheOldestWithItsSnapshotButNoFavourite) {
    auto store = makeStore();
    // place(0) becomes entry-1 and is marked as a favourite. The six writes that follow create
    // entry-2 through entry-7.
    ASSERT_EQ(write(*store, place(0)), nullptr);
    LocationUsage favourite = store->currentUsages().at(0);
    favourite.isFavorite = true;
    store->upsertUsage(favourite);
    for (int i = 1; i <= 6; ++i) {
        later();
        ASSERT_EQ(write(*store, place(i)), nullptr);
    }
    // Favourites first, then the five newest recent entries, newest first.
    EXPECT_EQ(ids(store->currentUsages()),
              (std::vector<std::string>{"entry-1", "entry-7", "entry-6", "entry-5", "entry-4",
                                        "entry-3"}));
    // Seven entries minus the one favourite leaves six recent ones, so entry-2, the oldest, is
    // dropped together with its snapshot file.
    EXPECT_FALSE(fs::exists(imageFile("entry-2"))) << "the dropped entry's snapshot is left";
    for (const char* kept : {"entry-1", "entry-3", "entry-7"}) {
        EXPECT_TRUE(fs::exists(imageFile(kept))) << kept;
    }
}

TEST_F(LocationUsageRepositoryTest, AFavouriteGoesLastAndUnmarkedFallsBackAmongTheRecent) {
    auto store = makeStore();
    ListContext list(store);
    for (int i = 0; i < 3; ++i) {
        later();
        ASSERT_EQ(write(*store, place(i)), nullptr);
    }
    // After three writes the last entry in the list is entry-1, the oldest.
    LocationUsage oldest = store->currentUsages().back();
    ASSERT_EQ(oldest.id, "entry-1");
    oldest.isFavorite = true;
    list.updateRecentUsedLocation(oldest);
    EXPECT_EQ(ids(store->currentUsages()),
              (std::vector<std::string>{"entry-3", "entry-2", "entry-1"}));

    // Un-marked with only two newer recent entries it stays...
    LocationUsage unmarked = oldest;
    unmarked.isFavorite = false;
    list.updateRecentUsedLocation(unmarked);
    EXPECT_EQ(ids(store->currentUsages()),
              (std::vector<std::string>{"entry-3", "entry-2", "entry-1"}));
    // ...but with five newer ones it is dropped at once, and its snapshot with it.
    list.updateRecentUsedLocation(oldest);
    for (int i = 3; i < 6; ++i) {
        later();
        ASSERT_EQ(write(*store, place(i)), nullptr);
    }
    EXPECT_EQ(store->currentUsages().front().id, "entry-1");
    // Once unmarked it would be a sixth recent entry and the oldest one, so the cap removes it
    // straight away.
    list.updateRecentUsedLocation(unmarked);
    const auto usages = store->currentUsages();
    EXPECT_EQ(usages.size(), 5u);
    EXPECT_TRUE(std::none_of(usages.begin(), usages.end(),
                             [](const LocationUsage& u) { return u.id == "entry-1"; }));
    EXPECT_FALSE(fs::exists(imageFile("entry-1")));
}

TEST_F(LocationUsageRepositoryTest, AFailedLookupLeavesTheListUnchangedAndFails) {
    struct Case {
        const char* name;
        std::function<void()> breakIt;
        const char* logged;
        std::int64_t code;
    };
    // Each case breaks one of the two lookups, then checks the error code that comes back, one log
    // line, and that the list, the stored text and the image files are unchanged.
    const Case cases[] = {
        {"address",
         [this] {
             geocoder_->error = kit::maps::MapError{"NSURLErrorDomain", -1001, "timed out"};
         },
         "reverseGeocodeLocation failed: timed out", -1001},
        {"snapshot",
         [this] {
             snapshots_->error = kit::maps::MapError{"MKErrorDomain", 2, "no tiles"};
         },
         "MapSnapshotter failed with error: no tiles", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case shares the same temporary folder, so both fake errors and the stored history
        // are reset before it builds a fresh store.
        geocoder_->error.reset();
        snapshots_->error.reset();
        openDefaults()->remove("recentLocations");
        auto store = makeStore();
        ASSERT_EQ(write(*store, place(0)), nullptr);
        const auto before = store->currentUsages();
        const auto storedBefore = stored();
        // Counting the image files shows that the failed write left no snapshot behind.
        const auto filesBefore =
            std::distance(fs::directory_iterator(folder() / "images"), fs::directory_iterator());

        c.breakIt();
        LogCapture log;
        const rx::Error failure = write(*store, place(1));
        ASSERT_NE(failure, nullptr);
        try {
            // Rethrows the error so its PlatformError code can be compared. Any other exception
            // type escapes the test body, and gtest reports that as a failure.
            std::rethrow_exception(failure);
        } catch (const PlatformError& error) {
            EXPECT_EQ(error.code, c.code);
        }
        EXPECT_EQ(log.count(c.logged), 1u);
        EXPECT_EQ(store->currentUsages(), before);
        EXPECT_EQ(stored(), storedBefore);
        EXPECT_EQ(
            std::distance(fs::directory_iterator(folder() / "images"), fs::directory_iterator()),
            filesBefore);
    }
}

TEST_F(LocationUsageRepositoryTest, StoredValuesThatAreMissingEmptyOrUnreadableGiveAnEmptyList) {
    const std::string entry =
        R"({"id":"a","location":{"latitude":1.5,"longitude":2.5},"lastUsedTimestamp":3.25,)";
    struct Case {
        const char* name;
        std::optional<std::string> value;
        std::size_t entries;
        bool keptAside;
    };
    // Missing or empty values are simply an empty list. Text that is not JSON, is not an array, or
    // lacks a required key (the last case cuts off the trailing comma, so isFavorite is missing)
    // is copied to "recentLocationsUnreadable", replaced with "[]", and logged once.
    const Case cases[] = {
        {"missing", std::nullopt, 0, false},
        {"empty array", "[]", 0, false},
        {"not JSON", "[{\"id\":", 0, true},
        {"not an array", R"({"id":"a"})", 0, true},
        {"without address", "[" + entry + R"("isFavorite":true}])", 1, false},
        {"null address", "[" + entry + R"("address":null,"isFavorite":false}])", 1, false},
        {"without isFavorite", "[" + entry.substr(0, entry.size() - 1) + "}]", 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto defaults = openDefaults();
        defaults->remove("recentLocations");
        defaults->remove("recentLocationsUnreadable");
        // At this point store() is still the fixture's method that writes the raw text. The local
        // store declared below shadows it only after its own declaration.
        if (c.value) store(*c.value);
        LogCapture log;
        auto store = makeStore();
        const auto usages = store->currentUsages();
        ASSERT_EQ(usages.size(), c.entries);
        if (c.entries == 1) {
            // Only the "without address" case stores true, so finding "true" in the text gives the
            // expected favourite flag.
            EXPECT_EQ(usages[0], (LocationUsage{"a",
                                                {1.5, 2.5},
                                                std::nullopt,
                                                3.25,
                                                c.value->find("true") != std::string::npos}));
        }
        const auto backup = openDefaults()->data("recentLocationsUnreadable");
        if (c.keptAside) {
            ASSERT_TRUE(backup.has_value());
            EXPECT_EQ(std::string(backup->begin(), backup->end()), *c.value);
            EXPECT_EQ(stored(), "[]");
            EXPECT_EQ(log.count("the stored history cannot be read"), 1u);
        } else {
            EXPECT_FALSE(backup.has_value());
            EXPECT_EQ(log.count("the stored history cannot be read"), 0u);
        }
    }
}

TEST_F(LocationUsageRepositoryTest, TheHistoryIsStoredAsExactJsonOnEveryChangeWithNobodyWatching) {
    auto store = makeStore();
    ASSERT_EQ(write(*store, {48.8584, 2.2945}), nullptr);
    // The second write starts at 100 ms, after the first write's advance, so with the same 50 ms
    // lookup its entry is stamped at 150 ms.
    const double firstUse = kEpoch + 0.05;  // both lookups answered 50 ms in
    // With no placemark, the second entry is stored without an address key.
    geocoder_->placemarks.clear();
    ASSERT_EQ(write(*store, {-0.5, -151.25}), nullptr);
    const double secondUse = kEpoch + 0.15;

    // Formatting the expected numbers with nlohmann::json gives the same digits the store writes.
    const auto number = [](double value) { return nlohmann::json(value).dump(); };
    EXPECT_EQ(stored(),
              R"([{"id":"entry-2","location":{"latitude":-0.5,"longitude":-151.25},)"
              R"("lastUsedTimestamp":)" +
                  number(secondUse) +
                  R"(,"isFavorite":false},{"id":"entry-1","location":{"latitude":48.8584,)"
                  R"("longitude":2.2945},"address":{"city":"Paris","country":"France"},)"
                  R"("lastUsedTimestamp":)" +
                  number(firstUse) + R"(,"isFavorite":false}])");

    // What was stored is what the next run starts with.
    EXPECT_EQ(makeStore()->currentUsages(), store->currentUsages());
    // Deleting entry-2, the first in the list, rewrites the stored history at once, with no clock
    // advance.
    store->deleteUsage(store->currentUsages().at(0));
    EXPECT_EQ(ids(*decodeLocationUsages(*openDefaults()->data("recentLocations"))),
              std::vector<std::string>{"entry-1"});
}

TEST_F(LocationUsageRepositoryTest, ObserversGetTheListWithSnapshotsAndDeletingRemovesTheFile) {
    auto store = makeStore();
    ListContext list(store);
    const auto observed = scheduler_->createObserver<std::vector<LocationUsageWithImage>>();
    // The observer first gets an empty list and then the list after the write, so exactly two
    // values are expected.
    auto subscription = list.recentUsedLocations().subscribe(observed.asObserver());

    Location eiffel{48.8584, 2.2945};
    rx::Error failure;
    list.setRecentUsedLocation(eiffel).subscribe([] {}, [&](rx::Error e) { failure = e; });
    // Nothing is stored until both the address and the snapshot have answered.
    EXPECT_TRUE(store->currentUsages().empty()) << "stored before both lookups answered";
    scheduler_->advanceBy(100ms);
    ASSERT_EQ(failure, nullptr);

    ASSERT_EQ(snapshots_->asked.size(), 1u);
    const auto& options = snapshots_->asked[0];
    EXPECT_EQ(options.center, (kit::maps::Coordinate{48.8584, 2.2945}));
    EXPECT_EQ(options.latitudeDelta, 0.0055);
    EXPECT_EQ(options.longitudeDelta, 0.0055);
    EXPECT_EQ(options.width, 80);
    EXPECT_EQ(options.height, 80);
    EXPECT_FALSE(options.showsBuildings);

    auto values = observed.values();
    ASSERT_EQ(values.size(), 2u);
    EXPECT_TRUE(values[0].empty());
    ASSERT_EQ(values[1].size(), 1u);
    EXPECT_EQ(values[1][0].first.location, eiffel);
    ASSERT_TRUE(values[1][0].second.has_value());
    EXPECT_EQ(values[1][0].second->size(), QSize(160, 160));
    const QColor centre = values[1][0].second->pixelColor(80, 80);
    // The stored picture is a JPEG, which is lossy, so the centre colour is compared with a
    // tolerance.
    EXPECT_NEAR(centre.blue(), 200, 8) << "the stored picture is the snapshot";

    // A late observer of the same shared stream gets the latest list at once.
    const auto shared = list.recentUsedLocations();
    const auto early = scheduler_->createObserver<std::vector<LocationUsageWithImage>>();
    const auto late = scheduler_->createObserver<std::vector<LocationUsageWithImage>>();
    auto earlySubscription = shared.subscribe(early.asObserver());
    auto lateSubscription = shared.subscribe(late.asObserver());
    // A late subscriber to the same stream gets one value immediately, equal to what the earlier
    // subscriber holds.
    EXPECT_EQ(late.values().size(), 1u);
    EXPECT_EQ(late.values(), early.values());

    const std::string id = store->currentUsages().at(0).id;
    ASSERT_TRUE(fs::exists(imageFile(id)));
    list.deleteRecentUsedLocation(store->currentUsages().at(0));
    // Deleting an entry removes its snapshot file and pushes an empty list to every observer.
    EXPECT_FALSE(fs::exists(imageFile(id)));
    EXPECT_TRUE(observed.values().back().empty());
    EXPECT_TRUE(late.values().back().empty());
    subscription.dispose();
    earlySubscription.dispose();
    lateSubscription.dispose();
}

TEST_F(LocationUsageRepositoryTest, TheSnapshotIsKeptAsAJpegOfQualityEighty) {
    auto store = makeStore();
    ASSERT_EQ(write(*store, {48.8584, 2.2945}), nullptr);
    const std::string id = store->currentUsages().at(0).id;

    // Encodes an image of the fake snapshot's colour at the same size and quality, so a
    // byte-for-byte match shows that the store saved exactly that JPEG.
    QImage snapshot(160, 160, QImage::Format_RGB32);
    snapshot.fill(snapshots_->colour);
    QByteArray expected;
    QBuffer buffer(&expected);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(snapshot.save(&buffer, "JPEG", 80));
    std::ifstream file(imageFile(id), std::ios::binary);
    const std::string stored((std::istreambuf_iterator<char>(file)),
                             std::istreambuf_iterator<char>());
    EXPECT_EQ(stored, expected.toStdString());
}

TEST_F(LocationUsageRepositoryTest, AnEntryWithoutAJsonFormLeavesTheStoredHistoryAsItWas) {
    struct Case {
        const char* name;
        bool favourite;
        void (*spoil)(LocationUsage&);
    };
    // Each case spoils a copy under the new id "broken" so that it has no JSON form, and checks
    // the case both as a favourite and as a recent entry.
    const Case cases[] = {
        {"time not a number", true, [](LocationUsage& u) { u.lastUsedTimestamp = std::nan(""); }},
        {"infinite latitude", false,
         [](LocationUsage& u) { u.location.latitude = std::numeric_limits<double>::infinity(); }},
        {"city not UTF-8", true,
         [](LocationUsage& u) {
             u.address = Address();
             // A lone 0xFF byte is never valid UTF-8, so the city cannot be written as a JSON
             // string.
             u.address->city = std::string("Par\xff");
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        openDefaults()->remove(LocationUsageRepository::kStorageKey);
        auto store = makeStore();
        ASSERT_EQ(write(*store, place(0)), nullptr);
        later();
        ASSERT_EQ(write(*store, place(1)), nullptr);
        const auto before = stored();
        const auto listBefore = store->currentUsages();

        LogCapture log;
        LocationUsage broken = listBefore.at(0);
        broken.id = "broken";
        broken.isFavorite = c.favourite;
        c.spoil(broken);
        store->upsertUsage(broken);
        // A refused entry changes neither the stored text nor the in-memory list, and it is logged
        // once.
        EXPECT_EQ(stored(), before);
        EXPECT_EQ(store->currentUsages(), listBefore);
        EXPECT_EQ(log.count("an entry without a JSON form was refused"), 1u);

        // Later changes are stored again.
        later();
        ASSERT_EQ(write(*store, place(2)), nullptr);
        // A later valid write is stored again, and a store reloaded from defaults has the same
        // three entries.
        EXPECT_EQ(makeStore()->currentUsages(), store->currentUsages());
        EXPECT_EQ(store->currentUsages().size(), 3u);
        store.reset();
        scheduler_->advanceBy(1s);
    }
}

}  // namespace
