// The photo library's use cases, each one operation, implemented once on the holders so every
// scene context holding the repositories offers the same behaviour. Results arrive on the
// background scheduler; screens move them to the main thread.
#pragma once

#include <optional>
#include <utility>
#include <vector>

#include "lumora/Platform/PhotoLibrary/FetchedCollectionRepository.h"
#include "lumora/Platform/PhotoLibrary/PhotoLibraryRepository.h"

// Each interface declares one operation; the FromHolder classes below implement them on top of a
// repository holder.
class ObservePhotoLibraryAuthorizationUseCase {
public:
    virtual ~ObservePhotoLibraryAuthorizationUseCase() = default;
    // The holder implementation skips repeated equal permissions and replays the latest to each
    // new subscriber of the returned stream.
    virtual rx::Observable<PhotoLibraryPermission> photoLibraryAuthorization() const = 0;
};

class ObserveIndexingProgressUseCase {
public:
    virtual ~ObserveIndexingProgressUseCase() = default;
    // The holder implementation passes the repository's stream on unchanged: the current indexing
    // state first, then each change.
    virtual rx::Observable<kit::photos::IndexingProgress> indexingProgress() const = 0;
};

class GetImageForAssetUseCase {
public:
    virtual ~GetImageForAssetUseCase() = default;
    // Fails when no image comes back; the holder implementation retries the request before passing
    // the error on.
    virtual rx::Single<AssetImagePtr> image(const kit::photos::Asset& asset,
                                            kit::photos::PixelSize targetSize) const = 0;
    // In the order of `assets`; fails on the first image that fails.
    virtual rx::Single<std::vector<AssetImagePtr>> images(
        const std::vector<kit::photos::Asset>& assets, kit::photos::PixelSize targetSize) const = 0;
};

class ObserveCollectionAssetsUseCase {
public:
    virtual ~ObserveCollectionAssetsUseCase() = default;
    // Emits again after each library change that touches the album's assets, newest first.
    virtual rx::Observable<FetchResultCollection> collectionAssets(
        const kit::photos::AssetCollection& collection) const = 0;
};

class ObserveSelectedCollectionUseCase {
public:
    virtual ~ObserveSelectedCollectionUseCase() = default;
    // The holder implementation drops repeated equal selections and replays the latest to new
    // subscribers.
    virtual rx::Observable<kit::photos::AssetCollection> selectedCollection() const = 0;
};

class GetAllCollectionsUseCase {
public:
    virtual ~GetAllCollectionsUseCase() = default;
    // Smart albums come before user albums, each group in library order.
    virtual rx::Single<std::vector<kit::photos::AssetCollection>> allCollections() const = 0;
};

using CollectionWithLastAsset =
    std::pair<kit::photos::AssetCollection, std::optional<kit::photos::Asset>>;

class GetLastAssetInCollectionUseCase {
public:
    virtual ~GetLastAssetInCollectionUseCase() = default;
    // The pair's first element is the album passed in, so results of several requests can be
    // matched to their albums; the second is empty when the album has no assets.
    virtual rx::Single<CollectionWithLastAsset> lastAsset(
        const kit::photos::AssetCollection& collection) const = 0;
};

class SetSelectedCollectionUseCase {
public:
    virtual ~SetSelectedCollectionUseCase() = default;
    // Returns nothing and reports no failure to the caller.
    virtual void setSelectedCollection(const kit::photos::AssetCollection& collection) const = 0;
};

// Default implementations for contexts that hold the photo library repository.

class ObservePhotoLibraryAuthorizationFromHolder
    : public virtual PhotoLibraryRepositoryHolderType,
      public virtual ObservePhotoLibraryAuthorizationUseCase {
public:
    rx::Observable<PhotoLibraryPermission> photoLibraryAuthorization() const override;
};

// Holder and use case are inherited virtually: a context deriving from several FromHolder classes
// gets a single holder base, so it implements photoLibraryRepository() once for all of them.
class ObserveIndexingProgressFromHolder : public virtual PhotoLibraryRepositoryHolderType,
                                          public virtual ObserveIndexingProgressUseCase {
public:
    rx::Observable<kit::photos::IndexingProgress> indexingProgress() const override;
};

class GetImageForAssetFromHolder : public virtual PhotoLibraryRepositoryHolderType,
                                   public virtual GetImageForAssetUseCase {
public:
    // One retry: the platform sometimes answers a first request without an image.
    rx::Single<AssetImagePtr> image(const kit::photos::Asset& asset,
                                    kit::photos::PixelSize targetSize) const override;
    // Starts one image request per asset, each with its own retry; an empty list succeeds at once
    // with no images.
    rx::Single<std::vector<AssetImagePtr>> images(const std::vector<kit::photos::Asset>& assets,
                                                  kit::photos::PixelSize targetSize) const override;
};

class ObserveCollectionAssetsFromHolder : public virtual PhotoLibraryRepositoryHolderType,
                                          public virtual ObserveCollectionAssetsUseCase {
public:
    rx::Observable<FetchResultCollection> collectionAssets(
        const kit::photos::AssetCollection& collection) const override;
};

// Built on the fetched collection holder, not the photo library one; a context using mixins of
// both kinds must provide both holders.
class ObserveSelectedCollectionFromHolder : public virtual FetchedCollectionHolderType,
                                            public virtual ObserveSelectedCollectionUseCase {
public:
    rx::Observable<kit::photos::AssetCollection> selectedCollection() const override;
};

// Asks for smart albums and user albums of any subtype in one request.
class GetAllCollectionsFromHolder : public virtual PhotoLibraryRepositoryHolderType,
                                    public virtual GetAllCollectionsUseCase {
public:
    rx::Single<std::vector<kit::photos::AssetCollection>> allCollections() const override;
};

class GetLastAssetInCollectionFromHolder : public virtual PhotoLibraryRepositoryHolderType,
                                           public virtual GetLastAssetInCollectionUseCase {
public:
    // Maps the repository's optional newest asset into a pair with the album; a repository failure
    // passes through unchanged.
    rx::Single<CollectionWithLastAsset> lastAsset(
        const kit::photos::AssetCollection& collection) const override;
};

// Like ObserveSelectedCollectionFromHolder, it reaches its repository through the fetched
// collection holder.
class SetSelectedCollectionFromHolder : public virtual FetchedCollectionHolderType,
                                        public virtual SetSelectedCollectionUseCase {
public:
    void setSelectedCollection(const kit::photos::AssetCollection& collection) const override;
};
