// Finds the library assets behind photos handed over from outside the app (file name and date).
// Results arrive on the photo library repository's background scheduler.
#pragma once

#include <optional>
#include <vector>

#include "kit/photos/PhotoLibrary.h"
#include "lumora/Models/SharedImageInfo.h"
#include "lumora/Platform/PhotoLibrary/PhotoLibraryRepository.h"
#include "rx/Single.h"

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

// Takes the first answer of the repository's authorization (waiting while the library has not
// been asked, as the stream asks it): unless it is full access, fails with
// LumoraError::photoLibraryNoAuthorization before anything is fetched (limited access is not
// enough: the shared photo may lie outside the chosen folders). Then, once the library is not
// indexing, the repository's lookup.
class GetAssetsForSharedImageInfoFromHolder : public virtual PhotoLibraryRepositoryHolderType,
                                              public virtual GetAssetsForSharedImageInfoUseCase {
public:
    rx::Single<std::vector<kit::photos::Asset>> getAssets(
        std::vector<SharedImageInfo> infos) const override;
};
