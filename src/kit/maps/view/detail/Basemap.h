// The compiled basemap file mapped into memory: land, lakes and border shapes at two levels of
// detail, and country label points. Immutable once opened; safe to share between threads.
#pragma once

#include <QFile>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "kit/maps/view/MapProjection.h"
#include "kit/maps/view/detail/BasemapFormat.h"

namespace kit::maps::detail {

class Basemap {
public:
    struct Shapes {
        std::span<const BasemapRing> rings;
        std::span<const BasemapPoint> points;
    };
    struct CountryLabel {
        std::string_view name;
        MapPoint point;
        double area = 0;
    };

    // Nothing (and *error set) when the file is missing, truncated or of another format.
    static std::shared_ptr<const Basemap> open(const std::filesystem::path& file,
                                               std::string* error = nullptr);
    // basemap.bin from the map data folders, opened once per process; null when absent.
    static std::shared_ptr<const Basemap> shared();

    // The layer at that level, else the one valid at every level, else nothing.
    Shapes shapes(BasemapLayerKind kind, std::uint32_t level) const;
    // Largest first.
    const std::vector<CountryLabel>& countryLabels() const { return labels_; }

private:
    Basemap() = default;
    QFile file_;
    const uchar* data_ = nullptr;
    std::size_t size_ = 0;
    std::vector<BasemapLayer> layers_;
    std::vector<CountryLabel> labels_;
};

}  // namespace kit::maps::detail
