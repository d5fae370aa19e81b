/*
 * Snapshots small square areas with OfflineSnapshotter and checks the centre or border pixels
 * against expected land, water, satellite and border colours. It also checks the size and scale of
 * a snapshot, the errors for invalid options or missing data, and the delivery of replies through
 * a worker scheduler. Further checks cover when online tile credits appear, how Basemap files are
 * loaded and how country labels are ordered, and how PlaceIndex chooses and orders places. Most
 * tests share one unlabelled renderer, and a fixture fails its tests when the basemap data is
 * missing.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <fstream>
#include <functional>

#include "kit/maps/MapData.h"
#include "kit/maps/view/OfflineSnapshotter.h"
#include "kit/maps/view/detail/Basemap.h"
#include "kit/maps/view/detail/PlaceIndex.h"
#include "kit/maps/view/detail/SatelliteImage.h"
#include "rx/VirtualTimeScheduler.h"

namespace kit::maps {
namespace {

// Without place names, so pixels depend only on the basemap and the satellite picture.
MapRenderer unlabelledRenderer() {
    // The third member is the place index; leaving it null removes place names.
    return MapRenderer({detail::Basemap::shared(), detail::SatelliteImage::shared(), nullptr});
}

// The span is in degrees on both axes and the size is in points. At the default size of 80, the
// centre pixel is (40, 40).
SnapshotOptions optionsAt(Coordinate center, double span, MapType type, int size = 80) {
    SnapshotOptions options;
    options.center = center;
    options.latitudeDelta = options.longitudeDelta = span;
    options.width = options.height = size;
    options.mapType = type;
    return options;
}

struct Snapshot {
    std::optional<QImage> image;
    std::optional<MapError> error;
};

// The reply is captured by reference, so take sees only a reply given before start returns. That
// holds for the snapshotters here that have no worker scheduler.
Snapshot take(Snapshotter& snapshotter, const SnapshotOptions& options) {
    Snapshot result;
    snapshotter.start(options, [&](std::optional<QImage> image, std::optional<MapError> error) {
        result = {std::move(image), std::move(error)};
    });
    return result;
}

bool near(QColor a, QColor b, int tolerance = 12) {
    return std::abs(a.red() - b.red()) <= tolerance &&
           std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

class RendererTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Without the shared basemap, every colour check would be meaningless, so the fixture
        // fails each test up front.
        if (!detail::Basemap::shared()) FAIL() << "basemap.bin was not built";
    }
    // The third member is the worker scheduler and the last flag selects the dark style, as the
    // dark and queued snapshotters below show.
    OfflineSnapshotter snapshotter{{unlabelledRenderer(), nullptr, nullptr, false}};
};

TEST_F(RendererTest, StandardMapPaintsLandWaterAndLakesWhereTheyAre) {
    const QColor land(242, 239, 233), water(166, 206, 227);
    struct Case {
        const char* place;
        Coordinate center;
        QColor expected;
        bool zoomedOutToo;  // far from any outline even in a 40° view
    } cases[] = {
        {"Paris", {48.8584, 2.2945}, land, false},
        {"mid-Atlantic", {40, -30}, water, true},
        {"Lake Victoria", {-1.0, 33.0}, water, false},
        {"Sahara", {23, 10}, land, false},
        {"Pacific", {0, -150}, water, true},
        // Shapes cut at 180° (Chukotka, Fiji) once banded their latitudes across the world.
        {"Norwegian Sea", {72, -5}, water, true},
        {"South Atlantic", {-17, -20}, water, true},
    };
    // At 0.05° every case is checked. At 40°, only places far from any coastline are checked,
    // since a wide view could put an outline under the centre pixel.
    for (const double span : {0.05, 40.0}) {
        for (const Case& c : cases) {
            if (span > 1 && !c.zoomedOutToo) continue;
            const Snapshot shot = take(snapshotter, optionsAt(c.center, span, MapType::standard));
            ASSERT_TRUE(shot.image) << c.place;
            EXPECT_TRUE(near(shot.image->pixelColor(40, 40), c.expected))
                << c.place << " at " << span
                << "°: " << shot.image->pixelColor(40, 40).name().toStdString();
        }
    }
}

TEST_F(RendererTest, SatelliteShowsThePictureAndHybridAddsBorders) {
    const auto colourAt = [&](Coordinate center, MapType type) {
        const Snapshot shot = take(snapshotter, optionsAt(center, 1, type));
        return shot.image ? shot.image->pixelColor(40, 40) : QColor();
    };
    // The snapshots are 1° wide. Sahara sand should be clearly redder than blue, and open ocean
    // bluer than red.
    const QColor sahara = colourAt({23, 10}, MapType::satellite);
    const QColor ocean = colourAt({40, -30}, MapType::satellite);
    EXPECT_GT(sahara.red(), sahara.blue() + 30) << sahara.name().toStdString();
    EXPECT_GT(ocean.blue(), ocean.red()) << ocean.name().toStdString();

    // The Rhine south of Strasbourg is the French–German border.
    const auto borderPixels = [&](MapType type, const std::function<bool(QColor)>& isBorder) {
        // A 120-point, 0.6° view is centred on the Rhine border. Counting matching pixels over the
        // whole image allows for exactly where the line falls.
        const Snapshot shot = take(snapshotter, optionsAt({48.3, 7.6}, 0.6, type, 120));
        int count = 0;
        for (int y = 0; y < shot.image->height(); ++y)
            for (int x = 0; x < shot.image->width(); ++x)
                count += isBorder(shot.image->pixelColor(x, y));
        return count;
    };
    const auto purple = [](QColor c) { return near(c, QColor(150, 120, 160), 30); };
    const auto paleYellow = [](QColor c) {
        return c.red() > 190 && c.green() > 170 && c.blue() < 190;
    };
    EXPECT_GT(borderPixels(MapType::standard, purple), 40);
    EXPECT_GT(borderPixels(MapType::hybrid, paleYellow), 40);
    // Satellite alone draws no borders, so not one pale yellow pixel may appear.
    EXPECT_EQ(borderPixels(MapType::satellite, paleYellow), 0);
}

TEST_F(RendererTest, DarkStandardMapKeepsLandAndWaterApart) {
    OfflineSnapshotter dark({unlabelledRenderer(), nullptr, nullptr, true});
    const QColor land =
        take(dark, optionsAt({48.8584, 2.2945}, 0.05, MapType::standard)).image->pixelColor(40, 40);
    const QColor water =
        take(dark, optionsAt({40, -30}, 0.05, MapType::standard)).image->pixelColor(40, 40);
    // In the dark style both surfaces are dim, but they must not share a colour.
    EXPECT_LT(land.lightness(), 80);
    EXPECT_LT(water.lightness(), 80);
    EXPECT_NE(land, water);
}

TEST_F(RendererTest, SnapshotHasThePixelSizeOfPointsTimesScale) {
    SnapshotOptions options = optionsAt({48.8584, 2.2945}, 0.0055, MapType::hybrid, 80);
    options.height = 60;
    options.scale = 2;
    const Snapshot shot = take(snapshotter, options);
    ASSERT_TRUE(shot.image);
    EXPECT_FALSE(shot.error);
    // 80 by 60 points at scale 2 gives 160 by 120 pixels, and the device pixel ratio records the
    // scale.
    EXPECT_EQ(shot.image->size(), QSize(160, 120));
    EXPECT_EQ(shot.image->devicePixelRatio(), 2);
}

TEST_F(RendererTest, InvalidOptionsAreErrorsOfTheMapDomain) {
    struct Case {
        const char* what;
        SnapshotOptions options;
    };
    // Each case breaks one field of an otherwise valid set of options. Every one must fail with
    // the map error domain and the unknown code rather than produce an image.
    std::vector<Case> cases;
    const SnapshotOptions valid = optionsAt({10, 10}, 1, MapType::standard);
    cases.push_back({"latitude out of range", valid});
    cases.back().options.center.latitude = 91;
    cases.push_back({"no span", valid});
    cases.back().options.latitudeDelta = 0;
    cases.push_back({"no width", valid});
    cases.back().options.width = 0;
    cases.push_back({"no scale", valid});
    cases.back().options.scale = 0;
    cases.push_back({"too large", valid});
    cases.back().options.width = 20000;
    for (const Case& c : cases) {
        const Snapshot shot = take(snapshotter, c.options);
        EXPECT_FALSE(shot.image) << c.what;
        ASSERT_TRUE(shot.error) << c.what;
        EXPECT_EQ(shot.error->domain, kMapErrorDomain);
        EXPECT_EQ(shot.error->code, map_error::unknown);
    }
}

TEST_F(RendererTest, WithoutMapDataTheStandardSnapshotFailsAsAServerFailure) {
    // With empty renderer data, a standard map has nothing to draw, and the snapshotter reports a
    // server failure.
    OfflineSnapshotter empty({MapRenderer(MapRenderer::Data{}), nullptr, nullptr, false});
    const Snapshot shot = take(empty, optionsAt({10, 10}, 1, MapType::standard));
    EXPECT_FALSE(shot.image);
    ASSERT_TRUE(shot.error);
    EXPECT_EQ(shot.error->code, map_error::serverFailure);
}

TEST_F(RendererTest, AWorkerSchedulerCarriesTheReply) {
    auto worker = std::make_shared<rx::VirtualTimeScheduler>();
    OfflineSnapshotter queued({unlabelledRenderer(), nullptr, worker, false});
    bool replied = false;
    queued.start(
        optionsAt({10, 10}, 1, MapType::standard),
        [&](std::optional<QImage> image, std::optional<MapError>) { replied = image.has_value(); });
    // With a worker scheduler, start only queues the work. Nothing replies until the worker runs.
    EXPECT_FALSE(replied);
    worker->start();
    EXPECT_TRUE(replied);
}

// Every tile is filled with one magenta colour. Any pixel in the bottom-right strip, x 200–299 and
// y 285–299, that differs from the centre's colour must be credit text. The credit must appear
// only when tiles were actually found: not offline, and not while the lookup still returns
// nothing.
TEST(RendererCreditsTest, OnlineTilesAreCreditedWhileAnyOfThemShows) {
    const QColor tileColour(200, 40, 160);
    QImage tile(256, 256, QImage::Format_RGB32);
    tile.fill(tileColour);
    const auto layer = [&](bool atHand) {
        TileLayer online;
        online.attribution = QStringLiteral("© Test tiles");
        online.lookup = [&, atHand](const TileKey&) -> std::optional<QImage> {
            if (atHand) return tile;
            return std::nullopt;
        };
        return online;
    };
    struct Case {
        const char* name;
        std::optional<TileLayer> tiles;
        bool credited;
    } cases[] = {
        {"offline", std::nullopt, false},
        {"online, nothing loaded yet", layer(false), false},
        {"online, tiles shown", layer(true), true},
    };
    // No offline data, so the tiles' credit is the only one there can be.
    const MapRenderer renderer{MapRenderer::Data{}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SnapshotOptions options = optionsAt({48.8584, 2.2945}, 0.02, MapType::standard, 300);
        // The static render takes the tile layer directly, so there is no callback or scheduler
        // involved.
        const QImage image = OfflineSnapshotter::render(renderer, options, c.tiles);
        const QColor background = image.pixelColor(150, 150);
        int differing = 0;
        for (int x = 200; x < 300; ++x) {
            for (int y = 285; y < 300; ++y) differing += image.pixelColor(x, y) != background;
        }
        EXPECT_EQ(differing > 0, c.credited) << differing;
    }
}

// Each case writes a broken copy into a temporary directory. Open must refuse it and fill in an
// error message: an empty file, bytes of another format, only the first 16 bytes, or the first
// half of the real file. A missing path must fail too, and the real file must still open.
TEST(BasemapTest, RejectsFilesThatAreNotWholeBasemaps) {
    QTemporaryDir dir;
    const auto real = mapDataFile("basemap.bin");
    ASSERT_TRUE(real);
    QFile original(QString::fromStdString(real->string()));
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    const QByteArray bytes = original.readAll();

    struct Case {
        const char* what;
        QByteArray content;
    } cases[] = {
        {"empty", {}},
        {"another format", QByteArray("PK\x03\x04 not a map at all, just some bytes")},
        {"header only", bytes.left(16)},
        {"cut in the middle", bytes.left(bytes.size() / 2)},
    };
    for (const Case& c : cases) {
        const QString path = dir.filePath(QString::fromLatin1(c.what));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(c.content);
        file.close();
        std::string error;
        EXPECT_FALSE(detail::Basemap::open(path.toStdString(), &error)) << c.what;
        EXPECT_FALSE(error.empty()) << c.what;
    }
    std::string error;
    EXPECT_FALSE(
        detail::Basemap::open(dir.filePath(QStringLiteral("missing")).toStdString(), &error));
    EXPECT_TRUE(detail::Basemap::open(*real));
}

TEST(BasemapTest, NamesCountriesLargestFirst) {
    const auto basemap = detail::Basemap::shared();
    ASSERT_TRUE(basemap);
    const auto& labels = basemap->countryLabels();
    // The labels must be sorted by non-increasing area, so every neighbouring pair is compared.
    ASSERT_GT(labels.size(), 150u);
    for (std::size_t i = 1; i < labels.size(); ++i) EXPECT_GE(labels[i - 1].area, labels[i].area);
    const auto france = std::find_if(labels.begin(), labels.end(),
                                     [](const auto& label) { return label.name == "France"; });
    ASSERT_NE(france, labels.end());
    // Metropolitan France, not French Guiana, carries the name.
    const Coordinate at = coordinateForMapPoint(france->point);
    EXPECT_NEAR(at.latitude, 46.5, 2.5);
    EXPECT_NEAR(at.longitude, 2.5, 3);
}

}  // namespace
}  // namespace kit::maps

namespace kit::maps {
namespace {

// PlaceIndex places carry a name, a map point and a population, and places() is expected most
// populous first. The town's dot has colour (70, 70, 80), within a tolerance of 20. At 0.25° both
// towns get dots. At 4°, only the town of two million does.
TEST(PlaceLabelsTest, TownsAreNamedOnlyFromTheZoomThatSuitsTheirSize) {
    // The small town lies up and left, clear of the big one's name.
    const Coordinate big{45.0, 5.0}, small{45.05, 4.9};
    const auto index = detail::PlaceIndex::fromPlaces(
        {{QStringLiteral("Smallville"), mapPointForCoordinate(small), 5000},
         {QStringLiteral("Bigtown"), mapPointForCoordinate(big), 2e6}});
    EXPECT_EQ(index->places().front().name, QStringLiteral("Bigtown"));
    const MapRenderer renderer({detail::Basemap::shared(), nullptr, index});
    const auto dotDrawn = [&](Coordinate place, double span) {
        SnapshotOptions options = optionsAt({45.025, 4.95}, span, MapType::standard, 300);
        const QImage image = OfflineSnapshotter::render(renderer, options, std::nullopt);
        // The test fits the same camera the snapshot uses, so it can find the pixel where each
        // place is drawn.
        const MapCamera camera = MapCamera::fitting(
            {options.center, options.latitudeDelta, options.longitudeDelta}, QSizeF(300, 300));
        return near(image.pixelColor(camera.viewPointFor(place).toPoint()), QColor(70, 70, 80), 20);
    };
    EXPECT_TRUE(dotDrawn(big, 0.25));
    EXPECT_TRUE(dotDrawn(small, 0.25));
    EXPECT_TRUE(dotDrawn(big, 4));
    EXPECT_FALSE(dotDrawn(small, 4));
}

// The 0.004-wide rect is centred on the 180° edge. West and East lie 0.1° either side of it and
// Middle sits between them, while Far, at 90°, lies outside. East is found only because the search
// wraps past the edge, and the order follows population: 30, 20, 10.
TEST(PlaceLabelsTest, PlacesInARectComeMostPopulousFirstAcrossTheDateLine) {
    const auto index = detail::PlaceIndex::fromPlaces({
        {QStringLiteral("West"), mapPointForCoordinate({0, 179.9}), 10},
        {QStringLiteral("East"), mapPointForCoordinate({0, -179.9}), 30},
        {QStringLiteral("Far"), mapPointForCoordinate({0, 90}), 50},
        {QStringLiteral("Middle"), mapPointForCoordinate({0.05, 179.95}), 20},
    });
    const MapPoint edge = mapPointForCoordinate({0, 180});
    const auto found = index->placesIn({edge.x - 0.002, edge.y - 0.002, 0.004, 0.004});
    ASSERT_TRUE(found);
    std::vector<QString> names;
    for (const auto i : *found) names.push_back(index->places()[i].name);
    EXPECT_EQ(names, (std::vector<QString>{QStringLiteral("East"), QStringLiteral("Middle"),
                                           QStringLiteral("West")}));
    // A world view scans everything instead.
    EXPECT_FALSE(index->placesIn({0, 0, 1, 1}));
}

}  // namespace
}  // namespace kit::maps
