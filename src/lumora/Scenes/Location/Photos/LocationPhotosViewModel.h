// The photos source's logic: the located photos of the selected album, the states the screen
// shows, and the request to preview a photo whose location may become the location screen's
// selection. Streams deliver on the main scheduler and never fail.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "kit/photos/Asset.h"
#include "kit/ui/CollectionKeys.h"
#include "lumora/Models/AssetFilter.h"
#include "lumora/Models/Location.h"
#include "lumora/Scenes/Location/LocationViewModel.h"
#include "lumora/Scenes/Location/Photos/PhotoPreviewCollectionCellViewModel.h"
#include "rx/Observable.h"
#include "rx/Scheduler.h"

class LocationPhotosUseCases;

struct LocationPhotosSection {
    std::string model;
    std::vector<PhotoPreviewCollectionCellViewModel> items;
};

class LocationPhotosViewModel {
public:
    // What the screen must do.
    struct Action {
        struct GoToPreview {
            kit::photos::Asset asset;
            // Makes the photo's own coordinate the selection; the argument is not read.
            std::function<void(Location)> handler;
        };

        static Action goToPreview(kit::photos::Asset asset, std::function<void(Location)> handler) {
            return {GoToPreview{std::move(asset), std::move(handler)}};
        }

        std::variant<GoToPreview> request;
    };

    static constexpr kit::photos::PixelSize kThumbnailSize{300, 300};
    // 0.4 ms: an album that answers at once never flashes the loading cover.
    static constexpr auto kLoadingDelay = std::chrono::microseconds(400);

    // `background` carries the library work, `main` every stream the screen sees and the loading
    // delay (the app's main scheduler when null); tests pass virtual time for both.
    LocationPhotosViewModel(std::shared_ptr<LocationPhotosUseCases> context,
                            LocationViewModel::EmbedScreenConfiguration configuration,
                            rx::SchedulerPtr background, rx::SchedulerPtr main = nullptr);

    // One section of the album's photos that carry a location, in album order (newest first).
    rx::Observable<std::vector<LocationPhotosSection>> section;
    // Delivered as the cells send them, on the main thread where cells are tapped.
    rx::Observable<Action> actions;
    rx::Observable<bool> noContent;
    rx::Observable<bool> loadingContent;
    rx::Observable<bool> photoLibraryAuthorised;
    rx::Observable<std::optional<std::string>> selectedAlbumName;
    // Always gpsOnly: only located photos can lend their location.
    rx::Observable<AssetFilter> selectedFilter;

    // The grid's keys over the photos `section` last delivered. A photo lends its location one
    // at a time, so Space opens the focused photo's preview as a click does; runs and Ctrl+A
    // select nothing here.
    std::function<void(const kit::ui::CollectionKeyIntent&)> keyIntent;
};
