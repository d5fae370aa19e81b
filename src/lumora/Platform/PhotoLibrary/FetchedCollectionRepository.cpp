/*
 * Picks the default album from the photo library once access is granted, then follows the user's
 * choices, which are held in a behaviour subject. The default chain writes the first user library
 * album into the subject. Only after that does the shared output start reading the subject,
 * replaying its latest album on the background scheduler.
 */
#include "lumora/Platform/PhotoLibrary/FetchedCollectionRepository.h"

using kit::photos::AssetCollection;
using kit::photos::CollectionSubtype;
using kit::photos::CollectionType;

FetchedCollectionRepository::FetchedCollectionRepository(
    std::shared_ptr<PhotoLibraryRepositoryType> photoLibrary, rx::SchedulerPtr background)
    : selection_(std::nullopt) {
    // The pipeline lambdas capture this copy of the subject rather than `this`.
    auto selection = selection_;
    // Runs off the calling thread, and a permission change while albums are still being fetched
    // drops that fetch.
    auto defaultSelection =
        photoLibrary->authorization()
            .filter([](const PhotoLibraryPermission& permission) {
                return isAccessGranted(permission);
            })
            .observeOn(background)
            .flatMapLatest([photoLibrary](const PhotoLibraryPermission&) {
                return photoLibrary
                    ->collections({CollectionType::smartAlbum},
                                  CollectionSubtype::smartAlbumUserLibrary)
                    .asObservable();
            })
            .filter([](const std::vector<AssetCollection>& albums) { return !albums.empty(); })
            .take(1)
            .map([selection](const std::vector<AssetCollection>& albums) {
                // Because of take(1) above, this seed happens once for each run of the chain.
                selection.onNext(albums.front());
                return rx::Unit{};
            });
    // The choices are followed only once the default is in place, so a fresh subscriber never
    // sees an album picked before it arrived.
    selectedCollection_ =
        defaultSelection
            .flatMap([selection](const rx::Unit&) {
                return selection.asObservable()
                    .filter([](const std::optional<AssetCollection>& album) {
                        return album.has_value();
                    })
                    .map([](const std::optional<AssetCollection>& album) { return *album; });
            })
            .observeOn(background)
            .shareReplay(1);
}

rx::Observable<AssetCollection> FetchedCollectionRepository::selectedCollection() const {
    return selectedCollection_;
}

void FetchedCollectionRepository::setSelectedCollection(AssetCollection collection) {
    selection_.onNext(std::move(collection));
}
