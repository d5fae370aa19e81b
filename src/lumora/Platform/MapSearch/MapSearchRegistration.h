// Registers the map search repository and the reverse geocoder factory in the app's container,
// container-wide. Call on the main thread while the container is being built.
#pragma once

namespace di {
class Container;
}

// Keeps a MapSearchCompleter that is already registered; otherwise registers one over the
// offline gazetteer delivering on the main scheduler. Then MapSearchRepository as
// MapSearchRepositoryType.
void registerMapSearchRepository(di::Container& container);

// Registers a kit::maps::GeocoderFactory unless one is: offline geocoding from the gazetteer,
// plus the online service named by the kit::maps::kOnlineGeocoderUrlKey setting of a registered
// kit::services::UserDefaults when that is set. Call before the geocoder repository registers.
void registerGeocoderFactory(di::Container& container);
