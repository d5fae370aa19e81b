// Web Mercator in unit-square "map points": x from 0 at 180°W to 1 at 180°E, y from 0 at the
// top (85.05°N) to 1 at the bottom. Plain functions; thread-safe.
#pragma once

#include <algorithm>
#include <cmath>
#include <numbers>

#include "kit/maps/Coordinate.h"

namespace kit::maps {

inline constexpr double kMaxMercatorLatitude = 85.0511287798066;
inline constexpr double kEarthRadiusMeters = 6378137.0;
// Metres along a meridian per degree of latitude (spherical Earth, as the projection uses).
inline constexpr double kMetersPerDegree = kEarthRadiusMeters * std::numbers::pi / 180.0;

struct MapPoint {
    double x = 0;
    double y = 0;

    friend bool operator==(const MapPoint&, const MapPoint&) = default;
};

// A rectangle of map points; x may run past 1 where a view wraps across 180°.
struct MapRect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;

    bool contains(MapPoint p) const {
        return p.x >= x && p.x <= x + width && p.y >= y && p.y <= y + height;
    }
};

// Latitudes beyond the projection's limit are clamped to it.
inline MapPoint mapPointForCoordinate(Coordinate c) {
    const double lat = std::clamp(c.latitude, -kMaxMercatorLatitude, kMaxMercatorLatitude);
    const double phi = lat * std::numbers::pi / 180.0;
    return {(c.longitude + 180.0) / 360.0,
            0.5 - std::log(std::tan(std::numbers::pi / 4 + phi / 2)) / (2 * std::numbers::pi)};
}

inline Coordinate coordinateForMapPoint(MapPoint p) {
    const double lat =
        std::atan(std::sinh(std::numbers::pi * (1 - 2 * p.y))) * 180.0 / std::numbers::pi;
    double lon = p.x * 360.0 - 180.0;
    lon = std::fmod(lon + 180.0, 360.0);
    if (lon < 0) lon += 360.0;
    return {lat, lon - 180.0};
}

inline bool isValidCoordinate(Coordinate c) {
    return std::isfinite(c.latitude) && std::isfinite(c.longitude) && c.latitude >= -90 &&
           c.latitude <= 90 && c.longitude >= -180 && c.longitude <= 180;
}

}  // namespace kit::maps
