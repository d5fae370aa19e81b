/*
 * Builds the photo grid's reactive state from the use-case context. The selected album is fetched
 * and combined with the chosen filter into a list of lazily read assets, and each asset is wrapped
 * in a cell model whose selection and thumbnail streams are put together only when subscribed. One
 * selection relay, seeded from the configuration's preselection, holds what is chosen; cell taps,
 * keyboard intents and the reset command all replace its vector. The loading, empty and indexing
 * states come from comparing what was asked for with what the grid shows, and every output the
 * screen observes is delivered on the main scheduler.
 */
#include "lumora/Scenes/PhotoLibrary/PhotoLibraryViewModel.h"

#include <algorithm>
#include <chrono>
#include <mutex>

#include "kit/ui/Strings.h"
#include "lumora/Analytics/Analytics.h"
#include "lumora/Scenes/PhotoLibrary/PhotoLibraryContext.h"
#include "lumora/Scenes/PhotoLibrary/PhotoLibraryEvent.h"
#include "rx/BehaviorRelay.h"
#include "rx/CombineLatest.h"
#include "rx/MainScheduler.h"
#include "rx/Merge.h"
#include "rx/Single.h"

using kit::photos::Asset;

namespace {

using Assets = std::vector<Asset>;
using LazyAsset = PhotoLibraryViewModel::LazyAsset;

// 0.4 ms: long enough that a cached album never flashes the loading cover.
constexpr auto kLoadingDelay = std::chrono::microseconds(400);

// Matches by localIdentifier only, so two Asset values with the same identifier count as the same
// photo.
bool containsIdentifier(const Assets& assets, const std::string& localIdentifier) {
    return std::any_of(assets.begin(), assets.end(), [&](const Asset& asset) {
        return asset.localIdentifier == localIdentifier;
    });
}

// The per-cell state: the asset, read once on first need, and the cell's own selected flag.
struct CellState {
    explicit CellState(LazyAsset lazy) : lazy(std::move(lazy)) {}

    // The first call loads under the lock and caches the result; later calls, from any thread, get
    // the cached copy, so the library is read at most once per cell.
    Asset asset() {
        std::lock_guard lock(mutex);
        if (!loaded) loaded = lazy.load();
        return *loaded;
    }

