// Finds the library assets behind photos handed over from outside the app (file name and date).
// The lookup runs on the scheduler it is given (a background pool in the app) and answers there.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kit/photos/PhotoLibrary.h"
#include "lumora/Models/SharedImageInfo.h"
#include "rx/Scheduler.h"
#include "rx/Single.h"

// What the lookup needs of the photo library; kept this small so the lookup does not depend on
// how the app's library repository is put together.
class SharedImageLookupSource {
public:
    virtual ~SharedImageLookupSource() = default;
    // The library's current authorization; only full access (authorized) lets the lookup run.
    virtual rx::Single<kit::photos::AuthorizationStatus> authorization() const = 0;
    // Half-open range, in the library's order.
    virtual std::vector<kit::photos::Asset> fetchAssets(
        const kit::photos::CreationDateRange& range) const = 0;
    // The original file name of the asset's first resource; none without resources.
    virtual std::optional<std::string> firstResourceFilename(
        const kit::photos::Asset& asset) const = 0;
};

// Reads authorization at the read-write level, so that limited access is told apart.
std::shared_ptr<SharedImageLookupSource> makeSharedImageLookupSource(
    std::shared_ptr<kit::photos::PhotoLibrary> library);

class SharedImageLookupSourceHolderType {
public:
    virtual ~SharedImageLookupSourceHolderType() = default;
    virtual std::shared_ptr<SharedImageLookupSource> sharedImageLookupSource() const = 0;
};

class GetAssetsForSharedImageInfoUseCase {
public:
    virtual ~GetAssetsForSharedImageInfoUseCase() = default;
    virtual rx::Single<std::vector<kit::photos::Asset>> getAssets(
        std::vector<SharedImageInfo> infos) const = 0;
};

// From the start of the earliest descriptor's local day to the start of the day after the
// latest one (exclusive), in the device's time zone; none for an empty list or a date the
// calendar cannot place.
std::optional<kit::photos::CreationDateRange> sharedImageDayWindow(
    const std::vector<SharedImageInfo>& infos);

// Fails with LumoraError::photoLibraryNoAuthorization, before fetching anything, unless the
// library is fully authorized. Within the window an asset matches on its first resource's file
// name without extension, compared case-insensitively with the descriptors' whole names;
// matches come in the library's order.
rx::Single<std::vector<kit::photos::Asset>> lookupSharedImages(
    std::shared_ptr<const SharedImageLookupSource> source, std::vector<SharedImageInfo> infos,
    rx::SchedulerPtr scheduler);

class GetAssetsForSharedImageInfoFromHolder : public virtual SharedImageLookupSourceHolderType,
                                              public virtual GetAssetsForSharedImageInfoUseCase {
public:
    rx::Single<std::vector<kit::photos::Asset>> getAssets(
        std::vector<SharedImageInfo> infos) const override;
};
