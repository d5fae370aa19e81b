// Draws a map region in one of the three map types: the offline basemap (land, water, lakes,
// borders, labels), the satellite picture, and online raster tiles when they are at hand. Shared
// by the map view and the snapshotter. A renderer is immutable; render() may run on any thread
// with its own painter.
#pragma once

#include <QImage>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <tuple>
#include <vector>

#include "kit/maps/MapType.h"
#include "kit/maps/view/MapCamera.h"

class QPainter;

namespace kit::maps {

namespace detail {
class Basemap;
class PlaceIndex;
class SatelliteImage;
}  // namespace detail

// One tile of the usual XYZ pyramid (x wrapped into 0 ..< 2^z).
struct TileKey {
    int z = 0;
    int x = 0;
    int y = 0;

    friend bool operator==(const TileKey&, const TileKey&) = default;
    friend bool operator<(const TileKey& a, const TileKey& b) {
        return std::tie(a.z, a.x, a.y) < std::tie(b.z, b.x, b.y);
    }
};

// Online tiles as the renderer sees them: a lookup that answers only from memory.
struct TileLayer {
    std::function<std::optional<QImage>(const TileKey&)> lookup;
    int maxZoom = 19;
    QString attribution;
};

struct MapRenderOptions {
    MapType type = MapType::standard;
    bool dark = false;
    double pixelRatio = 1;
    std::optional<TileLayer> tiles;  // drawn over the offline map where present
    bool attribution = true;         // the sources' credit in the lower right corner
};

class MapRenderer {
public:
    struct Data {
        std::shared_ptr<const detail::Basemap> basemap;
        std::shared_ptr<const detail::SatelliteImage> satellite;
        std::shared_ptr<const detail::PlaceIndex> places;

        // The files found by mapDataFile(), each loaded once per process; parts missing stay
        // null and their layers are left out.
        static Data shared();
    };

    struct Result {
        // Tiles the layer should have for this view that its lookup did not have.
        std::vector<TileKey> missingTiles;
    };

    explicit MapRenderer(Data data = Data::shared());

    Result render(QPainter& painter, const MapCamera& camera,
                  const MapRenderOptions& options) const;

    // The tiles (zoom chosen for the pixel density) that cover the camera's view.
    static std::vector<TileKey> tilesFor(const MapCamera& camera, double pixelRatio, int maxZoom);

    bool hasBasemap() const { return data_.basemap != nullptr; }
    const Data& data() const { return data_; }

private:
    Data data_;
};

}  // namespace kit::maps
