// The app's view of location access, mapped from the platform's status. Plain value.
#pragma once

#include <iosfwd>

#include "kit/location/AuthorizationStatus.h"

enum class LocationPermission { notAsk, denied, authorized };

// Unknown statuses read as denied.
LocationPermission locationPermission(kit::location::AuthorizationStatus status);

std::ostream& operator<<(std::ostream& stream, LocationPermission permission);
