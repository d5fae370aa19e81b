// One fix of the device's position. Plain value; safe to copy between threads.
#pragma once

#include <chrono>

#include "kit/maps/Coordinate.h"

namespace kit::location {

// Desired accuracies in metres, as the location manager takes them.
inline constexpr double kAccuracyBest = -1.0;
inline constexpr double kAccuracyNearestTenMeters = 10.0;
inline constexpr double kAccuracyHundredMeters = 100.0;
inline constexpr double kAccuracyKilometer = 1000.0;
inline constexpr double kAccuracyThreeKilometers = 3000.0;

struct Position {
    maps::Coordinate coordinate;
    double horizontalAccuracy = -1.0;  // metres; negative when the source did not say
    std::chrono::system_clock::time_point timestamp;

    friend bool operator==(const Position&, const Position&) = default;
};

}  // namespace kit::location
