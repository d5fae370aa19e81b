// The album list's scene context: the two photo library repositories, offered only as the
// list's use cases. Thread-safe like the repositories it holds.
#pragma once

#include <memory>

#include "lumora/Platform/PhotoLibrary/PhotoLibraryUseCases.h"
#include "lumora/Scenes/AlbumsList/AlbumsListViewModel.h"

// Stores the two repositories and hands them out through the two getters it overrides. It adds no
// other members.
class AlbumsListContext : public AlbumsListUseCases,
                          public GetAllCollectionsFromHolder,
                          public GetLastAssetInCollectionFromHolder,
                          public SetSelectedCollectionFromHolder,
                          public GetImageForAssetFromHolder {
public:
    // Both pointers are shared with the caller and stored as given, with no null check.
    AlbumsListContext(std::shared_ptr<FetchedCollectionRepositoryType> fetchedCollectionRepository,
                      std::shared_ptr<PhotoLibraryRepositoryType> photoLibraryRepository)
        : fetchedCollectionRepository_(std::move(fetchedCollectionRepository)),
          photoLibraryRepository_(std::move(photoLibraryRepository)) {}

    // The getters return copies of the shared pointers, so callers share ownership.
    std::shared_ptr<FetchedCollectionRepositoryType> fetchedCollectionRepository() const override {
        return fetchedCollectionRepository_;
    }
    std::shared_ptr<PhotoLibraryRepositoryType> photoLibraryRepository() const override {
        return photoLibraryRepository_;
    }

private:
    // Both are set only by the constructor and never reassigned, so the getters always return the
    // same two objects.
    std::shared_ptr<FetchedCollectionRepositoryType> fetchedCollectionRepository_;
    std::shared_ptr<PhotoLibraryRepositoryType> photoLibraryRepository_;
};