    LazyAsset lazy;
    std::mutex mutex;
    std::optional<Asset> loaded;
    // Starts false until the computed value arrives; onSelected flips it at once, and both
    // isSelected and image read it.
    rx::BehaviorRelay<bool> selected{false};
};

// The asset, read from the library (once per cell) when a stream of the cell first needs it.
rx::Observable<Asset> cellAsset(const std::shared_ptr<CellState>& state) {
    // Each subscription calls asset() synchronously and emits one value; the returned disposable
    // does nothing.
    return rx::Observable<Asset>::create([state](rx::Observer<Asset> observer) {
        observer.onNext(state->asset());
        return rx::Disposable();
    });
}

// A grid makes a model for each of its many thousand photos but shows a screenful: a cell's
// streams are put together only when its view subscribes to them.
PhotoCollectionCellViewModel makeCell(LazyAsset lazy, const rx::BehaviorRelay<Assets>& selection,
                                      const rx::Observable<Assets>& currentSelection,
                                      const std::shared_ptr<PhotoLibraryUseCases>& context,
                                      const rx::SchedulerPtr& main) {
    auto state = std::make_shared<CellState>(std::move(lazy));
    PhotoCollectionCellViewModel cell;
    cell.identity = state->lazy.localIdentifier;
    // The computed flag is written into the relay and its own elements are ignored, so the merge
    // emits only relay values; both a tap's flip and a change of the shared selection reach the
    // view through the one stream.
    cell.isSelected = rx::Observable<bool>::deferred([state, currentSelection, main] {
        const auto computedSelected =
            rx::combineLatest(cellAsset(state), currentSelection,
                              [](const Asset& one, const Assets& chosen) {
                                  return containsIdentifier(chosen, one.localIdentifier);
                              })
                .distinctUntilChanged()
                .doOnNext([state](bool selected) { state->selected.accept(selected); });
        // Subscribed first, so the relay holds the computed value before it is observed.
        return rx::merge({computedSelected.ignoreElements(), state->selected.asObservable()})
            .distinctUntilChanged()
            .observeOn(main);
    });
    // Pairing the asset with the selected flag means each flip of the flag starts a new thumbnail
    // request, cancelling the previous one; a failed load gives nullptr, and startWith(nullptr)
    // clears a reused cell until its image arrives.
    cell.image = rx::Observable<AssetImagePtr>::deferred([state, context, main] {
        return rx::combineLatest(cellAsset(state), state->selected.asObservable(),
                                 [](const Asset& one, bool) { return one; })
            .flatMapLatest([context](const Asset& one) {
                return context->image(one, PhotoLibraryViewModel::kThumbnailSize)
                    .asObservable()
                    .catchAndReturn(nullptr);
            })
            .startWith(nullptr)
            .distinctUntilChanged()
            .observeOn(main);
    });
    // The local flag flips first; when the shared selection then changes, the computed stream
    // writes the same value back into the relay and distinctUntilChanged drops the repeat.
    cell.onSelected = [state, selection] {
        state->selected.accept(!state->selected.value());
        selection.accept(PhotoLibraryViewModel::toggled(selection.value(), state->asset()));
    };
    cell.asset = [state] { return state->asset(); };
    return cell;
}

rx::Observable<std::vector<LazyAsset>> gridItems(const FetchResultCollection& fetch,
                                                 AssetFilter filter,
                                                 const rx::SchedulerPtr& background) {
    // With no filter, each item only keeps the fetch and its index, so assets are read from the
    // fetch one by one as cells ask.
    if (filter == AssetFilter::all) {
        // Identifiers only: no asset is read until a cell asks for it.
        const auto& identifiers = fetch.base().localIdentifiers();
        std::vector<LazyAsset> items;
        items.reserve(identifiers.size());
        for (std::size_t index = 0; index < identifiers.size(); ++index)
            items.push_back({identifiers[index], [fetch, index] { return fetch[index]; }});
        return rx::Observable<std::vector<LazyAsset>>::just(std::move(items));
    }
    // Filtering needs every asset, so emissions without a resolved list are skipped and the grid
    // waits for the full list; each item that is kept carries its asset already read.
    return fetch.resolveLazyAssets()
        .asObservable()
        .observeOn(background)
        .filter([](const std::optional<Assets>& resolved) { return resolved.has_value(); })
        .map([filter](const std::optional<Assets>& resolved) {
            std::vector<LazyAsset> items;
            for (const Asset& asset : *resolved) {
                if (!assetFilterKeeps(filter, asset)) continue;
                items.push_back({asset.localIdentifier, [asset] { return asset; }});
            }
            return items;
        });
}

std::optional<std::string> indexingText(const kit::photos::IndexingProgress& progress) {
    // nullopt hides the indexing line.
    if (!progress.scanning) return std::nullopt;
    // Until the folders were walked the number of files to read is unknown.
    if (progress.found == 0) return kit::ui::localized("INDEXING_LOOKING");
    // Example: 120 files done out of 500 found are both passed to INDEXING_PROGRESS.
    return kit::ui::localizedFormat("INDEXING_PROGRESS", static_cast<std::int64_t>(progress.done),
                                    static_cast<std::int64_t>(progress.found));
}

}  // namespace

// Works on its own copy: an absent asset is appended at the end, and a present one is removed
// along with every entry sharing its identifier. For example, toggling b in [a, b] gives [a], and
// toggling c gives [a, b, c].
std::vector<Asset> PhotoLibraryViewModel::toggled(std::vector<Asset> selection,
                                                  const Asset& asset) {
    if (!containsIdentifier(selection, asset.localIdentifier)) {
        selection.push_back(asset);
        return selection;
    }
    std::erase_if(selection, [&](const Asset& chosen) {
        return chosen.localIdentifier == asset.localIdentifier;
    });
    return selection;
}

