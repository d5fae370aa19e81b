// Failures of the maps kit's search, lookup, geocoding and snapshot services, described by domain
// and code so callers can tell a server failure or a missing place from other errors.
// Plain value; safe to copy between threads.
#pragma once

#include <string>

namespace kit::maps {

inline constexpr const char* kMapErrorDomain = "MKErrorDomain";

// Codes of kMapErrorDomain that callers inspect.
namespace map_error {
inline constexpr int unknown = 1;
inline constexpr int serverFailure = 2;
inline constexpr int loadingThrottled = 3;
inline constexpr int placemarkNotFound = 4;
inline constexpr int directionsNotFound = 5;
}  // namespace map_error

struct MapError {
    std::string domain = kMapErrorDomain;  // or the network kit's URL error domain
    int code = map_error::unknown;
    std::string localizedDescription;

    bool operator==(const MapError&) const = default;
};

}  // namespace kit::maps
