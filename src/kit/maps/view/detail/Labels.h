// Country and place names over the map, chosen by zoom and placed without overlaps.
// Thread-safe: draws only with the painter it is given.
#pragma once

#include <QColor>

#include "kit/maps/view/MapCamera.h"

class QPainter;

namespace kit::maps::detail {

class Basemap;
class PlaceIndex;

struct LabelStyle {
    QColor text;
    QColor halo;
    QColor country;
    QColor dot;
};

// The smallest population a place needs to be named at that zoom level.
double minimumPopulation(double zoomLevel);

void drawLabels(QPainter& painter, const MapCamera& camera, const Basemap* basemap,
                const PlaceIndex* places, const LabelStyle& style);

}  // namespace kit::maps::detail
