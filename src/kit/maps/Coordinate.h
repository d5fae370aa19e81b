// A geographic coordinate in degrees as the maps kit hands it out.
// Plain value; safe to copy between threads.
#pragma once

namespace kit::maps {

struct Coordinate {
    double latitude = 0.0;   // north positive
    double longitude = 0.0;  // east positive

    friend bool operator==(const Coordinate&, const Coordinate&) = default;
};

}  // namespace kit::maps
