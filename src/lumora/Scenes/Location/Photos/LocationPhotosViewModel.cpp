/*
 * Builds the photos source's view model as a chain of streams. The selected album is fetched on
 * the background scheduler, cut down to its located assets, and turned into one section of cells;
 * each cell's tap feeds a relay that is exposed as actions. The same shared section stream feeds
 * three things: the empty state, the keyboard handler's copy of the shown cells and, merged with
 * album changes, the loading flag, which is also gated on library authorisation. Every stream the
 * screen sees is moved to main, and errors end in a fallback value, so subscribers never see a
 * failure.
 */
#include "lumora/Scenes/Location/Photos/LocationPhotosViewModel.h"

#include "lumora/Scenes/Location/Photos/LocationPhotosContext.h"
#include "rx/CombineLatest.h"
#include "rx/MainScheduler.h"
#include "rx/Merge.h"
#include "rx/PublishRelay.h"
#include "rx/Single.h"

using kit::photos::Asset;

namespace {

using Assets = std::vector<Asset>;
using Sections = std::vector<LocationPhotosSection>;
using Action = LocationPhotosViewModel::Action;

// The photo's stored coordinate becomes the selection, whatever the preview hands back.
std::function<void(Location)> takeLocationOf(const Asset& asset,
                                             std::function<void(Location)> setSelectedLocation) {
    // The coordinate is copied out of the asset when the handler is made, and the Location the
    // caller passes is ignored.
    return [location = asset.location,
            setSelectedLocation = std::move(setSelectedLocation)](Location) {
        // An asset without a location, or a missing setter, makes the handler do nothing.
        if (!location || !setSelectedLocation) return;
        setSelectedLocation(Location{location->latitude, location->longitude});
    };
}

// The thumbnail stream starts with null so the cell shows its placeholder at once, turns a failed
// load into null, and drops repeats. For example, a load that fails emits null once, not twice.
PhotoPreviewCollectionCellViewModel makeCell(
    const Asset& asset, const std::shared_ptr<LocationPhotosUseCases>& context,
    const rx::PublishRelay<Action>& actions,
    const std::function<void(Location)>& setSelectedLocation, const rx::SchedulerPtr& main) {
    PhotoPreviewCollectionCellViewModel cell;
    cell.identity = asset.localIdentifier;
    cell.image = context->image(asset, LocationPhotosViewModel::kThumbnailSize)
                     .asObservable()
                     .catchAndReturn(nullptr)
                     .startWith(nullptr)
                     .distinctUntilChanged()
                     .observeOn(main);
    // The relay and the setter are captured by value. A tap sends a preview request carrying the
    // asset and a handler that selects the asset's own coordinate.
    cell.onSelected = [actions, asset, setSelectedLocation] {
        actions.accept(Action::goToPreview(asset, takeLocationOf(asset, setSelectedLocation)));
    };
    return cell;
}

// Reads the whole album on `background`; only a location's presence counts, in album order.
rx::Observable<Assets> locatedAssets(const FetchResultCollection& fetch,
                                     const rx::SchedulerPtr& background) {
    // A fetch that resolves to nullopt is filtered out rather than becoming an empty list, so the
    // section keeps its last value until assets arrive.
    return fetch.resolveLazyAssets(background)
        .asObservable()
        .filter([](const std::optional<Assets>& resolved) { return resolved.has_value(); })
        .map([](const std::optional<Assets>& resolved) {
            Assets kept;
            // The filter is always gpsOnly here, matching the only value selectedFilter reports.
            for (const Asset& asset : *resolved)
                if (assetFilterKeeps(AssetFilter::gpsOnly, asset)) kept.push_back(asset);
            return kept;
        });
}

}  // namespace

