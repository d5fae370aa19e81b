#include <gtest/gtest.h>

#include <fstream>
#include <regex>

#include "di/Container.h"
#include "kit/maps/view/TileService.h"
#include "kit/services/Keychain.h"
#include "kit/services/XdgDirs.h"
#include "lumora/Analytics/Analytics.h"
#include "lumora/AppDelegate.h"
#include "lumora/Platform/AssetsProcessor/AssetsProcessor.h"
#include "lumora/Platform/ImageStore/ImageStore.h"
#include "lumora/Platform/Location/GeocoderRepository.h"
#include "lumora/Platform/Location/LocationRepository.h"
#include "lumora/Platform/LocationUsage/LocationUsageRepository.h"
#include "lumora/Platform/MapSearch/MapSearchRepository.h"
#include "lumora/Platform/MapSnapshotter/MapSnapshotterRepository.h"
#include "lumora/Platform/OpeningAction/OpeningActionRepository.h"
#include "lumora/Platform/PhotoLibrary/FetchedCollectionRepository.h"
#include "lumora/Platform/PhotoLibrary/PhotoLibraryRepository.h"
#include "lumora/Platform/RemoteConfig/RemoteConfigService.h"
#include "support/LogCapture.h"
#include "support/TemporaryHome.h"

namespace {

using std::chrono::milliseconds;

class AppDelegateTest : public ::testing::Test {
protected:
    // Analytics is used through static calls, so TearDown resets it after every test.
    void TearDown() override { Analytics::reset(); }

    std::vector<OptionalOpeningAction> observedActions(AppDelegate& delegate) {
        std::vector<OptionalOpeningAction> seen;
        // resolve returns a result object; -> reaches the repository inside it.
        auto repository = delegate.dependencyContainer()->resolve<OpeningActionRepositoryType>();
        // Disposing right after subscribing records only values delivered during subscribe; the
        // tests expect exactly one, the latest action or nullopt.
        repository->observe()
            .subscribe([&](const OptionalOpeningAction& a) { seen.push_back(a); })
            .dispose();
        return seen;
    }

