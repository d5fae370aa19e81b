// Populated places for map labels, read once from the gazetteer and kept by population.
// Immutable once loaded; safe to share between threads.
#pragma once

#include <QString>
#include <filesystem>
#include <memory>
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

private:
    std::vector<Place> places_;
};

}  // namespace kit::maps::detail
