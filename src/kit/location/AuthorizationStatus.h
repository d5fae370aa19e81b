// Whether the app may use the device's position, numbered as the platform reports it.
// Plain value.
#pragma once

#include <cstdint>

namespace kit::location {

// Values outside the five named ones may arrive from a stored setting; callers treat them as
// a refusal.
enum class AuthorizationStatus : std::int32_t {
    notDetermined = 0,
    restricted = 1,  // the system refuses every app, whatever the user answered
    denied = 2,
    authorizedAlways = 3,
    authorizedWhenInUse = 4,
};

}  // namespace kit::location
