// The location screen's scene context: the assets processor and the location history, offered
// only as the two use cases the confirm step needs. Same threading as those use cases.
#pragma once

#include <memory>

#include "lumora/Platform/AssetsProcessor/AssetsProcessorUseCases.h"
#include "lumora/Platform/LocationUsage/LocationUsageUseCases.h"

// Everything the location screen asks of the outside world.
class LocationUseCases : public virtual SetLocationForAssetsUseCase,
                         public virtual SetRecentUsedLocationUseCase {};

class LocationContext final : public LocationUseCases,
                              public SetLocationForAssetsFromHolder,
                              public SetRecentUsedLocationFromHolder {
public:
    LocationContext(std::shared_ptr<AssetsProcessorRepositoryType> assetsProcessor,
                    std::shared_ptr<LocationUsageRepositoryType> locationUsageRepository);

    std::shared_ptr<AssetsProcessorRepositoryType> assetsProcessor() const override;
    std::shared_ptr<LocationUsageRepositoryType> locationUsageRepository() const override;

private:
    std::shared_ptr<AssetsProcessorRepositoryType> assetsProcessor_;
    std::shared_ptr<LocationUsageRepositoryType> locationUsageRepository_;
};
