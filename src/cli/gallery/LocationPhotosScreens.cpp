/*
 * Registers gallery screens that bring the app to the location screen's photos source and to the
 * photo preview. Each builder gets an app from the shared SampleLibrary and opens its window at
 * the editor. It routes the editor to set-location and polls with settleUntil until the location
 * screen has one child. It then either switches the source control to the photos source or
 * presents the PhotoPreview controller. A per-screen predicate decides when the state is on show.
 * A failed wait only logs a warning, and the window is still returned.
 */
#include "gallery/LocationPhotosScreens.h"

#include <QAbstractButton>
#include <QLabel>
#include <algorithm>
#include <filesystem>
#include <functional>

#include "di/Container.h"
#include "gallery/EditingScreens.h"
#include "gallery/ForwardingPhotoLibrary.h"
#include "gallery/SampleLibrary.h"
#include "gallery/ScreenSupport.h"
#include "kit/photos/writer/MetadataWriter.h"
#include "kit/ui/ActivityIndicator.h"
#include "kit/ui/CollectionView.h"
#include "kit/ui/Gallery.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/SegmentedControl.h"
#include "kit/ui/Storyboard.h"
#include "lumora/AppDelegate.h"
#include "lumora/Scenes/Editor/EditorController.h"
#include "lumora/Scenes/Editor/EditorPreview.h"
#include "lumora/Scenes/Editor/EditorRouter.h"
#include "lumora/Scenes/Location/LocationController.h"
#include "lumora/Scenes/Location/Photos/LocationPhotosController.h"
#include "lumora/Scenes/Location/Photos/PhotoPreviewCollectionCell.h"
#include "lumora/Scenes/Location/Photos/Preview/PhotoPreviewController.h"
#include "lumora/Scenes/Location/Photos/Preview/PhotoPreviewViewModel.h"
#include "lumora/Scenes/PhotoLibrary/PhotoCollectionCell.h"

