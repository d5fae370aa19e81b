// The map source's scene context: the location repository, offered only as the three use cases
// the map needs. Built per screen; same threading as the repository (main thread).
#pragma once

#include <memory>

#include "lumora/Platform/Location/LocationUseCases.h"

// What the map's view model may ask of the device position, and nothing more.
class LocationMapUseCases : public virtual AskLocationPermissionUseCase,
                            public virtual ObserveLocationPermissionUseCase,
                            public virtual ObserveLocationUseCase {};

class LocationMapContext : public LocationMapUseCases,
                           public AskLocationPermissionFromHolder,
                           public ObserveLocationPermissionFromHolder,
                           public ObserveLocationFromHolder {
public:
    explicit LocationMapContext(std::shared_ptr<LocationRepositoryType> location)
        : location_(std::move(location)) {}

    std::shared_ptr<LocationRepositoryType> locationRepository() const override {
        return location_;
    }

private:
    std::shared_ptr<LocationRepositoryType> location_;
};
