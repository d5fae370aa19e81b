// The coordinate pair every place of the app is carried as, and its display text.
// Plain value; safe to copy between threads.
#pragma once

#include <string>

#include "kit/maps/Coordinate.h"

// Degrees, compared exactly (no tolerance); no range check is made. Deliberately not hashable.
struct Location {
    double latitude = 0.0;
    double longitude = 0.0;

    friend bool operator==(const Location&, const Location&) = default;

    // "lat. 48.8584 lon. 2.2945": each value rounded to four decimals, halves away from zero,
    // then printed with "%.4f". A value that rounds to negative zero prints as "-0.0000".
    std::string coordinateText() const;

    kit::maps::Coordinate toCoordinate() const { return {latitude, longitude}; }
    static Location fromCoordinate(const kit::maps::Coordinate& coordinate) {
        return {coordinate.latitude, coordinate.longitude};
    }
};
