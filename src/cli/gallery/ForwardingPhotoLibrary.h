// The app's photo library repository, passed through: a gallery screen overrides the one answer
// it stages (a photo that never comes, indexing under way) and keeps the rest real. Any thread.
#pragma once

#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "lumora/Platform/PhotoLibrary/PhotoLibraryRepository.h"

namespace gallery {

// Every override calls the same method on the wrapped repository with the same arguments. A
// subclass therefore overrides only the answer it stages, as IndexingUnderWay does with
// indexing().
class ForwardingPhotoLibrary : public PhotoLibraryRepositoryType {
public:
    // The repository passed in must not be null, because every method dereferences it without
    // checking.
    explicit ForwardingPhotoLibrary(std::shared_ptr<PhotoLibraryRepositoryType> library)
        : library_(std::move(library)) {}

    rx::Observable<PhotoLibraryPermission> authorization() const override {
        return library_->authorization();
    }
    rx::Observable<kit::photos::IndexingProgress> indexing() const override {
        return library_->indexing();
    }
    rx::Single<AssetImagePtr> image(const kit::photos::Asset& asset,
                                    kit::photos::PixelSize targetSize) const override {
        return library_->image(asset, targetSize);
    }
    rx::Single<std::optional<kit::photos::Asset>> lastAsset(
        const kit::photos::AssetCollection& collection) const override {
        return library_->lastAsset(collection);
    }
    rx::Observable<FetchResultCollection> assets(
        const kit::photos::AssetCollection& collection) const override {
        return library_->assets(collection);
    }
    // This overload looks up assets from shared-file descriptors, while the one above lists a
    // collection; both are passed through unchanged.
    rx::Single<std::vector<kit::photos::Asset>> assets(
        const std::vector<SharedImageInfo>& infos) const override {
        return library_->assets(infos);
    }
    rx::Single<std::vector<kit::photos::AssetCollection>> collections(
        const std::vector<kit::photos::CollectionType>& types,
        kit::photos::CollectionSubtype subtype) const override {
        return library_->collections(types, subtype);
    }

private:
    // Shared ownership keeps the real repository alive for as long as the wrapper, even after the
    // wrapper is registered in its place.
    std::shared_ptr<PhotoLibraryRepositoryType> library_;
};

}  // namespace gallery
