/*
 * Fills the dependency container with a location manager and a geocoder factory, unless ones are
 * registered already, and then registers the repositories built on them. Each factory runs when
 * the container first resolves its type. Both read optional settings from the user defaults
 * resolved at that moment, and every registration here uses container scope.
 */
#include "lumora/Platform/Location/LocationRegistration.h"

#include <cstdlib>

#include "di/Container.h"
#include "kit/location/QtPositionSource.h"
#include "kit/maps/ReverseGeocoder.h"
#include "kit/services/UserDefaults.h"
#include "lumora/Platform/Location/GeocoderRepository.h"
#include "lumora/Platform/Location/LocationRepository.h"

using di::Scope;

namespace {

std::shared_ptr<kit::location::LocationManager> makeLocationManager(di::Resolver& resolver) {
    kit::location::LocationManager::Options options;
    std::filesystem::path nmeaFile;
    // User defaults are optional: without them the manager gets no defaults and the NMEA path
    // stays empty.
    if (auto defaults = resolver.resolve<kit::services::UserDefaults>()) {
        options.defaults = defaults.value();
        nmeaFile = options.defaults->string(kNmeaFileSetting).value_or(std::string{});
    }
    // The path is captured by value, so every source the manager creates later is built from the
    // same file setting.
    options.makeSource = [nmeaFile] { return kit::location::makeSystemPositionSource(nmeaFile); };
    if (auto prompt = resolver.resolve<kit::location::PermissionPrompt>()) {
        // Copies the registered prompt function out of the pointer the resolver returns.
        options.prompt = *prompt.value();
    } else {
        // Without a screen to ask on, a replayed log is a deliberate choice of the user.
        const char* variable = std::getenv(kit::location::kNmeaFileVariable);
        // Replaying is true when either the setting or the environment variable is non-empty; a
        // variable that is set but empty counts as not set.
        const bool replaying = !nmeaFile.empty() || (variable && *variable);
        options.prompt = kit::location::headlessPermissionPrompt(replaying);
    }
    return std::make_shared<kit::location::LocationManager>(std::move(options));
}

}  // namespace

void registerLocationRepository(di::Container& container) {
    // Registrations made before this call win, so the order in which setup code runs matters.
    if (!container.isRegistered<kit::location::LocationManager>()) {
        container.registerFactory<kit::location::LocationManager>(Scope::container,
                                                                  makeLocationManager);
    }
    container.autoRegister<LocationRepository, kit::location::LocationManager>(Scope::container)
        .implements<LocationRepositoryType>();
}

void registerGeocoderRepository(di::Container& container) {
    if (!container.isRegistered<kit::maps::GeocoderFactory>()) {
        container.registerFactory<kit::maps::GeocoderFactory>(
            Scope::container, [](di::Resolver& resolver) {
                std::optional<std::string> onlineUrl;
                if (auto defaults = resolver.resolve<kit::services::UserDefaults>()) {
                    // Stays empty when there are no defaults or no value under the key, and
                    // makeGeocoderFactory then receives no URL.
                    onlineUrl = defaults->string(kit::maps::kOnlineGeocoderUrlKey);
                }
                return std::make_shared<kit::maps::GeocoderFactory>(
                    kit::maps::makeGeocoderFactory(onlineUrl));
            });
    }
    container
        .autoRegister<GeocoderRepository, kit::maps::GeocoderFactory>(
            Scope::container,
            [](std::shared_ptr<kit::maps::GeocoderFactory> factory) {
                // Copies the factory function out of its shared pointer, so the repository keeps
                // its own copy.
                return std::make_shared<GeocoderRepository>(*factory);
            })
        .implements<GeocoderRepositoryType>();
}
