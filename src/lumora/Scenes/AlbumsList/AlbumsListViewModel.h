// The album list's logic: every album that holds a photo, the user library first and then by
// newest photo, in a "suggested" and an "other" section; choosing one makes it the photo
// screens' album and closes the list. Both streams deliver on the main thread.
#pragma once

#include <memory>
#include <vector>

#include "kit/photos/ImageManager.h"
#include "lumora/Platform/PhotoLibrary/PhotoLibraryUseCases.h"
#include "lumora/Scenes/AlbumsList/AlbumsListCellViewModel.h"
#include "lumora/Scenes/AlbumsList/SectionHeaderFooter.h"
#include "rx/Observable.h"
#include "rx/PublishRelay.h"
#include "rx/Scheduler.h"

// What the album list may ask of the photo library.
class AlbumsListUseCases : public virtual GetAllCollectionsUseCase,
                           public virtual GetLastAssetInCollectionUseCase,
                           public virtual SetSelectedCollectionUseCase,
                           public virtual GetImageForAssetUseCase {};

struct AlbumsListSection {
    SectionHeaderFooter model;
    std::vector<AlbumsListCellViewModel> items;
};

class AlbumsListViewModel {
public:
    enum class Action { dismiss };

    static constexpr kit::photos::PixelSize kImageSize{100, 100};

    // Fetching, ordering and thumbnails run on `background`; the main scheduler is the one
    // installed when the view model is made.
    explicit AlbumsListViewModel(
        std::shared_ptr<AlbumsListUseCases> useCases,
        rx::SchedulerPtr background = PhotoLibraryRepository::defaultBackgroundScheduler());

    // Fetched once, on the first subscription, and replayed; an empty list when fetching fails.
    rx::Observable<std::vector<AlbumsListSection>> section;
    rx::Observable<Action> actions;

    // The newest photo's date decides between albums, except that the user library comes
    // first. Stable: albums that tie keep their order.
    static std::vector<CollectionWithLastAsset> sorted(std::vector<CollectionWithLastAsset> albums);

private:
    rx::PublishRelay<Action> actionRelay_;
};
