// The photo grid's logic: the selected album's photos under a filter, a selection started from
// the opener's, and the states the screen shows. Streams deliver on the main scheduler and never
// fail; the actions are called on the main thread.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kit/photos/Asset.h"
#include "kit/ui/CollectionKeys.h"
#include "lumora/Models/AssetFilter.h"
#include "lumora/Platform/PhotoLibrary/AssetImageSource.h"
#include "lumora/Platform/PhotoLibrary/PhotoLibraryPermission.h"
#include "rx/Observable.h"
#include "rx/Scheduler.h"

class PhotoLibraryUseCases;

// One grid cell. A null image stands for the "gallery_placeholder" picture.
struct PhotoCollectionCellViewModel {
    // The asset's local identifier, known without reading the asset.
    std::string identity;
    rx::Observable<AssetImagePtr> image;
    rx::Observable<bool> isSelected;
    std::function<void()> onSelected;
    // The photo, read from the library once on first call.
    std::function<kit::photos::Asset()> asset{};
};

struct PhotoGridSection {
    std::string model;
    std::vector<PhotoCollectionCellViewModel> items;
};

class PhotoLibraryViewModel {
public:
    // What the opener passes: the grid calls exactly one of the two callbacks, once.
    struct Configuration {
        std::vector<kit::photos::Asset> preselected;
        std::function<void(std::vector<kit::photos::Asset>)> selection;
        std::function<void()> onClose;
    };

    enum class Command { resetSelection };

    // A grid item: reads its asset from the library only when called.
    struct LazyAsset {
        std::string localIdentifier;
        std::function<kit::photos::Asset()> load;
    };

    static constexpr kit::photos::PixelSize kThumbnailSize{300, 300};

    // `background` carries the library work, `main` every stream the screen sees (the app's
    // main scheduler when null); tests pass virtual time for both.
    PhotoLibraryViewModel(std::shared_ptr<PhotoLibraryUseCases> context,
                          Configuration configuration, rx::SchedulerPtr background,
                          rx::SchedulerPtr main = nullptr);

    rx::Observable<std::vector<PhotoGridSection>> section;
    // The album is empty (under the filter) and the library is not indexing.
    rx::Observable<bool> noContent;
    rx::Observable<bool> loadingContent;
    rx::Observable<PhotoLibraryPermission> photoLibraryAuthorised;
    rx::Observable<std::optional<std::string>> selectedAlbumName;
    rx::Observable<AssetFilter> selectedFilter;
    rx::Observable<std::vector<AssetImagePtr>> selectedImages;
    // While the library indexes: "Looking for photos…" until it knows how many files it must
    // read, then "Indexing 120 of 480"; none once it is done.
    rx::Observable<std::optional<std::string>> indexingStatus;

    std::function<void(AssetFilter)> setFilter;
    std::function<void(Command)> processCommand;
    std::function<void()> confirmSelection;
    std::function<void()> onClose;
    // The grid's keys, over the photos `section` last delivered: Space toggles the focused
    // photo, Shift+arrows select the run from the anchor (and give back what a shorter run no
    // longer covers), Ctrl+A adds every photo shown.
    std::function<void(const kit::ui::CollectionKeyIntent&)> keyIntent;

    // Same asset by local identifier: the library's notion of one photo.
    static std::vector<kit::photos::Asset> toggled(std::vector<kit::photos::Asset> selection,
                                                   const kit::photos::Asset& asset);
};
