// One reverse-geocoding or search result of the maps kit: whatever parts of a postal address
// the data source knew. Plain value; safe to copy between threads.
#pragma once

#include <optional>
#include <string>

#include "kit/maps/Coordinate.h"

namespace kit::maps {

struct Placemark {
    std::optional<std::string> name;
    std::optional<std::string> locality;
    std::optional<std::string> country;
    std::optional<std::string> thoroughfare;     // street name
    std::optional<std::string> subThoroughfare;  // house number
    std::optional<std::string> postalCode;
    std::optional<std::string> administrativeArea;
    std::optional<std::string> isoCountryCode;
    std::optional<Coordinate> coordinate;

    friend bool operator==(const Placemark&, const Placemark&) = default;
};

}  // namespace kit::maps
