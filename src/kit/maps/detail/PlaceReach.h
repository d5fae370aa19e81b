// How far from a populated place a point still counts as that place, for reverse geocoding.
// A place's radius grows with the square root of its population (area follows population);
// a point belongs to the place with the smallest distance/radius among those whose reach
// (four radii, at most 40 km) contains it. Pure functions; thread-safe.
#pragma once

#include <algorithm>
#include <cmath>
#include <string_view>
#include <vector>

namespace kit::maps::detail {

inline constexpr double kKmPerDegree = 111.195;
inline constexpr double kMaxReachKm = 40.0;

// 1 km for a hamlet; about 18 km for a city of two million.
inline double placeRadiusKm(long long population) {
    return 1.0 + 0.012 * std::sqrt(double(std::max(0LL, population)));
}

// About 5.5 km for a village of a thousand; 40 km for a big city.
inline double placeReachKm(long long population) {
    return std::min(kMaxReachKm, 4.0 * placeRadiusKm(population));
}

// Features whose name is not a locality of its own: parts of a city, and places that are gone.
inline bool isReverseCandidate(std::string_view featureCode) {
    return featureCode != "PPLX" && featureCode != "PPLH" && featureCode != "PPLQ" &&
           featureCode != "PPLW" && featureCode != "PPLCH";
}

struct ReachBox {
    double minLat, maxLat, minLon, maxLon;
};

// The box around a place's reach; a reach across the antimeridian gives one box on each side.
inline std::vector<ReachBox> reachBoxes(double lat, double lon, long long population) {
    const double reach = placeReachKm(population);
    const double dLat = reach / kKmPerDegree;
    const double dLon = reach / (kKmPerDegree * std::max(0.01, std::cos(lat * M_PI / 180.0)));
    const double minLat = std::max(-90.0, lat - dLat);
    const double maxLat = std::min(90.0, lat + dLat);
    std::vector<ReachBox> boxes = {
        {minLat, maxLat, std::max(-180.0, lon - dLon), std::min(180.0, lon + dLon)}};
    if (lon - dLon < -180) boxes.push_back({minLat, maxLat, lon - dLon + 360, 180});
    if (lon + dLon > 180) boxes.push_back({minLat, maxLat, -180, lon + dLon - 360});
    return boxes;
}

// Distance in km on a sphere; the equirectangular form is exact enough within a reach.
inline double distanceKm(double lat1, double lon1, double lat2, double lon2) {
    constexpr double rad = M_PI / 180.0;
    double dLon = lon2 - lon1;
    if (dLon > 180) dLon -= 360;
    if (dLon < -180) dLon += 360;
    const double x = dLon * rad * std::cos((lat1 + lat2) * 0.5 * rad);
    const double y = (lat2 - lat1) * rad;
    return 6371.0088 * std::sqrt(x * x + y * y);
}

}  // namespace kit::maps::detail
