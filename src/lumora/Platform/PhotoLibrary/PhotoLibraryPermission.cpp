/*
 * Maps the platform's authorization status to the app's four permission values and prints each
 * value by name.
 */
#include "lumora/Platform/PhotoLibrary/PhotoLibraryPermission.h"

#include <ostream>

using kit::photos::AuthorizationStatus;

PhotoLibraryPermission photoLibraryPermission(AuthorizationStatus status) {
    switch (status) {
        case AuthorizationStatus::notDetermined:
            return PhotoLibraryPermission::notAsk;
        case AuthorizationStatus::authorized:
            return PhotoLibraryPermission::authorized;
        case AuthorizationStatus::limited:
            return PhotoLibraryPermission::limited;
        // Restricted and denied both mean the library cannot be read, so both become denied.
        case AuthorizationStatus::restricted:
        case AuthorizationStatus::denied:
            break;
    }
    // Statuses a later platform may add read as denied.
    return PhotoLibraryPermission::denied;
}

std::ostream& operator<<(std::ostream& stream, PhotoLibraryPermission permission) {
    switch (permission) {
        case PhotoLibraryPermission::notAsk:
            return stream << "notAsk";
        case PhotoLibraryPermission::denied:
            return stream << "denied";
        case PhotoLibraryPermission::authorized:
            return stream << "authorized";
        case PhotoLibraryPermission::limited:
            return stream << "limited";
    }
    // Reached only for a value outside the four enumerators, such as one cast from an integer.
    return stream << "unknown";
}
