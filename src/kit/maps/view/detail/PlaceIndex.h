// Populated places for map labels, read once from the gazetteer and kept by population.
// Immutable once loaded; safe to share between threads.
#pragma once

#include <QString>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include "kit/maps/view/MapProjection.h"

namespace kit::maps::detail {

class PlaceIndex {
public:
    struct Place {
        QString name;
        MapPoint point;
        double population = 0;
    };

    // Nothing when the file cannot be read or has no places table.
    static std::shared_ptr<const PlaceIndex> open(const std::filesystem::path& gazetteer);
    // gazetteer.sqlite from the map data folders, read once per process; null when absent.
    static std::shared_ptr<const PlaceIndex> shared();
    static std::shared_ptr<const PlaceIndex> fromPlaces(std::vector<Place> places);

    // Most populous first.
    const std::vector<Place>& places() const { return places_; }

    // Indexes into places() of those inside the rectangle (x may leave [0, 1]), most populous
    // first; nothing when the rectangle is so large that scanning every place is as quick.
    std::optional<std::vector<std::uint32_t>> placesIn(const MapRect& rect) const;

private:
    static constexpr int kGrid = 256;  // cells per side over the unit square
    std::vector<Place> places_;
    std::vector<std::uint32_t> cellStart_;  // kGrid² + 1 offsets into cellPlaces_
    std::vector<std::uint32_t> cellPlaces_;
};

}  // namespace kit::maps::detail