    TemporaryHome home;
    LogCapture log;
};

int countOutboxEvents(const std::string& eventName) {
    // The outbox is a JSON-lines file in the app data directory, one event per line.
    std::ifstream outbox(kit::services::appDataDir() / "analytics-outbox.jsonl");
    int count = 0;
    for (std::string line; std::getline(outbox, line);) {
        // Matches the compact "event_type":"name" spelling as a substring; the bool adds 0 or 1
        // per line.
        count += line.find("\"event_type\":\"" + eventName + "\"") != std::string::npos;
    }
    return count;
}

TEST_F(AppDelegateTest, EveryRepositoryIsOneSharedInstance) {
    AppDelegate delegate;
    auto& container = *delegate.dependencyContainer();
    // Two resolves returning equal values show the container keeps a single instance. A failed
    // ASSERT returns only from this lambda, so the other names are still checked.
    const auto expectShared = [&](auto resolve, const char* name) {
        auto first = resolve();
        auto second = resolve();
        ASSERT_TRUE(first) << name << ": " << first.error().message();
        EXPECT_EQ(first.value(), second.value()) << name;
    };
    expectShared([&] { return container.resolve<PhotoLibraryRepositoryType>(); }, "photo library");
    expectShared([&] { return container.resolve<FetchedCollectionRepositoryType>(); },
                 "fetched collection");
    expectShared([&] { return container.resolve<RemoteConfigRepositoryType>(); }, "remote config");
    expectShared([&] { return container.resolve<LocationRepositoryType>(); }, "location");
    expectShared([&] { return container.resolve<MapSearchRepositoryType>(); }, "map search");
    expectShared([&] { return container.resolve<MapSnapshotterRepositoryType>(); },
                 "map snapshotter");
    expectShared([&] { return container.resolve<kit::maps::TileService>(); }, "map tiles");
    expectShared([&] { return container.resolve<GeocoderRepositoryType>(); }, "geocoder");
    expectShared([&] { return container.resolve<LocationUsageRepositoryType>(); },
                 "location usage");
    expectShared([&] { return container.resolve<AssetsProcessorRepositoryType>(); },
                 "assets processor");
    expectShared([&] { return container.resolve<ImageStoreType>(); }, "image store");
    expectShared([&] { return container.resolve<OpeningActionRepositoryType>(); },
                 "opening action");
}

TEST_F(AppDelegateTest, AcceptedLinkBecomesThePendingActionAndIsLogged) {
    AppDelegate delegate;
    // Empty items between or after commas are skipped, so this link yields two entries: a at 1000
    // and b at 2000.
    EXPECT_TRUE(delegate.open("lumora://open?assetIds=a*1000,,b*2000,"));

    const auto seen = observedActions(delegate);
    ASSERT_EQ(seen.size(), 1u);
    ASSERT_TRUE(seen[0].has_value());
    const auto& preselect = std::get<OpeningLinkHandler::PreselectAssets>(*seen[0]);
    ASSERT_EQ(preselect.info.size(), 2u);
    EXPECT_EQ(preselect.info[0].filename, "a");
    // The number after * is read as milliseconds since the epoch, so "a*1000" becomes a time_point
    // of 1000 ms.
    EXPECT_EQ(preselect.info[0].date, std::chrono::system_clock::time_point(milliseconds(1000)));
    EXPECT_EQ(preselect.info[1].filename, "b");
    // Exactly one info line is written for the accepted link.
    EXPECT_EQ(log.count("\u2705 Info: Received assetIds: ["), 1u);
}

TEST_F(AppDelegateTest, ForeignOrMissingSchemesAreRefusedSilently) {
    AppDelegate delegate;
    // The scheme must be exactly lowercase lumora. A capitalised scheme, http, no scheme and an
    // empty string all return false, log nothing and leave the pending action nullopt.
    for (const char* url :
         {"Lumora://open?assetIds=a*1", "http://open?assetIds=a*1", "open?assetIds=a*1", ""}) {
        EXPECT_FALSE(delegate.open(url)) << url;
    }
    EXPECT_TRUE(log.lines().empty());
    EXPECT_EQ(observedActions(delegate), std::vector<OptionalOpeningAction>{std::nullopt});
}

TEST_F(AppDelegateTest, MalformedLinksAreRefusedWithTheErrorLine) {
    AppDelegate delegate;
    // These are a lowercase assetids key, an item without *date and an invalid percent escape. A
    // fresh capture per URL makes each error count belong to that URL alone.
    for (const char* url : {"lumora://open?assetids=a*1000", "lumora://open?assetIds=a*1000,b",
                            "lumora://open?assetIds=a%zz"}) {
        LogCapture capture;
        EXPECT_FALSE(delegate.open(url)) << url;
        EXPECT_GE(capture.count("\u26D4\uFE0F Error: Invalid URL or album path missing"), 1u)
            << url;
    }
    EXPECT_EQ(observedActions(delegate), std::vector<OptionalOpeningAction>{std::nullopt});
}

// An empty assetIds value is accepted as an empty preselection and replaces the earlier link's
// action.
TEST_F(AppDelegateTest, EmptyListIsAcceptedAndTheLatestLinkWins) {
    AppDelegate delegate;
    EXPECT_TRUE(delegate.open("lumora://open?assetIds=first*1"));
    EXPECT_TRUE(delegate.open("lumora://open?assetIds="));

    const auto seen = observedActions(delegate);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0], OptionalOpeningAction(OpeningLinkHandler::preselectAssets({})));
}

// Two delegates run one after the other in the same home. The first creates DeviceId in the
// keychain and the second must find and keep it; Analytics is reset inside each scope so the
// second launch starts from a cleared facade.
TEST_F(AppDelegateTest, SecondLaunchReusesTheDeviceIdAndDoesNotResendFirstLaunch) {
    std::string firstId;
    {
        AppDelegate delegate;
        EXPECT_TRUE(delegate.didFinishLaunching());
        firstId = *kit::services::Keychain(kit::services::Keychain::defaultPath()).get("DeviceId");
        Analytics::reset();
    }
    {
        AppDelegate delegate;
        EXPECT_TRUE(delegate.didFinishLaunching());
        Analytics::reset();
    }
    // Version-4 UUID form: the third group starts with 4 and the fourth with 8, 9, a or b.
    EXPECT_TRUE(std::regex_match(
        firstId, std::regex("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}")))
        << firstId;
    EXPECT_EQ(*kit::services::Keychain(kit::services::Keychain::defaultPath()).get("DeviceId"),
              firstId);
    // Across both launches first_launch reaches the outbox once, so the second launch does not
    // resend it.
    EXPECT_EQ(countOutboxEvents("first_launch"), 1);
}

}  // namespace
