/*
 * Wraps the photo library in observables and singles whose work and results run on the background
 * scheduler. Authorization and indexing are fed from the library's state callbacks through feeds
 * held weakly by those callbacks, so each subscription owns its feed. Authorization is shared and
 * replayed, while indexing is made fresh for each subscriber. Images go through the asset image
 * source and are cancelled on disposal, album contents are fetched again on change, and shared
 * images are found by creation-date window and folded file name.
 */
#include "lumora/Platform/PhotoLibrary/PhotoLibraryRepository.h"

#include <QString>
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <set>
#include <string>

#include "lumora/Models/LumoraError.h"
#include "lumora/Platform/AssetsProcessor/SharedImageLookup.h"
#include "lumora/Platform/PhotoLibrary/detail/AlbumChangeObserver.h"
#include "lumora/Platform/PhotoLibrary/detail/LibraryFeed.h"
#include "lumora/Platform/PhotoLibrary/detail/WhenAll.h"
#include "rx/ThreadPoolScheduler.h"

using kit::photos::AccessLevel;
using kit::photos::Asset;
using kit::photos::AssetCollection;
using kit::photos::AssetFetchResult;
using kit::photos::AuthorizationStatus;
using kit::photos::CollectionSubtype;
using kit::photos::CollectionType;
using kit::photos::FetchOptions;
using kit::photos::IndexingProgress;
using kit::photos::LibraryState;
using kit::photos::PhotoLibrary;

namespace {

// Names match without regard to case across all of Unicode ("Ärger" and "ÄRGER"), and whichever
// normal form the file system or the link wrote them in.
std::string foldedName(const std::string& name) {
    // Normalizing to form C before case folding makes a decomposed spelling and a composed one
    // fold to the same string.
    return QString::fromStdString(name)
        .normalized(QString::NormalizationForm_C)
        .toCaseFolded()
        .toStdString();
}

}  // namespace

// The shared thread pool; FetchedCollectionRepository uses it by default too.
rx::SchedulerPtr PhotoLibraryRepository::defaultBackgroundScheduler() {
    return rx::ThreadPoolScheduler::shared();
}

// Built once: every subscriber shares one feed through shareReplay(1), and a late subscriber gets
// the latest permission at once. Equal statuses in a row, such as the read and the request both
// reporting authorized, are passed on only once.
PhotoLibraryRepository::PhotoLibraryRepository(std::shared_ptr<PhotoLibrary> library,
                                               std::shared_ptr<AssetImageSource> images,
                                               rx::SchedulerPtr background)
    : library_(std::move(library)), images_(std::move(images)), background_(std::move(background)) {
    using photo_library_detail::LibraryFeed;
    using Feed = LibraryFeed<AuthorizationStatus>;
    // Asked at the read-write level, which tells a limited grant apart from a whole one. Nothing
    // the library calls back holds it: its own thread must never be the one to destroy it.
    authorization_ =
        rx::Observable<AuthorizationStatus>::create(
            [weak = std::weak_ptr<PhotoLibrary>(library_)](
                rx::Observer<AuthorizationStatus> observer) {
                // If the library is already gone, the subscription never emits or ends.
                auto library = weak.lock();
                if (!library) return rx::Disposable();
                // Only the returned disposable owns the feed; the callbacks hold it weakly, so
                // after disposal they have nothing to deliver to.
                auto feed = std::make_shared<Feed>(std::move(observer));
                std::weak_ptr<Feed> reference = feed;
                // Grants made later, from the settings or the grid's banner, arrive here.
                auto token = library->observeState([reference](const LibraryState& state) {
                    Feed::send(reference, state.authorization);
                });
                // The current status is read after the state observer is in place, so a change in
                // between is not missed. The request then asks, and its answer arrives through the
                // same feed.
                feed->sendRead(
                    [&] { return library->authorizationStatus(AccessLevel::readWrite); });
                library->requestAuthorization(
                    AccessLevel::readWrite,
                    [reference](AuthorizationStatus status) { Feed::send(reference, status); });
                // Disposing releases both the feed and the state observer's token.
                return rx::Disposable([feed, token]() mutable {
                    feed.reset();
                    token.reset();
                });
            })
            .distinctUntilChanged()
            .map([](const AuthorizationStatus& status) { return photoLibraryPermission(status); })
            .shareReplay(1);
}

