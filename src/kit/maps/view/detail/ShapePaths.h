// Turns basemap shapes into painter paths in view points, keeping only what can be seen and
// clipping it to the view, so far-off points never reach the rasteriser. Thread-safe.
#pragma once

#include <QPainterPath>
#include <QRectF>

#include "kit/maps/view/MapCamera.h"
#include "kit/maps/view/detail/Basemap.h"

namespace kit::maps::detail {

// Closed rings (land, lakes) for an odd-even fill; repeated for every copy of the world the
// view shows.
QPainterPath ringPath(const Basemap::Shapes& shapes, const MapCamera& camera);
// Open lines (borders).
QPainterPath linePath(const Basemap::Shapes& shapes, const MapCamera& camera);

// Sutherland–Hodgman: the part of a closed polygon inside the rectangle.
QPolygonF clipPolygon(const QPolygonF& polygon, const QRectF& rect);

}  // namespace kit::maps::detail
