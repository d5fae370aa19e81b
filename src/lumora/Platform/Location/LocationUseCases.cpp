/*
 * Implements each use case by forwarding to the repository its holder returns. None of them keeps
 * state, and the holder accessor is called again on every use.
 */
#include "lumora/Platform/Location/LocationUseCases.h"

rx::Observable<LocationPermission> ObserveLocationPermissionFromHolder::locationPermission() const {
    return locationRepository()->locationPermission();
}

void AskLocationPermissionFromHolder::askLocationPermission() const {
    locationRepository()->askLocationPermission();
}

rx::Observable<Location> ObserveLocationFromHolder::observeLocation() const {
    return locationRepository()->observeLocation();
}

rx::Single<std::optional<Address>> GetAddressByLocationFromHolder::address(
    const Location& location) const {
    // The repository is fetched now, but the lookup starts only when the single is subscribed.
    return reverseGeocodeSingle(geocoderRepository(), location.latitude, location.longitude);
}
