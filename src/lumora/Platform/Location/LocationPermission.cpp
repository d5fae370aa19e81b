/*
 * Maps the platform authorization status onto the app's three-valued permission, and names each
 * value for log output.
 */
#include "lumora/Platform/Location/LocationPermission.h"

#include <ostream>

using kit::location::AuthorizationStatus;

LocationPermission locationPermission(AuthorizationStatus status) {
    switch (status) {
        case AuthorizationStatus::notDetermined:
            return LocationPermission::notAsk;
        case AuthorizationStatus::authorizedAlways:
        case AuthorizationStatus::authorizedWhenInUse:
            return LocationPermission::authorized;
        case AuthorizationStatus::restricted:
        case AuthorizationStatus::denied:
            // Breaking out instead of returning sends restricted, denied and any value outside the
            // listed cases to the same denied result below.
            break;
    }
    return LocationPermission::denied;
}

std::ostream& operator<<(std::ostream& stream, LocationPermission permission) {
    switch (permission) {
        case LocationPermission::notAsk:
            return stream << "notAsk";
        case LocationPermission::denied:
            return stream << "denied";
        case LocationPermission::authorized:
            return stream << "authorized";
    }
    // Reached only for a value outside the three enumerators, such as one produced by a cast.
    return stream << "unknown";
}
