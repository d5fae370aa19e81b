// The one place where the app changes the user's photo library: new locations, new creation
// dates and copies without location. Stateless; callable from any thread. The streams complete
// or fail on the photo library's thread, so callers move results to the main thread themselves.
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "kit/photos/PhotoLibrary.h"
#include "rx/Completable.h"

namespace di {
class Container;
}

class AssetsProcessorRepositoryType {
public:
    virtual ~AssetsProcessorRepositoryType() = default;

    // Nothing starts before subscription. Lists run their assets concurrently and every asset is
    // attempted, also after one has failed. The stream ends once every asset's change has ended,
    // failing with the first failure reported, so whoever hears of an error sees the library as
    // it stays.
    virtual rx::Completable setLocation(std::vector<kit::photos::Asset> assets, double latitude,
                                        double longitude) const = 0;
    virtual rx::Completable setCreationDate(std::chrono::system_clock::time_point date,
                                            kit::photos::Asset asset) const = 0;
    // A new asset beside each original with no location anywhere in it; originals are untouched.
    virtual rx::Completable copyWithoutLocation(std::vector<kit::photos::Asset> assets) const = 0;
};

class AssetsProcessorRepositoryHolderType {
public:
    virtual ~AssetsProcessorRepositoryHolderType() = default;
    virtual std::shared_ptr<AssetsProcessorRepositoryType> assetsProcessor() const = 0;
};

// Failures: LumoraError::unsupportedAsset for assets that are neither image nor video,
// photoLibraryNoAuthorization and cannotGetImageData, noAssetIdentifier and noAsset for copies,
// and the library's own errors as PlatformError.
class AssetsProcessor : public AssetsProcessorRepositoryType {
public:
    explicit AssetsProcessor(std::shared_ptr<kit::photos::PhotoLibrary> library);

    rx::Completable setLocation(std::vector<kit::photos::Asset> assets, double latitude,
                                double longitude) const override;
    rx::Completable setCreationDate(std::chrono::system_clock::time_point date,
                                    kit::photos::Asset asset) const override;
    rx::Completable copyWithoutLocation(std::vector<kit::photos::Asset> assets) const override;

    // The name an unsupported asset is reported by: its first resource's original file name,
    // else its burst identifier, else "N/A".
    static std::string unsupportedIdentifier(const kit::photos::PhotoLibrary& library,
                                             const kit::photos::Asset& asset);

private:
    rx::Completable setLocationOfOne(const kit::photos::Asset& asset, double latitude,
                                     double longitude) const;
    rx::Completable copyOne(const kit::photos::Asset& asset) const;
    rx::Completable copyAsset(const kit::photos::Asset& asset) const;
    rx::Completable unsupported(const kit::photos::Asset& asset) const;

    std::shared_ptr<kit::photos::PhotoLibrary> library_;
};

// Container-wide AssetsProcessor answering for AssetsProcessorRepositoryType; the library comes
// from the container's kit::photos::PhotoLibrary.
void registerAssetsProcessor(di::Container& container);
