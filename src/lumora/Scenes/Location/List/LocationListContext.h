// The usage list's scene context: the usage store, offered only as the three use cases the list
// needs (observe, re-mark, delete). Built per screen; same threading as the store.
#pragma once

#include <memory>

#include "lumora/Platform/LocationUsage/LocationUsageUseCases.h"

// What the list's view model may ask of the usage store, and nothing more.
class LocationListUseCases : public virtual ObserveRecentUsedLocationUseCase,
                             public virtual UpdateRecentUsedLocationUseCase,
                             public virtual DeleteRecentUsedLocationUseCase {};

class LocationListContext : public LocationListUseCases,
                            public ObserveRecentUsedLocationFromHolder,
                            public UpdateRecentUsedLocationFromHolder,
                            public DeleteRecentUsedLocationFromHolder {
public:
    explicit LocationListContext(std::shared_ptr<LocationUsageRepositoryType> repository)
        : repository_(std::move(repository)) {}

    std::shared_ptr<LocationUsageRepositoryType> locationUsageRepository() const override {
        return repository_;
    }

private:
    std::shared_ptr<LocationUsageRepositoryType> repository_;
};
