/*
 * Tests the tile service, which downloads map tiles from a URL template into a disk cache and
 * exposes them as a layer per map type. A loopback HTTP server answers /tiles/ paths with a
 * solid-coloured PNG. The tests cover the user agent sent, cache reuse across service instances,
 * which failures are retried, offline behaviour, reading sources from user settings and filling
 * URL templates. They also check that the map view and the offline snapshotter draw fetched tiles,
 * with the snapshotter's wait driven by a virtual clock.
 */
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <chrono>
#include <filesystem>
#include <future>

#include "kit/maps/view/MapView.h"
#include "kit/maps/view/OfflineSnapshotter.h"
#include "kit/maps/view/TileService.h"
#include "kit/network/HttpClient.h"
#include "kit/services/UserDefaults.h"
#include "rx/VirtualTimeScheduler.h"
#include "support/LoopbackHttpServer.h"

namespace kit::maps {
namespace {

using lumora::test::LoopbackHttpServer;
using lumora::test::RecordedRequest;
using lumora::test::ScriptedResponse;

// A drawn tile is told from the offline map by this colour: before any tile arrives, the checked
// pixel does not have it.
const QColor kTileColour(200, 40, 160);

// Encodes a 256x256 image of one colour as in-memory PNG bytes, which is the body the fake server
// sends for tiles.
std::string pngTile(QColor colour) {
    QImage image(256, 256, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes.toStdString();
}

// Waits for the service's completion; the wait is on the network, not on a timing rule.
bool fetchAndWait(TileService& service, MapType type, const std::vector<TileKey>& keys) {
    // The promise is shared so the completion can still fire safely after this function has given
    // up waiting. The function returns false on a 20-second timeout instead of blocking forever.
    auto done = std::make_shared<std::promise<void>>();
    service.fetch(type, keys, [done] { done->set_value(); });
    return done->get_future().wait_for(std::chrono::seconds(20)) == std::future_status::ready;
}

class TileServiceTest : public ::testing::Test {
protected:
    TileServiceTest() {
        // rfind at position 0 is a prefix test, so any path under /tiles/ gets the coloured tile
        // and every other path gets 404. Tests may replace this handler.
        server.setHandler([](const RecordedRequest& request) {
            if (request.path.rfind("/tiles/", 0) == 0)
                return ScriptedResponse::ok(pngTile(kTileColour), "image/png");
            return ScriptedResponse::withStatus(404);
        });
    }

    // Every service made here uses the fixture's one temporary cache folder, so a later service
    // sees the files of an earlier one. The reachable function is passed on as given, even when
    // empty, and only the standard type gets a source.
    std::shared_ptr<TileService> makeService(std::function<bool()> reachable = {}) {
        TileService::Options options;
        options.cacheDirectory = cache.path().toStdString();
        options.reachable = std::move(reachable);
        auto service = TileService::create(std::move(options));
        service->setSource(MapType::standard, source());
        return service;
    }

    // {z}, {x} and {y} are filled for each tile. The third field is the maximum zoom, as the
    // settings test shows with its value of 17.
    TileSource source() const { return {server.url("/tiles/{z}/{x}/{y}.png"), "© Test tiles", 19}; }

    LoopbackHttpServer server;
    QTemporaryDir cache;
};

TEST_F(TileServiceTest, FetchesWithItsUserAgentAndServesLaterRequestsFromTheDiskCache) {
    // Keys are zoom, x, y, so the template turns them into /tiles/1/0/0.png, /tiles/1/1/0.png and
    // /tiles/1/1/1.png.
    const std::vector<TileKey> keys = {{1, 0, 0}, {1, 1, 0}, {1, 1, 1}};
    {
        auto service = makeService();
        ASSERT_TRUE(fetchAndWait(*service, MapType::standard, keys));
        const auto requests = server.requests();
        ASSERT_EQ(requests.size(), 3u);
        std::set<std::string> paths;
        for (const auto& request : requests) {
            paths.insert(request.path);
            EXPECT_EQ(request.header("User-Agent"), std::string(TileService::kUserAgent));
        }
        EXPECT_EQ(paths, (std::set<std::string>{"/tiles/1/0/0.png", "/tiles/1/1/0.png",
                                                "/tiles/1/1/1.png"}));
        const auto layer = service->layer(MapType::standard);
        ASSERT_TRUE(layer);
        EXPECT_EQ(layer->attribution, QStringLiteral("© Test tiles"));
        const auto tile = layer->lookup({1, 1, 0});
        ASSERT_TRUE(tile);
        EXPECT_EQ(tile->pixelColor(10, 10), kTileColour);
        // Only fetched keys are in the layer, and this zoom-2 key was never asked for.
        EXPECT_FALSE(layer->lookup({2, 0, 0}));
        // Asking again needs nothing from the network.
        ASSERT_TRUE(fetchAndWait(*service, MapType::standard, keys));
        // The count stays at 3 because the repeat fetch is served without the network.
        EXPECT_EQ(server.requestCount(), 3u);
    }
    // A new service (a new run of the app) finds the tiles on disk.
    auto again = makeService();
    // The new service starts with nothing in memory but shares the cache folder, so all three
    // tiles come from disk.
    ASSERT_TRUE(fetchAndWait(*again, MapType::standard, keys));
    EXPECT_EQ(server.requestCount(), 3u);
    EXPECT_TRUE(again->layer(MapType::standard)->lookup({1, 1, 1}));
}

TEST_F(TileServiceTest, MissingTilesAreNotAskedForAgainButServerErrorsAre) {
    server.setHandler([](const RecordedRequest& request) {
        if (request.path == "/tiles/1/0/0.png") return ScriptedResponse::withStatus(404);
        if (request.path == "/tiles/1/0/1.png") return ScriptedResponse::withStatus(503);
        return ScriptedResponse::ok("not an image", "image/png");
    });
    auto service = makeService();
    const std::vector<TileKey> keys = {{1, 0, 0}, {1, 0, 1}, {1, 1, 1}};
    ASSERT_TRUE(fetchAndWait(*service, MapType::standard, keys));
    // Each key is asked for once and gets a 404, a 503, or a 200 whose body is not a PNG. None of
    // them yields a tile.
    EXPECT_EQ(server.requestCount(), 3u);
    for (const TileKey& key : keys) EXPECT_FALSE(service->layer(MapType::standard)->lookup(key));

    server.clearRequests();
    // On the second pass the 404 tile is remembered as missing and skipped. The 503 and the
    // undecodable answer are asked for again, so exactly those two paths appear.
    ASSERT_TRUE(fetchAndWait(*service, MapType::standard, keys));
    std::set<std::string> asked;
    for (const auto& request : server.requests()) asked.insert(request.path);
    EXPECT_EQ(asked, (std::set<std::string>{"/tiles/1/0/1.png", "/tiles/1/1/1.png"}));
}

TEST_F(TileServiceTest, NoSourceOrNoNetworkMeansOfflineWithoutRequests) {
    bool reachable = false;
    // The lambda reads the local by reference, so flipping reachable later changes what the
    // service sees without rebuilding it.
    auto service = makeService([&] { return reachable; });
    EXPECT_FALSE(service->isActive(MapType::standard));
    EXPECT_FALSE(service->layer(MapType::standard));
    // Even while offline the fetch completes, just without sending requests, so a caller is never
    // left waiting.
    EXPECT_TRUE(fetchAndWait(*service, MapType::standard, {{0, 0, 0}}));

    reachable = true;
    EXPECT_TRUE(service->isActive(MapType::standard));
    // Satellite has no source, so it stays inactive even when the network is up. Setting the
    // standard source to nullopt removes its layer.
    EXPECT_FALSE(service->isActive(MapType::satellite));
    EXPECT_TRUE(fetchAndWait(*service, MapType::satellite, {{0, 0, 0}}));
    service->setSource(MapType::standard, std::nullopt);
    EXPECT_FALSE(service->layer(MapType::standard));
    EXPECT_TRUE(fetchAndWait(*service, MapType::standard, {{0, 0, 0}}));
    // None of the three fetches reached the server.
    EXPECT_EQ(server.requestCount(), 0u);
}

TEST(TileSettingsTest, EachMapTypeTakesItsSourceFromTheSettings) {
    QTemporaryDir dir;
    // The keys are mapTiles.<type> for the template, with .attribution and .maxZoom suffixes. A
    // missing template falls back to the default source, and an empty string turns that type off.
    services::UserDefaults defaults(dir.filePath(QStringLiteral("defaults.json")).toStdString());
    defaults.setString("mapTiles.satellite", "https://imagery.example/{z}/{y}/{x}.jpg");
    defaults.setString("mapTiles.satellite.attribution", "Imagery © Example");
    defaults.setInteger("mapTiles.satellite.maxZoom", 17);
    defaults.setString("mapTiles.hybrid", "");

    struct Case {
        MapType type;
        std::optional<TileSource> expected;
    } cases[] = {
        {MapType::standard, TileSource::openStreetMap()},  // no key: the default
        {MapType::satellite,
         TileSource{"https://imagery.example/{z}/{y}/{x}.jpg", "Imagery © Example", 17}},
        {MapType::hybrid, std::nullopt},  // empty: off
    };
    for (const Case& c : cases)
        EXPECT_EQ(TileService::sourceFromSettings(defaults, c.type), c.expected)
            << static_cast<int>(c.type);

    defaults.setString("mapTiles.standard", "");
    // fromSettings applies the same rules to each type. Emptying standard leaves it with no
    // source. Satellite keeps maxZoom 17 and is active because reachability returns true. Hybrid
    // stays off.
    auto service = TileService::fromSettings(defaults, [] { return true; });
    EXPECT_FALSE(service->source(MapType::standard));
    EXPECT_EQ(service->maxZoom(MapType::satellite), 17);
    EXPECT_TRUE(service->isActive(MapType::satellite));
    EXPECT_FALSE(service->isActive(MapType::hybrid));
}

TEST(TileSettingsTest, TileUrlsFillTheTemplate) {
    const TileSource source{"https://{s}.tiles.example/{z}/{x}/{y}.png?z={z}", "", 19};
    // {s} becomes a subdomain letter, here b for this key, and every {z} is filled, including the
    // one in the query string.
    EXPECT_EQ(TileService::tileUrl(source, {5, 17, 11}), "https://b.tiles.example/5/17/11.png?z=5");
    EXPECT_EQ(TileService::tileUrl(TileSource::openStreetMap(), {3, 4, 2}),
              "https://tile.openstreetmap.org/3/4/2.png");
}

TEST_F(TileServiceTest, MapViewAndSnapshotterDrawTheOnlineTilesOverTheOfflineMap) {
    auto service = makeService();
    // The view has no tiles at first, so its first render shows the offline map at the centre
    // pixel and starts fetching the visible tiles.
    MapView view(service, MapRenderer(MapRenderer::Data{}));
    view.resize(300, 200);
    view.setRegion({48.8584, 2.2945}, 3000, 3000, false);
    const auto render = [&] {
        QImage image(view.size(), QImage::Format_ARGB32_Premultiplied);
        view.render(&image);
        return image;
    };
    EXPECT_NE(render().pixelColor(150, 100), kTileColour);
    // The first drawing asked for the view's tiles.
    const auto keys = MapRenderer::tilesFor(view.camera(), 1, 19);
    ASSERT_TRUE(server.waitForRequests(keys.size()));
    ASSERT_TRUE(fetchAndWait(*service, MapType::standard, keys));
    EXPECT_EQ(render().pixelColor(150, 100), kTileColour);

    // A snapshot elsewhere waits for its tiles before it replies.
    OfflineSnapshotter snapshotter({MapRenderer(MapRenderer::Data{}), service, nullptr, false});
    SnapshotOptions options;
    options.center = {-33.8568, 151.2153};
    options.latitudeDelta = options.longitudeDelta = 0.0055;
    options.width = options.height = 80;
    auto reply = std::make_shared<std::promise<QImage>>();
    snapshotter.start(options, [reply](std::optional<QImage> image, std::optional<MapError>) {
        reply->set_value(image.value_or(QImage()));
    });
    auto future = reply->get_future();
    ASSERT_EQ(future.wait_for(std::chrono::seconds(20)), std::future_status::ready);
    EXPECT_EQ(future.get().pixelColor(40, 40), kTileColour);
}

TEST_F(TileServiceTest, ASnapshotWaitsForSlowTilesOnlyAsLongAsItsClockAllows) {
    // Every request hangs, so only the snapshotter's own time limit can end the wait.
    server.setHandler([](const RecordedRequest&) { return ScriptedResponse::hang(); });
    auto service = makeService();
    auto clock = std::make_shared<rx::VirtualTimeScheduler>();
    OfflineSnapshotter::Options settings{MapRenderer(MapRenderer::Data{}), service, nullptr, false};
    // With a virtual clock, the 3-second tileWait passes only when the test advances time.
    settings.clock = clock;
    settings.tileWait = std::chrono::seconds(3);
    OfflineSnapshotter snapshotter(settings);
    SnapshotOptions options;
    options.center = {48.8584, 2.2945};
    options.latitudeDelta = options.longitudeDelta = 0.0055;
    options.width = options.height = 80;

    std::optional<QImage> reply;
    snapshotter.start(options, [&](std::optional<QImage> image, std::optional<MapError>) {
        reply = image.value_or(QImage());
    });
    ASSERT_TRUE(server.waitForRequests(1));
    // 2999 ms is one short of the 3000 ms tileWait, so there is no reply yet. The next millisecond
    // fires the reply: a snapshot drawn without tiles, not a null image, with no timer left
    // pending.
    clock->advanceBy(std::chrono::milliseconds(2999));
    EXPECT_FALSE(reply);
    clock->advanceBy(std::chrono::milliseconds(1));
    ASSERT_TRUE(reply);
    ASSERT_FALSE(reply->isNull());
    EXPECT_NE(reply->pixelColor(40, 40), kTileColour);
    EXPECT_FALSE(clock->hasPendingWork());
}

}  // namespace
}  // namespace kit::maps
