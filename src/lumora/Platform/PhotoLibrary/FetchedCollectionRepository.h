// Which album the photo screens show: the user library album by default, or the one the user
// chose. Results arrive on the background scheduler; methods may be called from any thread.
#pragma once

#include <memory>
#include <optional>

#include "kit/photos/AssetCollection.h"
#include "lumora/Platform/PhotoLibrary/PhotoLibraryRepository.h"
#include "rx/BehaviorSubject.h"
#include "rx/Observable.h"

class FetchedCollectionRepositoryType {
public:
    virtual ~FetchedCollectionRepositoryType() = default;
    // Replays the latest album.
    virtual rx::Observable<kit::photos::AssetCollection> selectedCollection() const = 0;
    virtual void setSelectedCollection(kit::photos::AssetCollection collection) = 0;
};

class FetchedCollectionHolderType {
public:
    virtual ~FetchedCollectionHolderType() = default;
    virtual std::shared_ptr<FetchedCollectionRepositoryType> fetchedCollectionRepository()
        const = 0;
};

class FetchedCollectionRepository : public FetchedCollectionRepositoryType {
public:
    explicit FetchedCollectionRepository(
        std::shared_ptr<PhotoLibraryRepositoryType> photoLibrary,
        rx::SchedulerPtr background = PhotoLibraryRepository::defaultBackgroundScheduler());

    // Each time it gains a first subscriber it selects the user library album again (once
    // access is granted), then follows every choice. Without access, or without a user library
    // album, it never emits.
    rx::Observable<kit::photos::AssetCollection> selectedCollection() const override;
    void setSelectedCollection(kit::photos::AssetCollection collection) override;

private:
    rx::BehaviorSubject<std::optional<kit::photos::AssetCollection>> selection_;
    rx::Observable<kit::photos::AssetCollection> selectedCollection_;
};