LocationPhotosViewModel::LocationPhotosViewModel(
    std::shared_ptr<LocationPhotosUseCases> context,
    LocationViewModel::EmbedScreenConfiguration configuration, rx::SchedulerPtr background,
    rx::SchedulerPtr main) {
    // The fallback is taken before any stream below captures main.
    if (!main) main = rx::mainScheduler();
    // Every cell's tap captures this relay, and actions is its observable.
    const rx::PublishRelay<Action> actionRelay;

    selectedFilter = rx::Observable<AssetFilter>::just(AssetFilter::gpsOnly);
    actions = actionRelay.asObservable();

    // A failing permission stream counts as not granted. shareReplay(1) lets
    // photoLibraryAuthorised and loadingContent share one subscription and its latest value.
    const auto authorised =
        context->photoLibraryAuthorization()
            .map([](PhotoLibraryPermission permission) { return isAccessGranted(permission); })
            .distinctUntilChanged()
            .catchAndReturn(false)
            .shareReplay(1);
    photoLibraryAuthorised = authorised.observeOn(main);

    // Shared, so the title, section and loading streams subscribe to the selected collection once,
    // on background.
    const auto album = context->selectedCollection().observeOn(background).shareReplay(1);
    selectedAlbumName = album
                            .map([](const kit::photos::AssetCollection& collection) {
                                return collection.localizedTitle;
                            })
                            .distinctUntilChanged()
                            .catchAndReturn(std::nullopt)
                            .observeOn(main);

    // A newer album, and a newer fetch of the same album, drop the work for the older one.
    const auto sections =
        album
            .flatMapLatest([context, background](const kit::photos::AssetCollection& collection) {
                // The inner flatMapLatest makes a newer fetch result of the same album discard the
                // asset resolution still running for the older one.
                return context->collectionAssets(collection)
                    .shareReplay(1)
                    .flatMapLatest([background](const FetchResultCollection& fetch) {
                        return locatedAssets(fetch, background);
                    });
            })
            .map([context, actionRelay, setSelectedLocation = configuration.setSelectedLocation,
                  main](const Assets& located) {
                // All located assets go into one section, so a successful update is always a
                // one-element list. For example, 3 located assets give one grid of 3 cells, and 0
                // give one empty grid. Only the error fallback below yields an empty list.
                LocationPhotosSection grid;
                grid.items.reserve(located.size());
                for (const Asset& asset : located)
                    grid.items.push_back(
                        makeCell(asset, context, actionRelay, setSelectedLocation, main));
                return Sections{std::move(grid)};
            })
            .catchAndReturn({})
            .shareReplay(1);
    // What the screen shows, for its keys; main thread only.
    const auto shown = std::make_shared<std::vector<PhotoPreviewCollectionCellViewModel>>();
    // doOnNext runs after observeOn(main), so shown is written on the thread where keyIntent reads
    // it. It holds only what a subscriber of section has received.
    section = sections.observeOn(main).doOnNext([shown](const Sections& list) {
        *shown =
            list.empty() ? std::vector<PhotoPreviewCollectionCellViewModel>{} : list.front().items;
    });
    // Only toggle intents act. An index outside the last shown items is ignored: with 3 items, 5
    // or -1 does nothing.
    keyIntent = [shown](const kit::ui::CollectionKeyIntent& intent) {
        if (intent.kind != kit::ui::CollectionKeyIntent::Kind::toggle) return;
        const int item = intent.focus.item;
        if (item < 0 || std::size_t(item) >= shown->size()) return;
        if (const auto open = (*shown)[item].onSelected) open();
    };

    // True only when a section arrived and it holds no items. The error fallback, an empty list,
    // counts as not empty, and false is reported before the first answer.
    noContent =
        sections
            .map([](const Sections& list) { return !list.empty() && list.front().items.empty(); })
            .startWith(false)
            .distinctUntilChanged()
            .observeOn(main);

    // A selected album switches loading on and each section switches it off. If sections come 1 ms
    // after the album, the true is delayed 0.4 ms and shown, then false follows. If they come
    // sooner, flatMapLatest drops the pending true.
    const auto loading =
        rx::merge({album.map([](const kit::photos::AssetCollection&) { return true; }),
                   sections.map([](const Sections&) { return false; })})
            .distinctUntilChanged()
            .shareReplay(1)
            // Latest wins: content that arrives within the delay cancels the pending true.
            .flatMapLatest([main](bool value) {
                auto just = rx::Observable<bool>::just(value);
                return value ? just.delay(kLoadingDelay, main) : just;
            })
            .catchAndReturn(false);
    // The cover shows only while access is granted; combineLatest emits nothing until both streams
    // have a value.
    loadingContent =
        rx::combineLatest(loading, authorised,
                          [](bool isLoading, bool granted) { return isLoading && granted; })
            .distinctUntilChanged()
            .observeOn(main);
}
