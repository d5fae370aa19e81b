/*
 * Implements the view model's shared selection and its two update paths. The constructor seeds the
 * selection from the configuration's assets. It then exposes the selection to source screens as a
 * deduplicated, replayed stream plus a setter. It also builds two deferred update pipelines that
 * read the selection only when subscribed, so each writes whatever is selected at that moment. The
 * batch pipeline and cancelUpdate share stop_: cancelUpdate emits on it, and the running batch
 * observes it.
 */
#include "lumora/Scenes/Location/LocationViewModel.h"

#include "lumora/Models/LumoraError.h"
#include "lumora/Scenes/Location/LocationContext.h"

namespace {

// One photo with a known place starts there; anything else starts with nothing chosen.
std::optional<Location> initialSelection(const std::vector<kit::photos::Asset>& assets) {
    // For example, two photos that both have locations still start with nothing selected.
    if (assets.size() != 1 || !assets.front().location) return std::nullopt;
    return Location{assets.front().location->latitude, assets.front().location->longitude};
}

}  // namespace

const char* LocationViewModel::titleKey(Source source) {
    switch (source) {
        case Source::map:
            return "LOCATION_SOURCE_MAP";
        case Source::list:
            return "LOCATION_SOURCE_LIST";
        case Source::photos:
            return "LOCATION_SOURCE_PHOTOS";
    }
    // Reached only for a value outside the three enumerators.
    return "";
}

std::string LocationViewModel::analyticsValue(Source source) {
    switch (source) {
        case Source::map:
            return "map";
        case Source::list:
            return "list";
        case Source::photos:
            return "photos";
    }
    return {};
}

std::optional<LocationViewModel::Source> LocationViewModel::source(int index) {
    // For example, index 0 gives map, while 3 or -1 gives none.
    if (index < 0 || index >= int(std::size(kSources))) return std::nullopt;
    return kSources[index];
}

LocationViewModel::LocationViewModel(const Configuration& configuration,
                                     std::shared_ptr<const LocationUseCases> useCases)
    : selectedImages(configuration.selectedImages),
      onLocationUpdateCompleted(configuration.onLocationUpdateCompleted),
      selection_(initialSelection(configuration.selectedAssets)) {
    const auto selection = selection_;
    embedScreenConfiguration.selectedLocation =
        selection.asObservable().distinctUntilChanged().shareReplay(1);
    // The setter only pushes into the subject. Listeners read it through the distinct stream
    // above, so setting the same location twice in a row notifies once.
    embedScreenConfiguration.setSelectedLocation = [selection](Location location) {
        selection.onNext(location);
    };

    const auto assets = configuration.selectedAssets;
    // Deferred so the selection is read at subscription time, not at construction, when it may
    // still be none.
    setLocationForSelectedAssets = rx::Completable::deferred([selection, assets, useCases] {
        const std::optional<Location> location = selection.value();
        if (!location)
            return rx::Completable::error(std::make_exception_ptr(LumoraError::getLocationError()));
        // The photos and the history are written at once; the first failure ends the update.
        return rx::Completable::merge(
            {useCases->setLocation(assets, *location), useCases->setRecentUsedLocation(*location)});
    });

    updatesInBatch = runsAsBatch(assets.size());
    const auto stop = stop_;
    setLocationForSelectedAssetsInBatch =
        rx::Observable<BatchEvent>::deferred([selection, assets, useCases, stop] {
            const std::optional<Location> location = selection.value();
            if (!location)
                return rx::Observable<BatchEvent>::error(
                    std::make_exception_ptr(LumoraError::getLocationError()));
            // The history goes first: once photos are written, only their count can end the
            // update, never a failure of the history.
            return useCases->setRecentUsedLocation(*location).andThen(runAssetsBatch(
                assets,
                [useCases, location = *location](const kit::photos::Asset& asset) {
                    // Each photo is written by its own one-element setLocation call.
                    return useCases->setLocation({asset}, location);
                },
                stop.asObservable()));
        });
    cancelUpdate = [stop] { stop.accept(rx::Unit{}); };
}
