// The desktop rows of the settings screen over the real services they change: online maps off
// makes an open map draw the offline map at once and fetch nothing more; the position row
// replaces the remembered answer; usage data leaves the machine only once the user agrees, and
// cannot be switched on without a server. Tiles and uploads go to servers on loopback.
#include <QBuffer>
#include <QElapsedTimer>
#include <QImage>
#include <atomic>

#include "Settings/SettingsTestSupport.h"
#include "kit/location/FakePositionSource.h"
#include "kit/location/LocationManager.h"
#include "kit/maps/view/MapView.h"
#include "kit/maps/view/TileService.h"
#include "kit/network/HttpClient.h"
#include "kit/services/AnalyticsClient.h"
#include "lumora/AppDelegate.h"
#include "lumora/Platform/MapTiles/MapTilesRegistration.h"
#include "lumora/Scenes/Settings/DesktopSettingsContext.h"
#include "rx/PublishSubject.h"
#include "support/LoopbackHttpServer.h"

namespace {

using namespace settings_testing;
using kit::location::AuthorizationStatus;
using kit::maps::MapType;
using lumora::test::LoopbackHttpServer;
using lumora::test::RecordedRequest;
using lumora::test::ScriptedResponse;

// Every tile the server returns is solid in this colour, so the map's centre pixel shows whether
// online tiles are drawn.
const QColor kTileColour(200, 40, 160);

// Encodes a 256x256 solid image as PNG bytes in memory.
std::string pngTile() {
    QImage image(256, 256, QImage::Format_RGB32);
    image.fill(kTileColour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes.toStdString();
}

// Runs the event loop until `done` holds; false if it never does.
bool waitUntil(const std::function<bool()>& done) {
    // Polls by running the event loop for up to 20 ms per pass, and gives up after 20000 ms.
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > 20000) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

class SettingsDesktopRowsTest : public SettingsScreenTest {
protected:
    void SetUp() override {
        SettingsScreenTest::SetUp();
        // Paths starting with "/tiles/" get the tile (rfind at position 0 is a prefix test); every
        // other path gets 404.
        tileServer.setHandler([tile = pngTile()](const RecordedRequest& request) {
            if (request.path.rfind("/tiles/", 0) == 0)
                return ScriptedResponse::ok(tile, "image/png");
            return ScriptedResponse::withStatus(404);
        });
        // Written before makeMapTiles so the tile service reads the loopback URL template for the
        // standard map.
        defaults->setString(kit::maps::tileSettingsKey(MapType::standard),
                            tileServer.url("/tiles/{z}/{x}/{y}.png"));
        // Pushing values into reachability drives the tile service's online state.
        tiles = makeMapTiles(*defaults, reachability.asObservable());

        kit::location::LocationManager::Options options;
        options.defaults = defaults;
        // Every source the manager creates shares the one FakeSourceState.
        options.makeSource = [this] {
            return std::make_unique<kit::location::test_support::FakePositionSource>(source);
        };
        // The headless prompt answers no, so the request below leaves the status denied, as the
        // position test asserts.
        options.prompt = kit::location::headlessPermissionPrompt(false);
        location = std::make_shared<kit::location::LocationManager>(options);
        location->requestWhenInUseAuthorization();
    }
    void TearDown() override {
        // The analytics client is released before the base fixture tears down.
        analytics.reset();
        SettingsScreenTest::TearDown();
    }

    // The screen with its desktop rows over the services as they are now.
    void showWithDesktopRows() {
        // A window that is already open is reopened so the new desktop view model takes effect.
        if (window) reopen();
        controller->desktopViewModel =
            std::make_shared<DesktopSettingsViewModel>(std::make_shared<DesktopSettingsContext>(
                DesktopSettingsContext::Services{defaults, nullptr, tiles, location, analytics}));
        show({390, 900});
    }
    std::string detail(const char* key) const {
        RowMenuCell* row = cell(key);
        EXPECT_NE(row, nullptr) << key;
        // Returns "" when the row or its model is missing; a missing row also records a failure.
        return row && row->viewModel() ? row->viewModel()->detail.value_or("") : "";
    }

    LoopbackHttpServer tileServer;
    rx::PublishSubject<bool> reachability;
    std::shared_ptr<kit::maps::TileService> tiles;
    std::shared_ptr<kit::location::test_support::FakeSourceState> source =
        std::make_shared<kit::location::test_support::FakeSourceState>();
    std::shared_ptr<kit::location::LocationManager> location;
    std::shared_ptr<kit::services::AnalyticsClient> analytics;
};

TEST_F(SettingsDesktopRowsTest, OnlineMapsOffMakesAnOpenMapDrawOfflineAtOnce) {
    kit::maps::MapView map(tiles, kit::maps::MapRenderer());
    map.resize(400, 300);
    map.setRegion({48.8584, 2.2945}, 3000, 3000, false);
    map.show();
    // Renders the map and samples pixel (200, 150), the centre of the 400x300 view.
    const auto centre = [&] {
        QImage image(map.size(), QImage::Format_ARGB32_Premultiplied);
        map.render(&image);
        return image.pixelColor(200, 150);
    };
    // Marks the network reachable so the map fetches tiles from the server.
    reachability.onNext(true);
    ASSERT_TRUE(waitUntil([&] { return centre() == kTileColour; })) << "the tiles never showed";

    showWithDesktopRows();
    EXPECT_EQ(detail("ONLINE_MAPS"), kit::ui::localized("ONLINE_MAPS_ON"));
    const auto credits = [&] { return controller->desktopViewModel->aboutText(); };
    for (const char* notice : {"GeoNames", "CC BY 4.0", "Natural Earth", "NASA Blue Marble",
                               "OpenStreetMap contributors"}) {
        EXPECT_NE(credits().find(notice), std::string::npos) << notice;
    }
    // Tapping the row turns online maps off.
    tap("ONLINE_MAPS");
    EXPECT_EQ(credits().find("OpenStreetMap"), std::string::npos) << "no tiles, no credit";
    EXPECT_FALSE(tiles->isActive(MapType::standard));
    EXPECT_EQ(tiles->layer(MapType::standard), std::nullopt);
    // Off is stored as an empty string; turning maps back on below removes the key instead.
    EXPECT_EQ(defaults->string(kit::maps::tileSettingsKey(MapType::standard)), "");
    EXPECT_EQ(detail("ONLINE_MAPS"), kit::ui::localized("ONLINE_MAPS_OFF"));
    EXPECT_EQ(cell("ONLINE_MAPS")->viewModel()->rightImage, "switch.off");
    ASSERT_TRUE(waitUntil([&] { return centre() != kTileColour; }))
        << "the open map kept its online tiles";
    // Moving the map asks the server for nothing.
    const std::size_t requests = tileServer.requestCount();
    map.setRegion({45.7640, 4.8357}, 3000, 3000, false);
    QCoreApplication::processEvents();
    EXPECT_NE(centre(), kTileColour);
    EXPECT_EQ(tileServer.requestCount(), requests);

    // On again is the default source: OpenStreetMap.
    reachability.onNext(false);
    tap("ONLINE_MAPS");
    EXPECT_EQ(tiles->source(MapType::standard),
              kit::maps::TileService::defaultSource(MapType::standard));
    EXPECT_FALSE(defaults->contains(kit::maps::tileSettingsKey(MapType::standard)));
    EXPECT_EQ(detail("ONLINE_MAPS"), kit::ui::localized("ONLINE_MAPS_ON"));
}

TEST_F(SettingsDesktopRowsTest, PositionRowReplacesTheRememberedAnswer) {
    // Denied because the headless prompt in SetUp answered no.
    ASSERT_EQ(location->authorizationStatus(), AuthorizationStatus::denied);
    showWithDesktopRows();
    const struct {
        AuthorizationStatus status;
        const char* detail;
        const char* image;
    } steps[] = {{AuthorizationStatus::authorizedWhenInUse, "USE_POSITION_ON", "switch.on"},
                 {AuthorizationStatus::denied, "USE_POSITION_OFF", "switch.off"}};
    EXPECT_EQ(detail("USE_POSITION"), kit::ui::localized("USE_POSITION_OFF"));
    for (const auto& step : steps) {
        tap("USE_POSITION");
        EXPECT_EQ(location->authorizationStatus(), step.status);
        EXPECT_EQ(defaults->integer(kit::location::LocationManager::kAuthorizationKey),
                  static_cast<std::int64_t>(step.status));
        EXPECT_EQ(detail("USE_POSITION"), kit::ui::localized(step.detail));
        EXPECT_EQ(cell("USE_POSITION")->viewModel()->rightImage, step.image);
    }
}

TEST_F(SettingsDesktopRowsTest, UsageDataLeavesOnlyOnceTheUserAgrees) {
    LoopbackHttpServer collector;
    collector.setDefaultResponse(ScriptedResponse::json("{}"));
    std::atomic<int> uploads = 0;
    const auto makeClient = [&] {
        kit::services::AnalyticsClientConfig config;
        config.outboxPath = home.root() / "outbox.jsonl";
        // The endpoint is read from defaults when the client is created, so the client is rebuilt
        // after the server setting changes.
        config.endpoint = DesktopSettingsContext::consentedEndpoint(*defaults);
        config.onUpload = [&uploads](const kit::services::AnalyticsUploadReport& report) {
            // Counts only uploads that actually started.
            if (report.outcome == kit::services::AnalyticsUploadReport::Outcome::started) ++uploads;
        };
        analytics = std::make_shared<kit::services::AnalyticsClient>(
            config, kit::network::HttpClient::create(), clock);
        analytics->initialize("0123456789abcdef0123456789abcdef");
    };

    // No server set up: the row explains and cannot be switched on.
    makeClient();
    showWithDesktopRows();
    // The row is disabled both in its model and as a widget.
    EXPECT_FALSE(cell("USAGE_DATA")->viewModel()->enabled);
    EXPECT_FALSE(cell("USAGE_DATA")->isEnabled());
    EXPECT_EQ(detail("USAGE_DATA"), kit::ui::localized("USAGE_DATA_UNAVAILABLE"));
    tap("USAGE_DATA");
    // Tapping the disabled row stores no answer at all.
    EXPECT_FALSE(defaults->contains(DesktopSettingsContext::usageDataKey));

    // A server, but no consent yet: events stay in the outbox.
    defaults->setString(AppDelegate::analyticsEndpointSetting, collector.url("/batch"));
    makeClient();
    showWithDesktopRows();
    EXPECT_TRUE(cell("USAGE_DATA")->isEnabled());
    EXPECT_EQ(detail("USAGE_DATA"), kit::ui::localized("USAGE_DATA_OFF"));
    analytics->logEvent("before_consent", std::nullopt);
    analytics->flush();
    advance(0);  // the client writes and uploads on the clock
    // Without consent the flush starts no upload, so the event stays in the outbox.
    EXPECT_EQ(uploads, 0);

    tap("USAGE_DATA");
    EXPECT_EQ(defaults->boolean(DesktopSettingsContext::usageDataKey), true);
    EXPECT_EQ(detail("USAGE_DATA"), kit::ui::localized("USAGE_DATA_ON"));
    analytics->flush();
    advance(0);
    ASSERT_TRUE(collector.waitForRequests(1));
    // The first request carries the event logged before consent, so events held back are sent once
    // the user agrees.
    EXPECT_NE(collector.requests()[0].body.find("before_consent"), std::string::npos);
    // Waits for the outbox to empty before the user refuses.
    ASSERT_TRUE(waitUntil([&] { return analytics->pendingEventCount() == 0; }));

    tap("USAGE_DATA");
    EXPECT_EQ(defaults->boolean(DesktopSettingsContext::usageDataKey), false);
    EXPECT_EQ(detail("USAGE_DATA"), kit::ui::localized("USAGE_DATA_OFF"));
    // The count taken here shows that no upload starts after refusal, and the collector still has
    // only the one request.
    const int sent = uploads;
    analytics->logEvent("after_refusal", std::nullopt);
    analytics->flush();
    advance(0);
    EXPECT_EQ(uploads, sent);
    EXPECT_EQ(collector.requestCount(), 1u);
}

}  // namespace
