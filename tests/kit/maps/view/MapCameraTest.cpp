/*
 * Checks the projection between coordinates and unit map points and the MapCamera built on it. Map
 * points run from 0 to 1 on both axes, with y 0 at the top at kMaxMercatorLatitude.
 * CoordinateRegion::withDistance turns metres into degree spans, and MapCamera::fitting picks the
 * largest view of a region that fits a view size. The camera converts between view points and
 * coordinates, handles the date line, and clamped() corrects a camera whose world no longer covers
 * the view.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "kit/maps/view/MapCamera.h"

namespace kit::maps {
namespace {

// Coordinates near ±85° latitude and ±180° longitude must come back within 1e-9 degrees.
TEST(MapCameraTest, CoordinatesSurviveTheProjectionBothWays) {
    const Coordinate cases[] = {{0, 0},         {48.8584, 2.2945}, {-33.8568, 151.2153},
                                {85, -179.999}, {-85, 179.999},    {64.1466, -21.9426}};
    for (const Coordinate& c : cases) {
        const Coordinate back = coordinateForMapPoint(mapPointForCoordinate(c));
        EXPECT_NEAR(back.latitude, c.latitude, 1e-9) << c.latitude << "," << c.longitude;
        EXPECT_NEAR(back.longitude, c.longitude, 1e-9) << c.latitude << "," << c.longitude;
    }
    // The projection's corners and its clamp at the poles.
    EXPECT_NEAR(mapPointForCoordinate({kMaxMercatorLatitude, -180}).y, 0, 1e-12);
    EXPECT_NEAR(mapPointForCoordinate({-90, 180}).y, 1, 1e-12);
    EXPECT_EQ(mapPointForCoordinate({0, 180}).x, 1);
}

TEST(MapCameraTest, RegionByDistanceSpansThatManyMetres) {
    // 111319.49 metres is about one degree at the equator, so both spans come out near 1.
    const auto equator = CoordinateRegion::withDistance({0, 10}, 111319.49, 111319.49);
    EXPECT_NEAR(equator.latitudeDelta, 1, 1e-4);
    EXPECT_NEAR(equator.longitudeDelta, 1, 1e-4);
    // At 60° a degree of longitude is half as long.
    const auto north = CoordinateRegion::withDistance({60, 10}, 1000, 1000);
    // cos 60° is 0.5, so the same 1000 m needs twice as many degrees of longitude as of latitude.
    EXPECT_NEAR(north.longitudeDelta, 2 * north.latitudeDelta, 1e-9);
}

TEST(MapCameraTest, FittingShowsAllOfTheRegionInViewsOfEveryShape) {
    const CoordinateRegion region = CoordinateRegion::withDistance({48.8584, 2.2945}, 5000, 5000);
    for (const QSizeF size : {QSizeF(80, 80), QSizeF(390, 844), QSizeF(1280, 800)}) {
        const MapCamera camera = MapCamera::fitting(region, size);
        // Just inside the corners: the filled side ends exactly on them.
        const double halfLat = region.latitudeDelta * 0.4999,
                     halfLon = region.longitudeDelta * 0.4999;
        for (const Coordinate corner : {Coordinate{48.8584 + halfLat, 2.2945 - halfLon},
                                        Coordinate{48.8584 - halfLat, 2.2945 + halfLon}}) {
            EXPECT_TRUE(camera.contains(corner)) << size.width() << "x" << size.height();
        }
        // As large as fits: one side is filled exactly.
        const CoordinateRegion shown = camera.region();
        // Width is compared exactly, height with a tolerance relative to the span; one of the two
        // must be filled.
        const bool widthFilled = std::abs(shown.longitudeDelta - region.longitudeDelta) < 1e-9;
        const bool heightFilled =
            std::abs(shown.latitudeDelta - region.latitudeDelta) < region.latitudeDelta * 2e-3;
        EXPECT_TRUE(widthFilled || heightFilled) << size.width() << "x" << size.height();
        // The view's centre maps back to the region's centre.
        EXPECT_NEAR(camera.coordinateAt({size.width() / 2, size.height() / 2}).latitude, 48.8584,
                    1e-9);
    }
}

TEST(MapCameraTest, PointsAndContainmentWorkAcrossTheDateLine) {
    // A 100 km square around 179.9° in a 200×200 view reaches just over the date line.
    const MapCamera camera =
        MapCamera::fitting(CoordinateRegion::withDistance({0, 179.9}, 100000, 100000), {200, 200});
    // -179.9° is 0.2° east of the centre across 180°, so it must land right of the centre (x 100)
    // and inside the view; -178° is outside.
    const QPointF east = camera.viewPointFor(Coordinate{0, -179.9});  // just across 180°
    EXPECT_GT(east.x(), 100);
    EXPECT_LT(east.x(), 200);
    EXPECT_TRUE(camera.contains({0, -179.9}));
    EXPECT_FALSE(camera.contains({0, -178}));
    EXPECT_NEAR(camera.coordinateAt(east).longitude, -179.9, 1e-9);
}

TEST(MapCameraTest, ClampingKeepsTheWorldFillingTheView) {
    MapCamera camera;
    camera.viewSize = {400, 300};
    // A world 10 units wide cannot cover a 400×300 view.
    camera.worldSize = 10;  // smaller than the view
    camera.center = {1.25, -0.3};
    const MapCamera clamped = camera.clamped();
    // clamped grows the world to 300, the view's height; the centre's x of 1.25 wraps to 0.25, and
    // its y of -0.3 moves to 0.5, the only centre that leaves no gap above or below at this size.
    EXPECT_EQ(clamped.worldSize, 300);
    EXPECT_DOUBLE_EQ(clamped.center.x, 0.25);
    EXPECT_DOUBLE_EQ(clamped.center.y, 0.5);
    EXPECT_GE(clamped.visibleRect().y, 0);
}

}  // namespace
}  // namespace kit::maps