rx::Observable<PhotoLibraryPermission> PhotoLibraryRepository::authorization() const {
    return authorization_;
}

rx::Observable<IndexingProgress> PhotoLibraryRepository::indexing() const {
    using Feed = photo_library_detail::LibraryFeed<IndexingProgress>;
    // Made anew for each subscriber, with its own feed; nothing is shared.
    return rx::Observable<IndexingProgress>::create([weak = std::weak_ptr<PhotoLibrary>(library_)](
                                                        rx::Observer<IndexingProgress> observer) {
               auto library = weak.lock();
               if (!library) return rx::Disposable();
               auto feed = std::make_shared<Feed>(std::move(observer));
               std::weak_ptr<Feed> reference = feed;
               // Followed first, then read: a change in between is announced to this feed.
               auto token = library->observeState([reference](const LibraryState& state) {
                   Feed::send(reference, state.indexing);
               });
               feed->sendRead([&] { return library->state().indexing; });
               return rx::Disposable([feed, token]() mutable {
                   feed.reset();
                   token.reset();
               });
           })
        .distinctUntilChanged()
        .observeOn(background_);
}

rx::Single<AssetImagePtr> PhotoLibraryRepository::image(const Asset& asset,
                                                        kit::photos::PixelSize targetSize) const {
    // One request per subscription; the result reaches the subscriber on the background scheduler.
    return rx::Single<AssetImagePtr>::create(
               [images = images_, asset, targetSize](std::function<void(AssetImagePtr)> onSuccess,
                                                     std::function<void(rx::Error)> onError) {
                   // Set when the handler runs, so disposing afterwards does not cancel a finished
                   // request.
                   auto answered = std::make_shared<std::atomic<bool>>(false);
                   auto id = images->requestImage(
                       asset, targetSize, [answered, onSuccess, onError](AssetImagePtr image) {
                           answered->store(true);
                           if (image) {
                               onSuccess(std::move(image));
                           } else {
                               onError(std::make_exception_ptr(LumoraError::cannotGetImageData()));
                           }
                       });
                   // Held weakly, so a pending disposable keeps no image source alive, and a
                   // source that is already gone is not cancelled.
                   std::weak_ptr<AssetImageSource> weak = images;
                   return rx::Disposable([weak, id, answered] {
                       auto images = weak.lock();
                       if (images && !answered->load()) images->cancelImageRequest(id);
                   });
               })
        .observeOn(background_);
}

rx::Single<std::optional<Asset>> PhotoLibraryRepository::lastAsset(
    const AssetCollection& collection) const {
    using Result = std::optional<Asset>;
    // Deferred, so the fetch runs on the background scheduler when subscribed to, not when this
    // method is called.
    return rx::Single<Result>::deferred([library = library_, collection] {
               return rx::Single<Result>::just(
                   library->fetchAssets(collection, FetchOptions::newestFirst(1)).firstObject());
           })
        .subscribeOn(background_)
        .observeOn(background_);
}

