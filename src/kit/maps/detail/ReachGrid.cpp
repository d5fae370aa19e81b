/*
 * Builds a fixed half-degree grid over the globe and answers which place a point belongs to. Each
 * place's reach boxes are expanded to the cells they touch. A first pass counts entries per cell
 * and prefix-sums the counts into cellStart_; a second pass fills entries_ in the same cell order.
 * placeAt then reads only the slice of the point's own cell. The constructor must finish before
 * any lookup, and a default-built grid answers nothing.
 */
#include "kit/maps/detail/ReachGrid.h"

#include <algorithm>
#include <cmath>

#include "kit/maps/detail/PlaceReach.h"

namespace kit::maps::detail {

namespace {

// Half a degree: a big city's reach covers a few cells, a village's one or two.
constexpr double kCellDegrees = 0.5;
// 360 rows and 720 columns; cell index is row * kColumns + column.
constexpr int kRows = int(180 / kCellDegrees);
constexpr int kColumns = int(360 / kCellDegrees);

}  // namespace

// Clamping keeps the edges in range: lat 90 gives floor(180 / 0.5) = 360, which becomes row 359.
int ReachGrid::row(double lat) {
    return std::clamp(int(std::floor((lat + 90) / kCellDegrees)), 0, kRows - 1);
}

int ReachGrid::column(double lon) {
    return std::clamp(int(std::floor((lon + 180) / kCellDegrees)), 0, kColumns - 1);
}

ReachGrid::ReachGrid(const std::vector<Place>& places) {
    std::vector<std::pair<ReachBox, Entry>> boxes;
    boxes.reserve(places.size());
    for (const auto& p : places) {
        const double radius = placeRadiusKm(p.population);
        const Entry entry{float(p.lat), float(p.lon), float(radius),
                          float(placeReachKm(p.population)), p.id};
        for (const auto& box : reachBoxes(p.lat, p.lon, p.population))
            boxes.emplace_back(box, entry);
    }
    // Each count goes into slot cell+1, so after the prefix sum counts[c] is where cell c starts
    // and counts[c+1] where it ends; two entries in cell 0 and one in cell 1 give 0, 2, 3.
    std::vector<std::uint32_t> counts(std::size_t(kRows) * kColumns + 1, 0);
    const auto forCells = [](const ReachBox& b, auto&& f) {
        for (int y = row(b.minLat); y <= row(b.maxLat); ++y)
            for (int x = column(b.minLon); x <= column(b.maxLon); ++x)
                f(std::size_t(y) * kColumns + std::size_t(x));
    };
    for (const auto& [box, entry] : boxes)
        forCells(box, [&](std::size_t cell) { ++counts[cell + 1]; });
    for (std::size_t i = 1; i < counts.size(); ++i) counts[i] += counts[i - 1];
    // Copied before the second pass, which advances counts as a write cursor per cell.
    cellStart_ = counts;
    entries_.resize(counts.back());
    for (const auto& [box, entry] : boxes)
        forCells(box, [&](std::size_t cell) { entries_[counts[cell]++] = entry; });
}

std::optional<std::int64_t> ReachGrid::placeAt(double lat, double lon) const {
    if (cellStart_.empty()) return std::nullopt;
    const std::size_t cell = std::size_t(row(lat)) * kColumns + std::size_t(column(lon));
    std::optional<std::int64_t> best;
    double bestScore = 0;
    // A place appears in every cell its reach box touches, so one cell holds all candidates for
    // the point; on equal scores the earlier entry stays.
    for (std::uint32_t i = cellStart_[cell]; i < cellStart_[cell + 1]; ++i) {
        const Entry& e = entries_[i];
        const double distance = distanceKm(lat, lon, e.lat, e.lon);
        // The box is coarser than the reach circle, so the exact distance still filters.
        if (distance > e.reachKm) continue;
        const double score = distance / e.radiusKm;
        if (!best || score < bestScore) {
            best = e.place;
            bestScore = score;
        }
    }
    return best;
}

}  // namespace kit::maps::detail
