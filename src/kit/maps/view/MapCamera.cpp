/*
 * Implements the camera math declared in MapCamera.h. View points and unit-square map points
 * convert linearly, scaled by worldSize around the centre, while coordinates go through the
 * Mercator functions of MapProjection.h. fitting() ends in clamped(), which bounds worldSize,
 * wraps the centre's x into [0, 1) and keeps the view from reaching past the top or bottom of the
 * projection. Conversions from coordinates to view points pick the copy of the world nearest the
 * centre, so places just across 180° appear beside it rather than a whole world away.
 */
#include "kit/maps/view/MapCamera.h"

#include <algorithm>
#include <cmath>

namespace kit::maps {

namespace {

// zoomLevel() turns these bounds into levels: 64 points is log2(64 / 256) = -2, and 256 * 2^20
// points is level 20.
constexpr double kMinWorldSize = 64;
constexpr double kMaxWorldSize = 256.0 * (1 << 20);

}  // namespace

CoordinateRegion CoordinateRegion::withDistance(Coordinate center, double latitudinalMeters,
                                                double longitudinalMeters) {
    const double latitudeDelta = latitudinalMeters / kMetersPerDegree;
    // A degree of longitude shrinks with cos(latitude). At 60° the cosine is 0.5, so 1000 m
    // east-west takes twice the degrees that 1000 m north-south does. The 1e-6 floor keeps the
    // division finite at the poles.
    const double cosine = std::max(std::cos(center.latitude * std::numbers::pi / 180.0), 1e-6);
    const double longitudeDelta = longitudinalMeters / (kMetersPerDegree * cosine);
    // Spans are capped at the whole world: 180° of latitude and 360° of longitude.
    return {center, std::min(latitudeDelta, 180.0), std::min(longitudeDelta, 360.0)};
}

MapCamera MapCamera::fitting(const CoordinateRegion& region, QSizeF viewSize) {
    const MapPoint center = mapPointForCoordinate(region.center);
    const double halfLat = region.latitudeDelta / 2;
    // Only y is read, so longitude 0 serves. Mercator stretches toward the poles, so the half
    // above the centre and the half below it differ in map points.
    const double top = mapPointForCoordinate({region.center.latitude + halfLat, 0}).y;
    const double bottom = mapPointForCoordinate({region.center.latitude - halfLat, 0}).y;
    // The tiny floors keep an empty region from dividing by zero below.
    const double spanX = std::max(region.longitudeDelta / 360.0, 1e-12);
    // The centre stays in the middle, so the taller of the two halves decides.
    const double spanY = std::max(2 * std::max(center.y - top, bottom - center.y), 1e-12);
    const double width = std::max(viewSize.width(), 1.0);
    const double height = std::max(viewSize.height(), 1.0);
    MapCamera camera;
    camera.center = center;
    // The smaller scale makes both spans fit. A region a quarter of the world wide in a 480-point
    // view gives 480 / 0.25 = 1920 on x.
    camera.worldSize = std::min(width / spanX, height / spanY);
    camera.viewSize = viewSize;
    return camera.clamped();
}

double MapCamera::zoomLevel() const {
    return std::log2(worldSize / 256.0);
}

MapPoint MapCamera::mapPointAt(QPointF p) const {
    return {center.x + (p.x() - viewSize.width() / 2) / worldSize,
            center.y + (p.y() - viewSize.height() / 2) / worldSize};
}

QPointF MapCamera::viewPointFor(MapPoint p) const {
    return {(p.x - center.x) * worldSize + viewSize.width() / 2,
            (p.y - center.y) * worldSize + viewSize.height() / 2};
}

Coordinate MapCamera::coordinateAt(QPointF viewPoint) const {
    return coordinateForMapPoint(mapPointAt(viewPoint));
}

QPointF MapCamera::viewPointFor(Coordinate coordinate) const {
    MapPoint p = mapPointForCoordinate(coordinate);
    // Shifts the point by whole worlds to the copy nearest the centre. With centre x 0.98 and
    // point x 0.01, round(0.97) = 1, so the point moves to 1.01, just right of the centre.
    p.x += std::round(center.x - p.x);
    return viewPointFor(p);
}

MapRect MapCamera::visibleRect() const {
    const double w = viewSize.width() / worldSize;
    const double h = viewSize.height() / worldSize;
    return {center.x - w / 2, center.y - h / 2, w, h};
}

bool MapCamera::contains(Coordinate coordinate) const {
    const MapRect rect = visibleRect();
    MapPoint p = mapPointForCoordinate(coordinate);
    p.x += std::round(center.x - p.x);
    return rect.contains(p);
}

CoordinateRegion MapCamera::region() const {
    const MapRect rect = visibleRect();
    // y is kept inside [0, 1] so the latitudes stay within the projection. Since y grows
    // southward, top minus bottom is positive.
    const double top = coordinateForMapPoint({0, std::max(rect.y, 0.0)}).latitude;
    const double bottom = coordinateForMapPoint({0, std::min(rect.y + rect.height, 1.0)}).latitude;
    return {coordinateForMapPoint(center), top - bottom, std::min(rect.width * 360.0, 360.0)};
}

MapCamera MapCamera::clamped() const {
    MapCamera camera = *this;
    // A non-finite scale is replaced before clamping, because std::clamp passes a NaN through
    // unchanged.
    if (!std::isfinite(camera.worldSize)) camera.worldSize = kMinWorldSize;
    // The world always fills the view's height, as there is nothing above or below it.
    const double minimum = std::max(kMinWorldSize, viewSize.height());
    camera.worldSize = std::clamp(camera.worldSize, minimum, kMaxWorldSize);
    if (!std::isfinite(camera.center.x) || !std::isfinite(camera.center.y))
        camera.center = {0.5, 0.5};
    // Wraps x into [0, 1); for example, -0.25 becomes 0.75.
    camera.center.x -= std::floor(camera.center.x);
    const double halfHeight = viewSize.height() / 2 / camera.worldSize;
    // Keeps half the view height of map points above and below the centre. Because worldSize is at
    // least the view height, halfHeight is at most 0.5, so the bounds never cross.
    camera.center.y = std::clamp(camera.center.y, halfHeight, 1 - halfHeight);
    return camera;
}

}  // namespace kit::maps
