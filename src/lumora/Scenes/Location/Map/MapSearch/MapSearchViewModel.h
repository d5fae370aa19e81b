// What the map search screen is opened with: the search use cases and where a chosen place goes.
// Plain value; main thread.
#pragma once

#include <functional>
#include <memory>

#include "lumora/Models/Location.h"
#include "lumora/Scenes/Location/Map/MapSearch/MapSearchEnvironment.h"

class MapSearchViewModel {
public:
    struct Configuration {
        // Makes the chosen place the selection; called on the main thread.
        std::function<void(Location)> setLocationHandler;
    };

    MapSearchViewModel(std::shared_ptr<const MapSearchUseCases> useCases,
                       const Configuration& configuration)
        : useCases(std::move(useCases)), setLocationHandler(configuration.setLocationHandler) {}

    std::shared_ptr<const MapSearchUseCases> useCases;
    std::function<void(Location)> setLocationHandler;
};
