// The app's online tiles against a tile server on loopback: the map views and the history's
// snapshots draw the served tiles while the network is reachable and the offline map while it is
// not. Reachability is a subject here; waits follow the network and the event loop, never time.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QImage>
#include <QTemporaryDir>
#include <chrono>
#include <functional>
#include <future>

#include "di/Container.h"
#include "kit/maps/view/MapView.h"
#include "kit/maps/view/TileService.h"
#include "kit/services/UserDefaults.h"
#include "lumora/Platform/MapSnapshotter/MapSnapshotterRepository.h"
#include "lumora/Platform/MapTiles/MapTilesRegistration.h"
#include "rx/PublishSubject.h"
#include "support/LoopbackHttpServer.h"

namespace {

using lumora::test::LoopbackHttpServer;
using lumora::test::RecordedRequest;
using lumora::test::ScriptedResponse;

const QColor kTileColour(200, 40, 160);
const kit::maps::Coordinate kEiffelTower{48.8584, 2.2945};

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
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > 20000) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

// Counts the paint events a widget gets.
class PaintCounter : public QObject {
public:
    explicit PaintCounter(QWidget& widget) { widget.installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++count;
        return false;
    }
};

bool near(QColor a, QColor b, int tolerance = 6) {
    return std::abs(a.red() - b.red()) <= tolerance &&
           std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

class MapTilesTest : public ::testing::Test {
protected:
    MapTilesTest() {
        server.setHandler([tile = pngTile()](const RecordedRequest& request) {
            if (request.path.rfind("/tiles/", 0) == 0)
                return ScriptedResponse::ok(tile, "image/png");
            return ScriptedResponse::withStatus(404);
        });
        defaults = std::make_shared<kit::services::UserDefaults>(
            dir.filePath(QStringLiteral("defaults.json")).toStdString());
        defaults->setString("mapTiles.standard", server.url("/tiles/{z}/{x}/{y}.png"));
        defaults->setString("mapTiles.standard.attribution", "© Test tiles");
        container.registerInstance(defaults);
        // As the app registers them, with the network's state in the test's hands.
        container.registerInstance(makeMapTiles(*defaults, reachability.asObservable()));
        registerMapTiles(container);
        registerMapSnapshotterRepository(container);
    }

    std::shared_ptr<kit::maps::TileService> tiles() {
        return container.resolve<kit::maps::TileService>().value();
    }

    // A remembered place's thumbnail: 80 by 80 points around the Eiffel Tower.
    QImage historySnapshot() {
        auto repository = container.resolve<MapSnapshotterRepositoryType>();
        EXPECT_TRUE(repository);
        if (!repository) return {};
        auto reply = std::make_shared<std::promise<QImage>>();
        repository
            ->snapshot({kEiffelTower.latitude, kEiffelTower.longitude}, {0.0055, 0.0055}, {80, 80})
            .subscribe([reply](const QImage& image) { reply->set_value(image); },
                       [reply](rx::Error) { reply->set_value(QImage()); });
        auto future = reply->get_future();
        if (future.wait_for(std::chrono::seconds(20)) != std::future_status::ready) return {};
        return future.get();
    }

    LoopbackHttpServer server;
    QTemporaryDir dir;
    std::shared_ptr<kit::services::UserDefaults> defaults;
    rx::PublishSubject<bool> reachability;
    di::Container container;
};

TEST_F(MapTilesTest, OneServiceWithTheSettingsSourcesFollowsTheLatestReachability) {
    auto service = tiles();
    ASSERT_TRUE(service);
    EXPECT_EQ(container.resolve<kit::maps::TileService>().value(), service);
    EXPECT_EQ(service->source(kit::maps::MapType::standard),
              (kit::maps::TileSource{server.url("/tiles/{z}/{x}/{y}.png"), "© Test tiles", 19}));

    int redraws = 0;
    auto subscription = service->onTileArrived([&] { ++redraws; });
    EXPECT_FALSE(service->isActive(kit::maps::MapType::standard)) << "offline until told";
    const struct {
        bool reachable;
        bool active;
        int redraws;  // the views draw again only when the answer changes
    } steps[] = {{true, true, 1}, {true, true, 1}, {false, false, 2}, {true, true, 3}};
    for (const auto& step : steps) {
        reachability.onNext(step.reachable);
        EXPECT_EQ(service->isActive(kit::maps::MapType::standard), step.active);
        EXPECT_EQ(redraws, step.redraws);
    }
    subscription.dispose();

    // The service holds the subscription for its life, and no longer.
    auto own = makeMapTiles(*defaults, reachability.asObservable());
    std::weak_ptr<kit::maps::TileService> weak = own;
    own.reset();
    EXPECT_TRUE(weak.expired());
    reachability.onNext(false);
}

TEST_F(MapTilesTest, HistorySnapshotsShowTheServedTilesWhileReachableAndTheOfflineMapOtherwise) {
    const QColor land(242, 239, 233);  // the offline map's land in the light standard style
    const QImage offline = historySnapshot();
    ASSERT_FALSE(offline.isNull());
    EXPECT_TRUE(near(offline.pixelColor(offline.width() / 2, offline.height() / 2), land))
        << offline.pixelColor(offline.width() / 2, offline.height() / 2).name().toStdString();
    EXPECT_EQ(server.requestCount(), 0u);

    reachability.onNext(true);
    const QImage online = historySnapshot();
    ASSERT_FALSE(online.isNull());
    EXPECT_EQ(online.size(), offline.size());
    EXPECT_EQ(online.pixelColor(online.width() / 2, online.height() / 2), kTileColour);
    EXPECT_GT(server.requestCount(), 0u);

    // Tiles in memory are not drawn once the network has gone.
    reachability.onNext(false);
    const QImage again = historySnapshot();
    EXPECT_TRUE(near(again.pixelColor(again.width() / 2, again.height() / 2), land));
}

TEST_F(MapTilesTest, AMapViewGoesOnlineWhenTheNetworkComesAndCreditsTheTiles) {
    auto service = tiles();
    kit::maps::MapView view(service, kit::maps::MapRenderer());
    view.resize(400, 300);
    view.setRegion(kEiffelTower, 3000, 3000, false);
    PaintCounter paints(view);
    view.show();
    const auto render = [&] {
        QImage image(view.size(), QImage::Format_ARGB32_Premultiplied);
        view.render(&image);
        return image;
    };
    ASSERT_TRUE(waitUntil([&] { return paints.count > 0; }));
    QCoreApplication::processEvents();
    EXPECT_NE(render().pixelColor(200, 150), kTileColour);
    EXPECT_EQ(server.requestCount(), 0u);

    // Nothing else happens to the view: the news of the network alone makes it draw and fetch.
    reachability.onNext(true);
    const auto keys = kit::maps::MapRenderer::tilesFor(
        view.camera(), view.devicePixelRatioF(), service->maxZoom(kit::maps::MapType::standard));
    ASSERT_TRUE(waitUntil([&] { return server.requestCount() >= keys.size(); }));
    ASSERT_TRUE(waitUntil([&] { return render().pixelColor(200, 150) == kTileColour; }));

    // The credit sits in the lower right corner, a light box with dark text over the tiles.
    const QImage image = render();
    int light = 0;
    int dark = 0;
    for (int x = 330; x < 400; ++x) {
        for (int y = 288; y < 300; ++y) {
            const QColor c = image.pixelColor(x, y);
            if (c.green() > 150) ++light;
            if (c.lightness() < 110 && c != kTileColour) ++dark;
        }
    }
    EXPECT_GT(light, 0);
    EXPECT_GT(dark, 0);
    EXPECT_EQ(image.pixelColor(330, 200), kTileColour);
}

}  // namespace
