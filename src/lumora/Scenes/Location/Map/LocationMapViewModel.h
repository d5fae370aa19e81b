// The map source's logic: where the pin must be (the shared selection and device positions),
// the location permission, and the map type remembered in the user defaults. Streams deliver on
// the main scheduler and never fail; the actions are called on the main thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kit/maps/MapType.h"
#include "lumora/Models/Location.h"
#include "lumora/Platform/Location/LocationPermission.h"
#include "lumora/Scenes/Location/LocationViewModel.h"
#include "rx/Observable.h"
#include "rx/Scheduler.h"

class LocationMapUseCases;

namespace kit::services {
class UserDefaults;
}

class LocationMapViewModel {
public:
    // In the order of the map type menu.
    enum class MapType { standard, satellite, hybrid };
    static constexpr MapType kMapTypes[] = {MapType::standard, MapType::satellite, MapType::hybrid};
    static kit::maps::MapType platformType(MapType type);
    // "MAP_STANDARD", "MAP_SATELLITE", "MAP_HYBRID".
    static const char* titleKey(MapType type);
    // "standard", "satellite", "hybrid": the analytics value and the stored case name.
    static std::string analyticsValue(MapType type);

    // The user defaults key of the stored map type.
    static constexpr const char* kMapTypeKey = "mapType";
    // The stored form: compact JSON of one key, the case name, over an empty object, such as
    // {"standard":{}}.
    static std::vector<std::uint8_t> encodedMapType(MapType type);
    // None for bytes that are not exactly that shape.
    static std::optional<MapType> decodedMapType(const std::vector<std::uint8_t>& bytes);

    // `main` delivers every stream (the app's main scheduler when null); tests pass virtual time.
    LocationMapViewModel(std::shared_ptr<const LocationMapUseCases> useCases,
                         const LocationViewModel::EmbedScreenConfiguration& configuration,
                         std::shared_ptr<kit::services::UserDefaults> defaults,
                         rx::SchedulerPtr main = nullptr);

    // Where the pin must be: the present selection and every device position asked for.
    // Equal neighbours suppressed; ends quietly on an error.
    rx::Observable<Location> pinDroppedCoordinates;
    // Equal neighbours suppressed, shared; an error reads as denied.
    rx::Observable<LocationPermission> locationPermission;
    // The stored type (else standard), then each change; every value delivered is stored.
    rx::Observable<MapType> mapType;

    // One device position becomes the selection; a newer request replaces a waiting one.
    // Served once the permission has been authorized.
    std::function<void()> askCurrentLocation;
    // Makes the location the shared selection.
    std::function<void(Location)> setPinDroppedCoordinates;
    std::function<void(MapType)> changeMapType;
    // The answer arrives through locationPermission.
    std::function<void()> askLocationPermission;
};
