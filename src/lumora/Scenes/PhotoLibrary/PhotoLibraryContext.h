// The photo grid's scene context: the two photo-library repositories, offered only as the
// grid's use cases. Built per screen; its use cases may be called from any thread.
#pragma once

#include <memory>

#include "lumora/Platform/PhotoLibrary/PhotoLibraryUseCases.h"

// What the grid's view model may ask of the library, and nothing more.
class PhotoLibraryUseCases : public virtual GetImageForAssetUseCase,
                             public virtual ObserveCollectionAssetsUseCase,
                             public virtual ObservePhotoLibraryAuthorizationUseCase,
                             public virtual ObserveSelectedCollectionUseCase,
                             public virtual ObserveIndexingProgressUseCase {};

class PhotoLibraryContext : public PhotoLibraryUseCases,
                            public GetImageForAssetFromHolder,
                            public ObserveCollectionAssetsFromHolder,
                            public ObservePhotoLibraryAuthorizationFromHolder,
                            public ObserveSelectedCollectionFromHolder,
                            public ObserveIndexingProgressFromHolder {
public:
    PhotoLibraryContext(std::shared_ptr<FetchedCollectionRepositoryType> fetchedCollection,
                        std::shared_ptr<PhotoLibraryRepositoryType> photoLibrary)
        : fetchedCollection_(std::move(fetchedCollection)),
          photoLibrary_(std::move(photoLibrary)) {}

    std::shared_ptr<FetchedCollectionRepositoryType> fetchedCollectionRepository() const override {
        return fetchedCollection_;
    }
    std::shared_ptr<PhotoLibraryRepositoryType> photoLibraryRepository() const override {
        return photoLibrary_;
    }

private:
    std::shared_ptr<FetchedCollectionRepositoryType> fetchedCollection_;
    std::shared_ptr<PhotoLibraryRepositoryType> photoLibrary_;
};
