/*
 * Maps the three map types to platform types, title keys, analytics names and a stored JSON form,
 * and builds the view model's streams and actions in its constructor. The map type passes through
 * a behaviour relay, and each distinct value is written to the user defaults as it is delivered.
 * The permission stream is shared and replays its last value. Pin places merge the non-empty
 * shared selection with device positions that are requested while the permission is authorized.
 */
#include "lumora/Scenes/Location/Map/LocationMapViewModel.h"

#include <nlohmann/json.hpp>

#include "kit/services/UserDefaults.h"
#include "lumora/Scenes/Location/Map/LocationMapContext.h"
#include "rx/BehaviorRelay.h"
#include "rx/MainScheduler.h"
#include "rx/Merge.h"
#include "rx/PublishRelay.h"

using MapType = LocationMapViewModel::MapType;

kit::maps::MapType LocationMapViewModel::platformType(MapType type) {
    switch (type) {
        case MapType::standard:
            return kit::maps::MapType::standard;
        case MapType::satellite:
            return kit::maps::MapType::satellite;
        case MapType::hybrid:
            return kit::maps::MapType::hybrid;
    }
    // Reached only for a value outside the three cases; it falls back to standard, as the two
    // functions below do.
    return kit::maps::MapType::standard;
}

const char* LocationMapViewModel::titleKey(MapType type) {
    switch (type) {
        case MapType::standard:
            return "MAP_STANDARD";
        case MapType::satellite:
            return "MAP_SATELLITE";
        case MapType::hybrid:
            return "MAP_HYBRID";
    }
    return "MAP_STANDARD";
}

std::string LocationMapViewModel::analyticsValue(MapType type) {
    switch (type) {
        case MapType::standard:
            return "standard";
        case MapType::satellite:
            return "satellite";
        case MapType::hybrid:
            return "hybrid";
    }
    return "standard";
}

std::vector<std::uint8_t> LocationMapViewModel::encodedMapType(MapType type) {
    // Example: satellite becomes the bytes of {"satellite":{}}.
    const nlohmann::json object = {{analyticsValue(type), nlohmann::json::object()}};
    const std::string text = object.dump();
    return {text.begin(), text.end()};
}

std::optional<MapType> LocationMapViewModel::decodedMapType(
    const std::vector<std::uint8_t>& bytes) {
    // Parses with no callback and with exceptions off. Malformed bytes yield a discarded value,
    // which is not an object, so the next check returns none.
    const auto object = nlohmann::json::parse(bytes.begin(), bytes.end(), nullptr, false);
    // Exactly one key is allowed; {"standard":{},"x":{}} is refused.
    if (!object.is_object() || object.size() != 1) return std::nullopt;
    const auto entry = object.begin();
    if (!entry.value().is_object()) return std::nullopt;
    const std::string& name = entry.key();
    // The key is compared with each case's analytics value, so any other name gives none.
    for (MapType type : kMapTypes) {
        if (analyticsValue(type) == name) return type;
    }
    return std::nullopt;
}

LocationMapViewModel::LocationMapViewModel(
    std::shared_ptr<const LocationMapUseCases> useCases,
    const LocationViewModel::EmbedScreenConfiguration& configuration,
    std::shared_ptr<kit::services::UserDefaults> defaults, rx::SchedulerPtr main) {
    if (!main) main = rx::mainScheduler();
    const auto selection = configuration.selectedLocation;
    const auto setSelected = configuration.setSelectedLocation;

    std::optional<MapType> stored;
    if (defaults) {
        // A missing or unreadable stored value leaves stored empty, and the relay then starts at
        // standard.
        if (auto bytes = defaults->data(kMapTypeKey)) stored = decodedMapType(*bytes);
    }
    const rx::BehaviorRelay<MapType> mapTypeRelay(stored.value_or(MapType::standard));
    // Stored on delivery, so an unreadable value is replaced as soon as the screen looks.
    mapType = mapTypeRelay.asObservable()
                  .distinctUntilChanged()
                  .doOnNext([defaults](MapType type) {
                      if (defaults) defaults->setData(kMapTypeKey, encodedMapType(type));
                  })
                  .observeOn(main);
    // Every change goes through the relay, and so through the distinct filter and the store step
    // above. Choosing the same type twice in a row stores it once.
    changeMapType = [mapTypeRelay](MapType type) { mapTypeRelay.accept(type); };

    // An error becomes denied, after which the stream ends. shareReplay(1) lets the view and the
    // position chain below use one upstream subscription, and a late subscriber gets the last
    // permission.
    const auto permission = useCases->locationPermission()
                                .distinctUntilChanged()
                                .catchAndReturn(LocationPermission::denied)
                                .shareReplay(1);
    locationPermission = permission.observeOn(main);
    // Only starts the request; the outcome is not returned here.
    askLocationPermission = [useCases] { useCases->askLocationPermission(); };

    // Each time the permission turns authorized, an absent selection asks for the position at
    // once; every later request is the user's.
    const rx::PublishRelay<rx::Unit> requests;
    askCurrentLocation = [requests] { requests.accept(rx::Unit{}); };
    // Only a change to authorized emits here. Each such change starts a fresh inner stream, and
    // flatMapLatest drops the previous one, so re-entering authorized checks the selection again.
    const auto positions =
        permission
            .map([](LocationPermission value) { return value == LocationPermission::authorized; })
            .distinctUntilChanged()
            .filter([](const bool& authorized) { return authorized; })
            .flatMapLatest([selection, requests](const bool&) {
                // Looks at the selection's first value only: an empty selection counts as one
                // automatic request, while a present one adds nothing.
                auto initial = selection.take(1)
                                   .filter([](const std::optional<Location>& selected) {
                                       return !selected.has_value();
                                   })
                                   .map([](const std::optional<Location>&) { return rx::Unit{}; });
                // The automatic request and the user's requests share one stream, so the next step
                // treats them alike.
                return rx::merge({initial, requests.asObservable()});
            })
            // The position stream runs only while a request waits for its first position.
            .flatMapLatest([useCases, setSelected](const rx::Unit&) {
                // take(1) ends the device stream after one position. A newer request makes
                // flatMapLatest drop a request that is still waiting.
                return useCases->observeLocation().take(1).doOnNext(
                    [setSelected](const Location& position) {
                        // The position also becomes the shared selection, which may echo it back.
                        // When the echo arrives next to the position, the distinct filter below
                        // drops it.
                        if (setSelected) setSelected(position);
                    });
            })
            .share();

    // An empty selection is skipped, so clearing the selection leaves the pin where it is.
    const auto selected =
        selection.filter([](const std::optional<Location>& value) { return value.has_value(); })
            .map([](const std::optional<Location>& value) { return *value; });
    // An error ends the stream with no value instead of reaching the screen.
    pinDroppedCoordinates =
        rx::merge({selected, positions})
            .distinctUntilChanged()
            .catchError([](rx::Error) { return rx::Observable<Location>::empty(); })
            .observeOn(main);
    // Only writes the selection; the pin moves when the selection stream delivers the new value.
    setPinDroppedCoordinates = [setSelected](Location location) {
        if (setSelected) setSelected(location);
    };
}
