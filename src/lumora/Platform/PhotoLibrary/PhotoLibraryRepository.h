// The app's access to the photo library: authorization, albums, assets, images of assets and the
// lookup of shared photos. Results arrive on the background scheduler, never the main thread;
// every method may be called from any thread.
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "kit/photos/PhotoLibrary.h"
#include "lumora/Library/FetchResultCollection.h"
#include "lumora/Models/SharedImageInfo.h"
#include "lumora/Platform/PhotoLibrary/AssetImageSource.h"
#include "lumora/Platform/PhotoLibrary/PhotoLibraryPermission.h"
#include "rx/Observable.h"
#include "rx/Scheduler.h"
#include "rx/Single.h"

class PhotoLibraryRepositoryType {
public:
    virtual ~PhotoLibraryRepositoryType() = default;

    // Replays its latest value to each new subscriber; follows every later change of the grant,
    // wherever it was made.
    virtual rx::Observable<PhotoLibraryPermission> authorization() const = 0;
    // How far indexing of the granted folders has come: the current state, then each change.
    virtual rx::Observable<kit::photos::IndexingProgress> indexing() const = 0;
    // Fails with LumoraError::cannotGetImageData when no image comes back.
    virtual rx::Single<AssetImagePtr> image(const kit::photos::Asset& asset,
                                            kit::photos::PixelSize targetSize) const = 0;
    // The newest asset of the album, none when it is empty.
    virtual rx::Single<std::optional<kit::photos::Asset>> lastAsset(
        const kit::photos::AssetCollection& collection) const = 0;
    // Newest first; again after every library change that touches the result.
    virtual rx::Observable<FetchResultCollection> assets(
        const kit::photos::AssetCollection& collection) const = 0;
    // The library assets that are the shared photos described.
    virtual rx::Single<std::vector<kit::photos::Asset>> assets(
        const std::vector<SharedImageInfo>& infos) const = 0;
    // In the order of `types`; each type's albums in library order.
    virtual rx::Single<std::vector<kit::photos::AssetCollection>> collections(
        const std::vector<kit::photos::CollectionType>& types,
        kit::photos::CollectionSubtype subtype) const = 0;
};

class PhotoLibraryRepositoryHolderType {
public:
    virtual ~PhotoLibraryRepositoryHolderType() = default;
    virtual std::shared_ptr<PhotoLibraryRepositoryType> photoLibraryRepository() const = 0;
};

class PhotoLibraryRepository : public PhotoLibraryRepositoryType {
public:
    // `background` receives every result; the shared pool unless a test passes its own.
    PhotoLibraryRepository(std::shared_ptr<kit::photos::PhotoLibrary> library,
                           std::shared_ptr<AssetImageSource> images,
                           rx::SchedulerPtr background = defaultBackgroundScheduler());

    static rx::SchedulerPtr defaultBackgroundScheduler();

    rx::Observable<PhotoLibraryPermission> authorization() const override;
    rx::Observable<kit::photos::IndexingProgress> indexing() const override;
    rx::Single<AssetImagePtr> image(const kit::photos::Asset& asset,
                                    kit::photos::PixelSize targetSize) const override;
    rx::Single<std::optional<kit::photos::Asset>> lastAsset(
        const kit::photos::AssetCollection& collection) const override;
    rx::Observable<FetchResultCollection> assets(
        const kit::photos::AssetCollection& collection) const override;
    rx::Single<std::vector<kit::photos::Asset>> assets(
        const std::vector<SharedImageInfo>& infos) const override;
    rx::Single<std::vector<kit::photos::AssetCollection>> collections(
        const std::vector<kit::photos::CollectionType>& types,
        kit::photos::CollectionSubtype subtype) const override;

private:
    std::shared_ptr<kit::photos::PhotoLibrary> library_;
    std::shared_ptr<AssetImageSource> images_;
    rx::SchedulerPtr background_;
    rx::Observable<PhotoLibraryPermission> authorization_;
};
