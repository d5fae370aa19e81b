/*
 * Builds the album list's sections from the photo library and turns a tap into a selection plus a
 * dismiss action. `section` runs one pipeline. It fetches every collection on `background` and
 * asks for each collection's last asset. It combines those answers into one vector and keeps only
 * albums that have a photo. It sorts them, splits them into "suggested" and "other", and delivers
 * the result on main. Each cell view model carries its own thumbnail stream and a selection
 * closure. That closure holds the use cases and the action relay, so it still works after the
 * sections are rebuilt.
 */
#include "lumora/Scenes/AlbumsList/AlbumsListViewModel.h"

#include <algorithm>

#include "kit/ui/Strings.h"
#include "lumora/Analytics/Analytics.h"
#include "lumora/Platform/PhotoLibrary/detail/WhenAll.h"
#include "lumora/Scenes/PhotoLibrary/PhotoLibraryEvent.h"
#include "rx/MainScheduler.h"

using kit::photos::AssetCollection;
using kit::photos::CollectionSubtype;

namespace {

// Raw photos and the folders are "other"; the smart albums are suggested.
bool isOther(const AssetCollection& collection) {
    // The RAW smart album and regular albums belong to "other"; every other subtype lands in
    // "suggested".
    return collection.subtype == CollectionSubtype::smartAlbumRAW ||
           collection.subtype == CollectionSubtype::albumRegular;
}

}  // namespace

std::vector<CollectionWithLastAsset> AlbumsListViewModel::sorted(
    std::vector<CollectionWithLastAsset> albums) {
    using Clock = std::chrono::system_clock;
    // An album without a last asset gets the earliest possible time, so it sorts after every album
    // that has a photo.
    auto newest = [](const CollectionWithLastAsset& album) {
        return album.second ? album.second->creationDate : Clock::time_point::min();
    };
    std::stable_sort(
        albums.begin(), albums.end(),
        [&](const CollectionWithLastAsset& a, const CollectionWithLastAsset& b) {
            // The user library always comes before everything else. For example, a library whose
            // newest photo is from January still precedes an album with a March photo. Between two
            // ordinary albums, the March one comes before the January one.
            const bool aLibrary = a.first.subtype == CollectionSubtype::smartAlbumUserLibrary;
            const bool bLibrary = b.first.subtype == CollectionSubtype::smartAlbumUserLibrary;
            if (aLibrary != bLibrary) return aLibrary;
            return newest(a) > newest(b);
        });
    return albums;
}

AlbumsListViewModel::AlbumsListViewModel(std::shared_ptr<AlbumsListUseCases> useCases,
                                         rx::SchedulerPtr background) {
    const rx::SchedulerPtr main = rx::mainScheduler();
    const auto relay = actionRelay_;
    actions = relay.asObservable();

    auto cell = [useCases, background, main, relay](const CollectionWithLastAsset& album) {
        AlbumsListCellViewModel model;
        model.title = album.first.localizedTitle.value_or("N/A");
        // Dereferences the last asset, so this must only be called for albums that have one;
        // `build` filters the rest out first. A failed thumbnail becomes a null image instead of
        // an error, so the cell stays.
        model.image = useCases->image(*album.second, kImageSize)
                          .asObservable()
                          .subscribeOn(background)
                          .catchAndReturn(nullptr)
                          .observeOn(main);
        // The collection and title are captured by value, so the closure does not depend on the
        // album vector it was built from.
        model.onSelected = [useCases, relay, collection = album.first, title = model.title] {
            Analytics::log(PhotoLibraryEvent::filterAlbumSelected(title));
            useCases->setSelectedCollection(collection);
            relay.accept(Action::dismiss);
        };
        return model;
    };

    auto build = [cell](const std::vector<CollectionWithLastAsset>& all) {
        std::vector<CollectionWithLastAsset> listed;
        for (const auto& album : all) {
            if (album.second) listed.push_back(album);
        }
        // The suggested section is always present, even when it is empty; the other section is
        // added only when it has items.
        AlbumsListSection suggested{
            SectionHeaderFooter::withHeader(kit::ui::localized("SUGGESTED")), {}};
        AlbumsListSection other{SectionHeaderFooter::withHeader(kit::ui::localized("OTHER")), {}};
        for (const auto& album : sorted(std::move(listed)))
            (isOther(album.first) ? other : suggested).items.push_back(cell(album));
        std::vector<AlbumsListSection> sections{std::move(suggested)};
        if (!other.items.empty()) sections.push_back(std::move(other));
        return sections;
    };

    // `catchAndReturn` comes after the hop to main, so both the sections and the empty fallback
    // arrive on main. `shareReplay(1)` lets later subscribers reuse the last result without
    // fetching again.
    section = useCases->allCollections()
                  .asObservable()
                  .subscribeOn(background)
                  .flatMap([useCases](const std::vector<AssetCollection>& collections) {
                      std::vector<rx::Single<CollectionWithLastAsset>> requests;
                      requests.reserve(collections.size());
                      for (const auto& collection : collections)
                          requests.push_back(useCases->lastAsset(collection));
                      // The combined lookups arrive as one vector of collection/last-asset pairs,
                      // which `build` turns into sections.
                      return photo_library_detail::whenAll(std::move(requests)).asObservable();
                  })
                  .observeOn(background)
                  .map(build)
                  .observeOn(main)
                  .catchAndReturn({})
                  .shareReplay(1);
}
