// Turns a coordinate into the placemarks near it. One request per geocoder object; the reply
// may arrive on any thread, so callers move it to their own before touching state.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "kit/maps/Coordinate.h"
#include "kit/maps/MapError.h"
#include "kit/maps/Placemark.h"

namespace kit::maps {

class Geocoder {
public:
    // Either placemarks (possibly none: nothing known near the point) or an error.
    using Reply = std::function<void(std::vector<Placemark>, std::optional<MapError>)>;

    virtual ~Geocoder() = default;
    virtual void reverseGeocode(Coordinate coordinate, Reply reply) = 0;
    virtual void cancel() {}
};

// Makes a fresh geocoder for each request.
using GeocoderFactory = std::function<std::unique_ptr<Geocoder>()>;

}  // namespace kit::maps
