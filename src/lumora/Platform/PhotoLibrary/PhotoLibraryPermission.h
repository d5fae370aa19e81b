// The app's view of photo library access, mapped from the platform's status. Plain value.
#pragma once

#include <iosfwd>

#include "kit/photos/Authorization.h"

enum class PhotoLibraryPermission { notAsk, denied, authorized, limited };

PhotoLibraryPermission photoLibraryPermission(kit::photos::AuthorizationStatus status);

// Authorized and limited both let the app read the library.
inline bool isAccessGranted(PhotoLibraryPermission permission) {
    return permission == PhotoLibraryPermission::authorized ||
           permission == PhotoLibraryPermission::limited;
}

std::ostream& operator<<(std::ostream& stream, PhotoLibraryPermission permission);