namespace gallery {
namespace {

namespace fs = std::filesystem;
using kit::ui::Gallery;
using Access = SampleLibrary::Access;

// Copies of the first garden photos that carry places, in a folder beside the shared samples so
// the other screens' libraries stay as they are. Made once; the album the source lists.
fs::path locatedFolder(SampleLibrary& library) {
    // The folder sits beside the library root, not inside it, and is named Places.
    const fs::path folder = library.root().parent_path() / "Places";
    // Existence alone counts as made. A folder left by an earlier run is reused as it is, even if
    // it holds fewer copies.
    if (fs::exists(folder)) return folder;
    fs::create_directories(folder);
    // Each latitude and longitude pair goes to one garden photo in turn, so at most six copies are
    // made.
    const kit::photos::GeoPoint places[] = {{48.8584, 2.2945},   {41.8902, 12.4922},
                                            {35.0116, 135.7681}, {-33.8568, 151.2153},
                                            {40.6892, -74.0445}, {51.5007, -0.1246}};
    // Paths are gathered and sorted because directory order is unspecified; sorting picks the same
    // photos on every run.
    std::vector<fs::path> garden;
    for (const auto& entry : fs::directory_iterator(library.folder("Garden")))
        garden.push_back(entry.path());
    std::sort(garden.begin(), garden.end());
    // Stops at the shorter list: with four garden photos, only the first four places are used.
    for (std::size_t i = 0; i < std::size(places) && i < garden.size(); ++i) {
        const fs::path copy = folder / garden[i].filename();
        // The error_code overloads keep copying and timestamp calls from throwing.
        std::error_code ignored;
        fs::copy_file(garden[i], copy, ignored);
        const auto taken = fs::last_write_time(garden[i], ignored);
        // Writing the location rewrites the copy and moves its write time, which is why the
        // original's time was read beforehand.
        kit::photos::setLocation(copy, places[i]);
        // Without EXIF the library dates a photo by its file time; keep the original's.
        fs::last_write_time(copy, taken, ignored);
    }
    return folder;
}

// Yields the location screen only when it is the top of a navigation controller at the window's
// root; otherwise null.
LocationController* locationIn(kit::ui::Window& window) {
    auto* navigation = dynamic_cast<kit::ui::NavigationController*>(window.rootViewController());
    return navigation ? dynamic_cast<LocationController*>(navigation->topViewController())
                      : nullptr;
}

// Only a location screen with exactly one child gives a source. With none or several it yields
// null, so the callers' waits keep polling.
LocationPhotosController* photosIn(LocationController& screen) {
    return screen.children().size() == 1
               ? dynamic_cast<LocationPhotosController*>(screen.children().front().get())
               : nullptr;
}

// isHidden checks only the widget's own flag, not its ancestors'. A null widget counts as not
// shown.
bool visible(QWidget* widget) {
    return widget && !widget->isHidden();
}

// Every photo in view drawn, the cover gone.
bool gridShown(LocationPhotosController& photos) {
    // An empty grid or a cover still shown means the photos have not arrived yet.
    kit::ui::CollectionView* grid = photos.grid();
    if (grid->cellCount() == 0 || visible(photos.blurCoverView())) return false;
    for (int i = 0; i < grid->cellCount(); ++i) {
        // cellAt may give null for an index without a cell; such indexes are skipped, and only
        // existing cells showing a placeholder hold the wait.
        auto* cell = photos.cellAt(i);
        if (cell && cell->photoImageView()->showsPlaceholder()) return false;
    }
    // Even with every cell drawn, the grid counts as shown only once the filters view exists.
    return photos.filtersView() != nullptr;
}

bool noContentShown(LocationPhotosController& photos) {
    // The stopped activity indicator separates "nothing found" from a label shown while loading is
    // still running.
    return visible(photos.noContentLabel()) && !photos.activity()->isAnimating();
}

// Both the label and the settings button must be shown, with loading finished.
bool noAccessShown(LocationPhotosController& photos) {
    return visible(photos.noAccessLabel()) && visible(photos.goToSettingsButton()) &&
           !photos.activity()->isAnimating();
}

// The location screen as the editor opens it for two photos, switched to the photos source
// once the map is embedded, with a library of `access` to `folders`; `ready` says when the
// source shows its state.
Gallery::Builder photosScreen(SampleLibrary& library, Access access,
                              std::function<std::vector<fs::path>()> folders,
                              std::function<bool(LocationPhotosController&)> ready) {
    // The library is captured by reference, hence the header's lifetime rule. Each call builds a
    // fresh app. `folders` runs per call, so the located copies are made on the first render, and
    // an empty function gives an empty folder list.
    return [&library, access, folders, ready](QSize size) -> std::unique_ptr<kit::ui::Window> {
        AppDelegate& app = library.app(access, folders ? folders() : std::vector<fs::path>{});
        auto window = appWindow(app, size);
        EditorController* editor = window ? editorIn(*window) : nullptr;
        // Without an editor or its router, the window is returned as the app opened it.
        if (!editor || !editor->router) return window;
        LocationViewModel::Configuration configuration;
        // Two thumbnails and two placeholder assets, kept equal in count.
        configuration.selectedImages = SampleLibrary::thumbnails(2);
        configuration.selectedAssets = EditorPreviewUseCases::placeholderAssets(2);
        editor->router->navigate(EditorSegue::toSetLocation(std::move(configuration)));
        LocationController* screen = nullptr;
        // One child means the map has been embedded and its swap has ended. Switching earlier
        // would race that swap.
        if (!settleUntil([&] {
                screen = locationIn(*window);
                return screen && screen->children().size() == 1;
            })) {
            warn("the location screen");
            return window;
        }
        // As a click on the segment does.
        kit::ui::SegmentedControl* control = screen->locationSourceSegmentedControl();
        // Index 2 is the photos source, the same index that addLocationScreens gives its photos
        // screen.
        control->setSelectedIndex(2);
        emit control->selectedIndexChanged(2);
        if (!settleUntil([&] {
                LocationPhotosController* photos = photosIn(*screen);
                // The view model is checked before `ready`, since the predicates read state the
                // source fills in.
                return photos && photos->viewModel && ready(*photos);
            }))
            warn("the photos source");
        return window;
    };
}

}  // namespace

// Adds three photos-source screens, then the preview screens. All three use the same builder and
// differ in access, folders and predicate.
void addLocationPhotosScreens(Gallery& gallery, SampleLibrary& library) {
    // The located copies among the trips, which have none: only the copies are listed.
    gallery.addScreen(
        QStringLiteral("location-photos-grid"),
        photosScreen(
            library, Access::limited,
            [&library] {
                return std::vector<fs::path>{locatedFolder(library), library.folder("Trips")};
            },
            gridShown));
    // Only Trips, whose photos carry no places, so the source has nothing to list.
    gallery.addScreen(
        QStringLiteral("location-photos-no-content"),
        photosScreen(
            library, Access::limited,
            [&library] { return std::vector<fs::path>{library.folder("Trips")}; }, noContentShown));
    // Declined access with an empty folders function, so the builder passes no folders.
    gallery.addScreen(QStringLiteral("location-photos-no-access"),
                      photosScreen(library, Access::declined, {}, noAccessShown));
    addPhotoPreviewScreens(gallery, library);
}

// The photo preview over the location screen, as the photos source opens it: the newest sample
// photo, at `place` when given. Without `photoLoads` the library never answers for the photo, so
// the preview waits for it.
namespace {
namespace preview_screens {

using kit::ui::Gallery;
using Access = SampleLibrary::Access;

// The library, except that a photo's image never comes.
class PhotoNeverComes : public ForwardingPhotoLibrary {
public:
    using ForwardingPhotoLibrary::ForwardingPhotoLibrary;
    // Every other call is forwarded. An image request subscribes to an observable that never emits
    // nor completes, so the preview stays in its loading state.
    rx::Single<AssetImagePtr> image(const kit::photos::Asset&,
                                    kit::photos::PixelSize) const override {
        return rx::Single<AssetImagePtr>::fromObservable(rx::Observable<AssetImagePtr>::never());
    }
};

// The same lookup as locationIn: the location screen only when it is the top of a root navigation
// controller.
LocationController* locationScreenIn(kit::ui::Window& window) {
    auto* navigation = dynamic_cast<kit::ui::NavigationController*>(window.rootViewController());
    return navigation ? dynamic_cast<LocationController*>(navigation->topViewController())
                      : nullptr;
}

// Builds the preview screen. The photo's location is replaced by `place` (cleared when nullopt),
// and the repository is wrapped when `photoLoads` is false.
Gallery::Builder previewScreen(SampleLibrary& library, std::optional<kit::photos::GeoPoint> place,
                               bool photoLoads,
                               std::function<bool(PhotoPreviewController&)> ready) {
    return [&library, place, photoLoads, ready](QSize size) -> std::unique_ptr<kit::ui::Window> {
        AppDelegate& app = library.app(Access::whole);
        di::Container& container = *app.dependencyContainer();
        // The wrapper is registered before appWindow, so the screens built from the container
        // receive it. If no repository resolves, nothing is replaced and the photo loads normally.
        if (!photoLoads) {
            if (auto real = container.resolve<PhotoLibraryRepositoryType>())
                container.registerInstance<PhotoLibraryRepositoryType>(
                    std::make_shared<PhotoNeverComes>(real.value()));
        }
        auto window = appWindow(app, size);
        EditorController* editor = window ? editorIn(*window) : nullptr;
        if (!editor || !editor->router) return window;
        // The newest photo of the whole library. An empty library leaves the screen at the editor
        // with a warning.
        const auto photos = newestPhotos(app, 1);
        if (photos.empty()) {
            warn("the photo preview's photo");
            return window;
        }
        LocationViewModel::Configuration configuration;
        configuration.selectedImages = SampleLibrary::thumbnails(2);
        configuration.selectedAssets = EditorPreviewUseCases::placeholderAssets(2);
        editor->router->navigate(EditorSegue::toSetLocation(std::move(configuration)));
        LocationController* screen = nullptr;
        if (!settleUntil([&] {
                screen = locationScreenIn(*window);
                return screen && screen->children().size() == 1;
            })) {
            warn("the location screen");
            return window;
        }

        // What the photos source's router leaves in the container before its segue.
        kit::photos::Asset asset = photos.front();
        // Assigning nullopt clears any location the photo had, which the no-location screen relies
        // on.
        asset.location = place;
        // Registered before the storyboard instantiates the preview, which resolves this
        // configuration. With perRequest, each resolution gets a fresh copy of the asset and a
        // location handler that discards its argument.
        container.registerFactory<PhotoPreviewViewModel::Configuration>(
            di::Scope::perRequest, [asset](di::Resolver&) {
                auto preview = std::make_shared<PhotoPreviewViewModel::Configuration>();
                preview->asset = asset;
                preview->setLocationHandler = [](Location) {};
                return preview;
            });
        auto preview =
            screen->storyboard()->instantiateViewController(QStringLiteral("PhotoPreview"));
        // If the storyboard yields nothing, the window is returned without a warning.
        if (!preview) return window;
        // Over-full-screen presentation keeps the location screen in place beneath the preview.
        preview->setModalPresentationStyle(kit::ui::ModalPresentationStyle::overFullScreen);
        screen->present(preview, true);
        // The cast relies on the PhotoPreview identifier producing a PhotoPreviewController.
        auto* controller = static_cast<PhotoPreviewController*>(preview.get());
        // The controller's screen() must exist before `ready` reads its store.
        if (!settleUntil([&] { return controller->screen() && ready(*controller); }))
            warn("the photo preview");
        return window;
    };
}

// The photo, its map and the address lookup's outcome are all shown.
bool settled(PhotoPreviewController& preview) {
    // Either address outcome counts, but an alert still on show means the state is not settled.
    const auto& state = preview.store()->state();
    return state.photo && state.mapSnapshot && (state.address || state.addressNotFound) &&
           !preview.presentedAlert();
}

}  // namespace preview_screens
}  // namespace

// Four preview screens. The tower point serves the loading and address cases.
void addPhotoPreviewScreens(Gallery& gallery, SampleLibrary& library) {
    using namespace preview_screens;
    const kit::photos::GeoPoint tower{48.8584, 2.2945};
    // The photo never loads here, so only the map snapshot is awaited; waiting for settled would
    // time out.
    gallery.addScreen(QStringLiteral("photo-preview-loading"),
                      previewScreen(library, tower, false, [](PhotoPreviewController& preview) {
                          return preview.store()->state().mapSnapshot.has_value();
                      }));
    gallery.addScreen(QStringLiteral("photo-preview-address"),
                      previewScreen(library, tower, true, [](PhotoPreviewController& preview) {
                          // A found address is required on top of settled, so a not-found result
                          // does not pass.
                          return settled(preview) && preview.store()->state().address;
                      }));
    // Out in the Atlantic: no place near enough to name.
    gallery.addScreen(QStringLiteral("photo-preview-no-address"),
                      previewScreen(library, kit::photos::GeoPoint{30.0, -40.0}, true,
                                    [](PhotoPreviewController& preview) {
                                        // Settled with addressNotFound set, the outcome the
                                        // open-ocean point is there to produce.
                                        return settled(preview) &&
                                               preview.store()->state().addressNotFound;
                                    }));
    gallery.addScreen(
        QStringLiteral("photo-preview-no-location"),
        previewScreen(library, std::nullopt, true, [](PhotoPreviewController& preview) {
            // With no location, the preview shows an alert, so settled (which requires no alert)
            // is not used. The photo plus the alert mark the state.
            return preview.store()->state().photo && preview.presentedAlert();
        }));
}

}  // namespace gallery