rx::Observable<FetchResultCollection> PhotoLibraryRepository::assets(
    const AssetCollection& collection) const {
    using photo_library_detail::AlbumChangeObserver;
    // Each fetch result travels with the mark taken just before it was fetched.
    struct Fetched {
        AssetFetchResult result;
        std::uint64_t began;
    };
    // One change observer per call of assets(), shared by everything this observable starts.
    auto observer = AlbumChangeObserver::make(library_, background_);
    // Builds a fresh deferred fetch each time. startWith below makes the first fetch happen at
    // subscription, and flatMapLatest drops a fetch still running when a newer change arrives.
    auto fetch = [library = library_, collection, background = background_, observer] {
        return rx::Observable<Fetched>::deferred([library, collection, observer] {
                   // The mark is taken inside deferred, when the fetch actually begins on the
                   // background scheduler, and is handed to watch together with its result.
                   const std::uint64_t began = observer->beginFetch();
                   return rx::Observable<Fetched>::just(
                       {library->fetchAssets(collection, FetchOptions::newestFirst()), began});
               })
            .subscribeOn(background)
            .observeOn(background);
    };
    // A scan announces a batch every moment; each fetch rebuilds the whole grid, so a burst of
    // changes is fetched at most twice a second, the first at once.
    return observer->didChange()
        .throttleLatest(std::chrono::milliseconds(500), background_)
        .startWith(rx::Unit{})
        .flatMapLatest([fetch](const rx::Unit&) { return fetch(); })
        .map([observer](const Fetched& fetched) {
            observer->watch(fetched.result, fetched.began);
            return FetchResultCollection(fetched.result);
        })
        .observeOn(background_);
}

rx::Single<std::vector<Asset>> PhotoLibraryRepository::assets(
    const std::vector<SharedImageInfo>& infos) const {
    using Assets = std::vector<Asset>;
    // With no infos, or no day window from them, the result is an empty list and the library is
    // not touched.
    if (infos.empty()) return rx::Single<Assets>::just({}).observeOn(background_);

    const auto window = sharedImageDayWindow(infos);
    if (!window) return rx::Single<Assets>::just({}).observeOn(background_);

    // Folded names of the infos, compared below against folded file stems.
    std::set<std::string> names;
    for (const auto& info : infos) names.insert(foldedName(info.filename));

    auto library = library_;
    const kit::photos::CreationDateRange range = *window;
    // Fetches every asset created within the window, then resolves its lazy entries into assets.
    return rx::Single<FetchResultCollection>::deferred([library, range] {
               return rx::Single<FetchResultCollection>::just(
                   FetchResultCollection(library->fetchAssets(range)));
           })
        .subscribeOn(background_)
        .flatMap([](const FetchResultCollection& fetched) {
            return fetched.resolveLazyAssets().map(
                [](const std::optional<Assets>& resolved) -> Assets {
                    // A cancelled resolution becomes an error on the single rather than an empty
                    // list.
                    if (!resolved) throw std::runtime_error("resolveLazyAssets was cancelled");
                    return *resolved;
                });
        })
        .map([library, names](const Assets& fetched) {
            Assets matching;
            for (const auto& asset : fetched) {
                // Assets without resources are skipped; only the first resource's original name
                // counts.
                auto resources = library->assetResources(asset);
                if (resources.empty()) continue;
                // The extension is dropped before folding: a resource named IMG_0042.HEIC folds to
                // img_0042, which matches an info named IMG_0042 but not one named IMG_0042.HEIC.
                const std::string name = foldedName(
                    std::filesystem::path(resources.front().originalFilename).stem().string());
                if (names.count(name)) matching.push_back(asset);
            }
            return matching;
        })
        .observeOn(background_);
}

rx::Single<std::vector<AssetCollection>> PhotoLibraryRepository::collections(
    const std::vector<CollectionType>& types, CollectionSubtype subtype) const {
    using Collections = std::vector<AssetCollection>;
    // One fetch per collection type, each deferred onto the background scheduler; whenAll waits
    // for all of them, and the lists are joined in the order it returns them.
    std::vector<rx::Single<Collections>> perType;
    for (CollectionType type : types) {
        perType.push_back(rx::Single<Collections>::deferred([library = library_, type, subtype] {
                              return rx::Single<Collections>::just(
                                  library->fetchAssetCollections(type, subtype).objects());
                          }).subscribeOn(background_));
    }
    return photo_library_detail::whenAll(std::move(perType))
        .map([](const std::vector<Collections>& lists) {
            Collections all;
            for (const auto& list : lists) all.insert(all.end(), list.begin(), list.end());
            return all;
        })
        .observeOn(background_);
}
