/*
 * Registers map search and geocoding services container-wide, each guarded so a registration of
 * the same type made earlier, for example a test double, stays in place.
 */
#include "lumora/Platform/MapSearch/MapSearchRegistration.h"

#include "di/Container.h"
#include "kit/maps/ReverseGeocoder.h"
#include "kit/services/UserDefaults.h"
#include "lumora/Platform/MapSearch/MapSearchRepository.h"

using di::Scope;

void registerMapSearchRepository(di::Container& container) {
    if (!container.isRegistered<MapSearchCompleter>()) {
        container.registerFactory<MapSearchCompleter>(
            Scope::container, [](di::Resolver&) { return std::make_shared<MapSearchCompleter>(); });
    }
    container.autoRegister<MapSearchRepository, MapSearchCompleter>(Scope::container)
        .implements<MapSearchRepositoryType>();
}

void registerGeocoderFactory(di::Container& container) {
    if (container.isRegistered<kit::maps::GeocoderFactory>()) return;
    container.registerFactory<kit::maps::GeocoderFactory>(
        Scope::container, [](di::Resolver& resolver) {
            // The URL stays empty when no UserDefaults is registered or it holds nothing for the
            // key; the factory is then built without an online URL.
            std::optional<std::string> url;
            if (auto defaults = resolver.resolve<kit::services::UserDefaults>())
                url = defaults->string(kit::maps::kOnlineGeocoderUrlKey);
            return std::make_shared<kit::maps::GeocoderFactory>(
                kit::maps::makeGeocoderFactory(url));
        });
}
