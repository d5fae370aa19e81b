// An in-memory bucket grid over the places' reaches, for reverse geocoding in microseconds.
// Built once, then read-only: const members are safe from any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace kit::maps::detail {

class ReachGrid {
public:
    struct Place {
        double lat, lon;
        long long population;
        std::int64_t id;
    };

    ReachGrid() = default;
    // Only places that can name a locality (see isReverseCandidate).
    explicit ReachGrid(const std::vector<Place>& places);

    // The place whose reach covers the point with the smallest distance/radius.
    std::optional<std::int64_t> placeAt(double lat, double lon) const;

private:
    struct Entry {
        float lat, lon, radiusKm, reachKm;
        std::int64_t place;
    };

    static int row(double lat);
    static int column(double lon);

    std::vector<std::uint32_t> cellStart_;  // per cell, into entries_; one extra at the end
    std::vector<Entry> entries_;
};

}  // namespace kit::maps::detail