PhotoLibraryViewModel::PhotoLibraryViewModel(std::shared_ptr<PhotoLibraryUseCases> context,
                                             Configuration configuration,
                                             rx::SchedulerPtr background, rx::SchedulerPtr main) {
    // Only the main scheduler falls back to a default here.
    if (!main) main = rx::mainScheduler();
    const rx::BehaviorRelay<AssetFilter> filterRelay(AssetFilter::all);
    const rx::BehaviorRelay<Assets> selectionRelay(configuration.preselected);

    // A repeated filter is dropped before any work; shareReplay(1) lets the grid and the loading
    // comparison share one subscription and give late subscribers the latest filter.
    const auto effectiveFilter =
        filterRelay.asObservable().distinctUntilChanged().observeOn(background).shareReplay(1);
    selectedFilter = effectiveFilter.observeOn(main);

    // Every cell subscribes to this, so shareReplay(1) keeps that to a single subscription to the
    // relay, and distinctUntilChanged stops an unchanged vector from reaching all the cells again.
    const auto currentSelection =
        selectionRelay.asObservable().distinctUntilChanged().shareReplay(1);
    // A new selection cancels the thumbnails still loading for the previous one; a failed load
    // gives an empty list.
    selectedImages =
        currentSelection
            .flatMapLatest([context](const Assets& assets) {
                return context->images(assets, kThumbnailSize).asObservable().catchAndReturn({});
            })
            .distinctUntilChanged()
            .observeOn(main);

    // An error in the authorization stream counts as denied.
    const auto authorised = context->photoLibraryAuthorization()
                                .distinctUntilChanged()
                                .catchAndReturn(PhotoLibraryPermission::denied)
                                .shareReplay(1);
    photoLibraryAuthorised = authorised.observeOn(main);

    // Observed on the background scheduler and shared by the album name, the fetch and the loading
    // comparison.
    const auto album = context->selectedCollection().observeOn(background).shareReplay(1);
    selectedAlbumName = album
                            .map([](const kit::photos::AssetCollection& collection) {
                                return collection.localizedTitle;
                            })
                            .distinctUntilChanged()
                            .catchAndReturn(std::nullopt)
                            .observeOn(main);

    // The album and filter a grid shows, by the album's identifier.
    using Shown = std::pair<std::string, AssetFilter>;
    using AlbumFetch = std::pair<std::string, FetchResultCollection>;
    using GridRequest = std::pair<Shown, FetchResultCollection>;
    using Grid = std::pair<Shown, std::vector<LazyAsset>>;
    // Each fetch carries its album's identifier so a grid can say which album it shows;
    // flatMapLatest drops the fetch of an album that is no longer selected.
    const auto fetch =
        album
            .flatMapLatest([context](const kit::photos::AssetCollection& collection) {
                const std::string id = collection.localIdentifier;
                return context->collectionAssets(collection)
                    .map([id](const FetchResultCollection& result) {
                        return AlbumFetch{id, result};
                    });
            })
            .shareReplay(1);
    // A new fetch or a new filter restarts building the items, and each grid is tagged with the
    // album and filter it was built for.
    const auto grids =
        rx::combineLatest(fetch, effectiveFilter,
                          [](const AlbumFetch& fetched, AssetFilter filter) {
                              return GridRequest{{fetched.first, filter}, fetched.second};
                          })
            .flatMapLatest([background](const GridRequest& request) {
                const Shown shown = request.first;
                return gridItems(request.second, shown.second, background)
                    .map([shown](const std::vector<LazyAsset>& items) {
                        return Grid{shown, items};
                    });
            })
            .shareReplay(1);
    // A failure ends in an empty list of sections, which noContent does not count as an empty
    // album.
    const auto sections =
        grids
            .map([selectionRelay, currentSelection, context, main](const Grid& shownGrid) {
                PhotoGridSection grid;
                grid.items.reserve(shownGrid.second.size());
                for (const LazyAsset& item : shownGrid.second)
                    grid.items.push_back(
                        makeCell(item, selectionRelay, currentSelection, context, main));
                return std::vector<PhotoGridSection>{std::move(grid)};
            })
            .catchAndReturn({})
            .shareReplay(1);
    // What the screen shows, for its keys; main thread only.
    const auto shown = std::make_shared<std::vector<PhotoCollectionCellViewModel>>();
    // Recording the sections here, on the main scheduler, keeps keyIntent's indexes in step with
    // the cells the screen received.
    section = sections.observeOn(main).doOnNext([shown](const std::vector<PhotoGridSection>& list) {
        *shown = list.empty() ? std::vector<PhotoCollectionCellViewModel>{} : list.front().items;
    });

    const auto indexing = context->indexingProgress().shareReplay(1);
    // Starts false and reads false after an error, so an empty album is reported as empty unless
    // indexing is known to be running.
    const auto scanning =
        indexing
            .map([](const kit::photos::IndexingProgress& progress) { return progress.scanning; })
            .catchAndReturn(false)
            .startWith(false)
            .distinctUntilChanged();
    // An album that is empty while the library still indexes may yet fill.
    noContent =
        rx::combineLatest(sections
                              .map([](const std::vector<PhotoGridSection>& list) {
                                  // True only for a delivered section with zero items; for
                                  // example, an empty album while scanning is true stays false
                                  // until scanning turns false.
                                  return !list.empty() && list.front().items.empty();
                              })
                              .startWith(false),
                          scanning, [](bool empty, bool indexing) { return empty && !indexing; })
            .distinctUntilChanged()
            .observeOn(main);

    // Loading while the grid shows another album or filter than the one asked for. Compared,
    // not sequenced: the request and the grid reach this point on different background threads,
    // in either order.
    const auto asked =
        rx::combineLatest(album.map([](const kit::photos::AssetCollection& collection) {
            return collection.localIdentifier;
        }),
                          effectiveFilter, [](const std::string& id, AssetFilter filter) {
                              return Shown{id, filter};
                          });
    // nullopt never equals what was asked, so loading is true from the start until the first grid
    // for the asked album and filter arrives, and again after an error.
    const auto shownGrid =
        grids.map([](const Grid& grid) { return std::optional<Shown>(grid.first); })
            .catchAndReturn(std::nullopt)
            .startWith(std::optional<Shown>());
    const auto loading =
        rx::combineLatest(asked, shownGrid,
                          [](const Shown& wanted, const std::optional<Shown>& current) {
                              return current != wanted;
                          })
            .distinctUntilChanged()
            .shareReplay(1)
            // Latest wins: content that arrives within the delay cancels the pending true.
            .flatMapLatest([background](bool value) {
                // Example: true followed by false 0.1 ms later emits only false, so the cover
                // shows only if the grid is still behind the request once the delay has passed.
                auto just = rx::Observable<bool>::just(value);
                return value ? just.delay(kLoadingDelay, background) : just;
            });
    // Loading shows only while isAccessGranted holds for the permission, so the no-access state is
    // not covered by it.
    loadingContent = rx::combineLatest(loading, authorised,
                                       [](bool isLoading, PhotoLibraryPermission permission) {
                                           return isLoading && isAccessGranted(permission);
                                       })
                         .distinctUntilChanged()
                         .catchAndReturn(false)
                         .observeOn(main);

    // Repeated texts, such as the same done and found counts, are dropped; an error hides the
    // line.
    indexingStatus = indexing.map(indexingText)
                         .distinctUntilChanged()
                         .catchAndReturn(std::nullopt)
                         .observeOn(main);

    // Setting the current filter again changes nothing, as distinctUntilChanged drops it.
    setFilter = [filterRelay](AssetFilter filter) { filterRelay.accept(filter); };
    processCommand = [selectionRelay](Command command) {
        // Every other command is ignored.
        if (command == Command::resetSelection) selectionRelay.accept({});
    };
    // The count is logged even when no selection callback is set; the callback gets the relay's
    // vector in the order the assets were chosen.
    confirmSelection = [selectionRelay, done = configuration.selection] {
        const Assets chosen = selectionRelay.value();
        Analytics::log(
            PhotoLibraryEvent::confirmSelectedClicked(static_cast<std::int64_t>(chosen.size())));
        if (done) done(chosen);
    };
    onClose = [close = configuration.onClose] {
        if (close) close();
    };
    // The selection that stood when the current Shift-run began.
    const auto runBase = std::make_shared<std::optional<Assets>>();
    // Works on the cells last delivered to the screen; an item counts as valid only inside that
    // list and with an asset getter set.
    keyIntent = [selectionRelay, shown, runBase](const kit::ui::CollectionKeyIntent& intent) {
        using Kind = kit::ui::CollectionKeyIntent::Kind;
        const auto& cells = *shown;
        const auto valid = [&cells](int item) {
            return item >= 0 && std::size_t(item) < cells.size() && cells[item].asset;
        };
        // Any intent other than extend ends the Shift-run, so the next extend starts from the
        // selection as it then stands.
        if (intent.kind != Kind::extend) runBase->reset();
        switch (intent.kind) {
            case Kind::moveFocus:
                return;
            case Kind::toggle:
                // A toggle on an invalid item changes nothing.
                if (valid(intent.focus.item))
                    selectionRelay.accept(
                        toggled(selectionRelay.value(), cells[intent.focus.item].asset()));
                return;
            case Kind::extend: {
                if (!valid(intent.focus.item) || !valid(intent.anchor.item)) return;
                // Each extend in a run rebuilds from the base, so narrowing the range removes what
                // the run added but keeps what was chosen before it. Example: with an empty base,
                // anchor 2 and focus 5 select 2 to 5, then focus 3 leaves 2 and 3.
                if (!*runBase) *runBase = selectionRelay.value();
                Assets next = **runBase;
                const int step = intent.focus.item >= intent.anchor.item ? 1 : -1;
                // Walks from the anchor to the focus inclusive in either direction, appending
                // assets not yet chosen.
                for (int item = intent.anchor.item;; item += step) {
                    const Asset asset = cells[item].asset();
                    if (!containsIdentifier(next, asset.localIdentifier)) next.push_back(asset);
                    if (item == intent.focus.item) break;
                }
                selectionRelay.accept(std::move(next));
                return;
            }
            case Kind::selectAll: {
                // Keeps the existing choices first, including ones not among the shown cells, and
                // appends every shown cell's asset not yet chosen.
                Assets next = selectionRelay.value();
                for (const auto& cell : cells) {
                    if (!cell.asset) continue;
                    const Asset asset = cell.asset();
                    if (!containsIdentifier(next, asset.localIdentifier)) next.push_back(asset);
                }
                selectionRelay.accept(std::move(next));
                return;
            }
        }
    };
}
