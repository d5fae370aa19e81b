// What part of the world a view shows: a centre in map points and a scale, and the conversions
// between view points, map points and coordinates. Plain value; thread-safe.
#pragma once

#include <QPointF>
#include <QSizeF>

#include "kit/maps/Coordinate.h"
#include "kit/maps/view/MapProjection.h"

namespace kit::maps {

// A centre and the span in degrees that a view shows around it.
struct CoordinateRegion {
    Coordinate center;
    double latitudeDelta = 0;
    double longitudeDelta = 0;

    // The region of that many metres north-south and east-west around the centre.
    static CoordinateRegion withDistance(Coordinate center, double latitudinalMeters,
                                         double longitudinalMeters);

    friend bool operator==(const CoordinateRegion&, const CoordinateRegion&) = default;
};

struct MapCamera {
    MapPoint center{0.5, 0.5};
    double worldSize = 256;  // view points across the whole world's width
    QSizeF viewSize;

    // The camera that shows all of the region in a view of that size, as large as fits.
    static MapCamera fitting(const CoordinateRegion& region, QSizeF viewSize);

    // Zoom level of the usual 256-point tile pyramid; fractional between levels.
    double zoomLevel() const;
    MapPoint mapPointAt(QPointF viewPoint) const;
    QPointF viewPointFor(MapPoint point) const;
    Coordinate coordinateAt(QPointF viewPoint) const;
    // The nearest copy of the world to the centre, so points just across 180° stay close.
    QPointF viewPointFor(Coordinate coordinate) const;
    // In map points; its x range may leave [0, 1] when the view crosses 180°.
    MapRect visibleRect() const;
    bool contains(Coordinate coordinate) const;
    CoordinateRegion region() const;

    // Keeps the scale within sensible zoom levels and the centre inside the projection.
    MapCamera clamped() const;

    friend bool operator==(const MapCamera&, const MapCamera&) = default;
};

}  // namespace kit::maps
