// Registers the device-position and geocoding repositories in the app's container,
// container-wide. Call on the main thread while the container is being built.
#pragma once

namespace di {
class Container;
}

// The user defaults key naming an NMEA log to replay instead of the system's position service
// ($LUMORA_NMEA_FILE wins over it).
inline constexpr const char* kNmeaFileSetting = "locationNmeaFile";

// Keeps a kit::location::LocationManager that is already registered; otherwise registers one
// remembering its answer in the registered kit::services::UserDefaults, asking through a
// registered kit::location::PermissionPrompt (without one, a configured NMEA log is allowed and
// anything else declined). Then LocationRepository as LocationRepositoryType.
void registerLocationRepository(di::Container& container);

// Keeps a kit::maps::GeocoderFactory that is already registered; otherwise registers the maps
// kit's (offline, or online too when the user defaults name a geocoder URL). Then
// GeocoderRepository as GeocoderRepositoryType.
void registerGeocoderRepository(di::Container& container);
