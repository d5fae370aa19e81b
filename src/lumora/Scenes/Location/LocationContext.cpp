/*
 * Keeps the two repositories passed in and returns them from the accessors its holder bases
 * declare, sharing ownership with each caller.
 */
#include "lumora/Scenes/Location/LocationContext.h"

LocationContext::LocationContext(
    std::shared_ptr<AssetsProcessorRepositoryType> assetsProcessor,
    std::shared_ptr<LocationUsageRepositoryType> locationUsageRepository)
    : assetsProcessor_(std::move(assetsProcessor)),
      locationUsageRepository_(std::move(locationUsageRepository)) {}

std::shared_ptr<AssetsProcessorRepositoryType> LocationContext::assetsProcessor() const {
    return assetsProcessor_;
}

std::shared_ptr<LocationUsageRepositoryType> LocationContext::locationUsageRepository() const {
    return locationUsageRepository_;
}
