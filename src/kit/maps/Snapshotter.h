// Renders a map region to an image off screen with the same sources as the map view. The reply
// may arrive on any thread.
#pragma once

#include <QImage>
#include <functional>
#include <optional>

#include "kit/maps/Coordinate.h"
#include "kit/maps/MapError.h"
#include "kit/maps/MapType.h"

namespace kit::maps {

struct SnapshotOptions {
    Coordinate center;
    double latitudeDelta = 0.0;   // span in degrees
    double longitudeDelta = 0.0;  // span in degrees
    int width = 0;                // points
    int height = 0;               // points
    double scale = 1.0;           // device pixels per point
    MapType mapType = MapType::standard;
    bool showsBuildings = false;
};

class Snapshotter {
public:
    // Either the image (width×scale by height×scale pixels) or an error.
    using Reply = std::function<void(std::optional<QImage>, std::optional<MapError>)>;

    virtual ~Snapshotter() = default;
    virtual void start(const SnapshotOptions& options, Reply reply) = 0;
};

}  // namespace kit::maps
