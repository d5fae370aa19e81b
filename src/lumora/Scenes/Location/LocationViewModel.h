// The location screen's logic: the one selection its three sources share, the confirm bar's
// images, and the update that writes the selection into every photo and the history.
// Built and used on the main thread; the selection may be observed from any thread.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kit/photos/Asset.h"
#include "lumora/Models/Location.h"
#include "lumora/Platform/AssetsProcessor/AssetsBatch.h"
#include "lumora/Platform/PhotoLibrary/AssetImageSource.h"
#include "lumora/Scenes/Location/LocationEvent.h"
#include "rx/BehaviorSubject.h"
#include "rx/Completable.h"
#include "rx/Observable.h"
#include "rx/PublishRelay.h"

class LocationUseCases;

class LocationViewModel {
public:
    // In the order of the segmented control; the same values the analytics report.
    using Source = LocationEvent::Source;
    static constexpr Source kSources[] = {Source::map, Source::list, Source::photos};
    // "LOCATION_SOURCE_MAP", "LOCATION_SOURCE_LIST", "LOCATION_SOURCE_PHOTOS".
    static const char* titleKey(Source source);
    // "map", "list", "photos".
    static std::string analyticsValue(Source source);
    // None outside the three segments.
    static std::optional<Source> source(int index);

    struct Configuration {
        // Thumbnails of the photos being edited, in the order of selectedAssets.
        std::vector<AssetImagePtr> selectedImages;
        std::vector<kit::photos::Asset> selectedAssets;
        // Called once after the location has been written.
        std::function<void()> onLocationUpdateCompleted;
    };

    // What every source screen gets: the shared selection and the way to change it.
    struct EmbedScreenConfiguration {
        // The latest selection at once, then each change; equal neighbours suppressed.
        rx::Observable<std::optional<Location>> selectedLocation;
        // Makes the location the selection. There is no way back to none.
        std::function<void(Location)> setSelectedLocation;
    };

    LocationViewModel(const Configuration& configuration,
                      std::shared_ptr<const LocationUseCases> useCases);

    std::vector<AssetImagePtr> selectedImages;
    EmbedScreenConfiguration embedScreenConfiguration;
    // Writes the current selection into every selected photo and records it as used, both at
    // once; fails with LumoraError::getLocationError when nothing is selected.
    rx::Completable setLocationForSelectedAssets;
    // More than kBatchThreshold photos: the update runs as setLocationForSelectedAssetsInBatch.
    bool updatesInBatch = false;
    // The same update photo by photo: the history first, then each photo with progress, ending
    // with the count changed. Fails like the update above before any photo is written.
    rx::Observable<BatchEvent> setLocationForSelectedAssetsInBatch;
    // Stops the running batch update after its current photo.
    std::function<void()> cancelUpdate;
    std::function<void()> onLocationUpdateCompleted;

private:
    rx::BehaviorSubject<std::optional<Location>> selection_;
    rx::PublishRelay<rx::Unit> stop_;
};
