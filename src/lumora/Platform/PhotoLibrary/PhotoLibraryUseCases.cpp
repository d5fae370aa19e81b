/*
 * Implements each holder-based use case by forwarding to the repository its holder returns, adding
 * only small stream steps: dropping repeated values and replaying the latest, retrying image
 * requests, running many image requests together, and pairing an album with its newest asset. Each
 * call asks the holder for its repository again, so nothing is cached here. Authorization,
 * indexing, assets and collections come from the photo library repository; the selected album is
 * read and written through the fetched collection repository.
 */
#include "lumora/Platform/PhotoLibrary/PhotoLibraryUseCases.h"

#include "lumora/Platform/PhotoLibrary/detail/WhenAll.h"

using kit::photos::Asset;
using kit::photos::AssetCollection;

rx::Observable<PhotoLibraryPermission>
ObservePhotoLibraryAuthorizationFromHolder::photoLibraryAuthorization() const {
    // Repeated equal permissions are dropped; subscribers of the returned observable share one
    // upstream subscription, and a late subscriber gets the latest value at once. Each call builds
    // its own chain.
    return photoLibraryRepository()->authorization().distinctUntilChanged().shareReplay(1);
}

rx::Observable<kit::photos::IndexingProgress> ObserveIndexingProgressFromHolder::indexingProgress()
    const {
    return photoLibraryRepository()->indexing();
}

rx::Single<AssetImagePtr> GetImageForAssetFromHolder::image(
    const Asset& asset, kit::photos::PixelSize targetSize) const {
    // A failure, such as cannotGetImageData, makes retry subscribe to the repository's request
    // again, up to the count given; after that the last error is passed on.
    return photoLibraryRepository()->image(asset, targetSize).retry(2);
}

rx::Single<std::vector<AssetImagePtr>> GetImageForAssetFromHolder::images(
    const std::vector<Asset>& assets, kit::photos::PixelSize targetSize) const {
    // Each request goes through image(), so each asset gets its own retry.
    std::vector<rx::Single<AssetImagePtr>> requests;
    requests.reserve(assets.size());
    for (const auto& asset : assets) requests.push_back(image(asset, targetSize));
    // Nothing starts until the result is subscribed; for assets [a, b, c] the images come back as
    // [a, b, c] even if c answers first, and an empty list succeeds at once with no images.
    return photo_library_detail::whenAll(std::move(requests));
}

rx::Observable<FetchResultCollection> ObserveCollectionAssetsFromHolder::collectionAssets(
    const AssetCollection& collection) const {
    return photoLibraryRepository()->assets(collection);
}

rx::Observable<AssetCollection> ObserveSelectedCollectionFromHolder::selectedCollection() const {
    // The same dedup and replay as for authorization, over the fetched collection repository's
    // selection.
    return fetchedCollectionRepository()->selectedCollection().distinctUntilChanged().shareReplay(
        1);
}

rx::Single<std::vector<AssetCollection>> GetAllCollectionsFromHolder::allCollections() const {
    // Smart albums come first, then user albums, since the repository keeps the order of the
    // types.
    return photoLibraryRepository()->collections(
        {kit::photos::CollectionType::smartAlbum, kit::photos::CollectionType::album},
        kit::photos::CollectionSubtype::any);
}

rx::Single<CollectionWithLastAsset> GetLastAssetInCollectionFromHolder::lastAsset(
    const AssetCollection& collection) const {
    // An empty album gives {collection, empty}; a repository failure passes through unchanged.
    return photoLibraryRepository()
        ->lastAsset(collection)
        .map([collection](const std::optional<Asset>& asset) {
            return CollectionWithLastAsset{collection, asset};
        });
}

void SetSelectedCollectionFromHolder::setSelectedCollection(
    const AssetCollection& collection) const {
    fetchedCollectionRepository()->setSelectedCollection(collection);
}
