#include "gallery/LocationListScreens.h"

#include <atomic>
#include <functional>
#include <memory>

#include "di/Container.h"
#include "gallery/EditingScreens.h"
#include "gallery/SampleLibrary.h"
#include "gallery/ScreenSupport.h"
#include "kit/ui/ActivityIndicator.h"
#include "kit/ui/Gallery.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/SegmentedControl.h"
#include "kit/ui/TableView.h"
#include "lumora/AppDelegate.h"
#include "lumora/Platform/LocationUsage/LocationUsageRepository.h"
#include "lumora/Scenes/Editor/EditorController.h"
#include "lumora/Scenes/Editor/EditorPreview.h"
#include "lumora/Scenes/Editor/EditorRouter.h"
#include "lumora/Scenes/Location/List/LocationListController.h"
#include "lumora/Scenes/Location/List/LocationUsageCell.h"
#include "lumora/Scenes/Location/List/MapSnapshotImageView.h"
#include "lumora/Scenes/Location/LocationController.h"

namespace gallery {
namespace {

using kit::ui::Gallery;
using Access = SampleLibrary::Access;

// A history as a traveller's would be: two favourites with full postal addresses, recent
// places named by the offline geocoder, and one in the open ocean that has no address.
struct Place {
    Location location;
    std::optional<Address> address;  // replaces the geocoder's, when given
    bool favorite = false;
};

const Location kKyoto{35.0116, 135.7681};

std::vector<Place> samplePlaces() {
    return {
        {{-30.5, -120.25}, std::nullopt, false},
        {{47.3769, 8.5417}, std::nullopt, false},
        {kKyoto, std::nullopt, false},
        {{38.7077, -9.1365},
         Address("Lisbon", "Portugal", std::string("Rua Augusta"), std::string("24"),
                 std::string("1100-048")),
         true},
        {{48.8584, 2.2945},
         Address("Paris", "France", std::string("Avenue Anatole France"), std::string("5"),
                 std::string("75007")),
         true},
    };
}

std::shared_ptr<LocationUsageRepositoryType> usageStore(AppDelegate& app) {
    auto store = app.dependencyContainer()->resolve<LocationUsageRepositoryType>();
    return store ? store.value() : nullptr;
}

std::vector<LocationUsage> currentUsages(LocationUsageRepositoryType& store) {
    std::vector<LocationUsage> usages;
    store.allLocationUsage()
        .take(1)
        .subscribe([&usages](const std::vector<LocationUsageWithImage>& all) {
            for (const auto& pair : all) usages.push_back(pair.first);
        })
        .dispose();
    return usages;
}

void clearHistory(LocationUsageRepositoryType& store) {
    for (const auto& usage : currentUsages(store)) store.deleteUsage(usage);
}

// Records every sample place through the store as confirming an update does (real offline
// geocoding and map snapshots), then gives the favourites their marks and full addresses.
bool stageHistory(LocationUsageRepositoryType& store) {
    clearHistory(store);
    for (const Place& place : samplePlaces()) {
        auto finished = std::make_shared<std::atomic<bool>>(false);
        store.writeRecentUsed(place.location)
            .subscribe([finished] { *finished = true; },
                       [finished](rx::Error) { *finished = true; });
        if (!settleUntil([finished] { return finished->load(); })) return false;
    }
    for (const Place& place : samplePlaces()) {
        for (LocationUsage usage : currentUsages(store)) {
            if (!(usage.location == place.location)) continue;
            if (place.address) usage.address = place.address;
            usage.isFavorite = place.favorite;
            store.upsertUsage(usage);
        }
    }
    return true;
}

LocationController* locationIn(kit::ui::Window& window) {
    auto* navigation = dynamic_cast<kit::ui::NavigationController*>(window.rootViewController());
    return navigation ? dynamic_cast<LocationController*>(navigation->topViewController())
                      : nullptr;
}

LocationListController* listIn(LocationController& screen) {
    return screen.children().size() == 1
               ? dynamic_cast<LocationListController*>(screen.children().front().get())
               : nullptr;
}

// The list has its sections and every row with a place has drawn its snapshot.
bool listShown(LocationListController& list) {
    return !list.activity()->isAnimating() && list.viewModel;
}

using Step = std::function<bool(LocationController&, LocationListController&)>;

// The location screen as the editor opens it for three photos, switched to the list once the
// map is embedded; `prepare` sets up the history first and `step` brings the list into the
// state to show.
Gallery::Builder listScreen(SampleLibrary& library,
                            std::function<bool(LocationUsageRepositoryType&)> prepare,
                            std::function<Step()> makeStep = {}) {
    return [&library, prepare, makeStep](QSize size) -> std::unique_ptr<kit::ui::Window> {
        AppDelegate& app = library.app(Access::whole);
        auto store = usageStore(app);
        if (!store || !prepare(*store)) warn("the usage history");
        auto window = appWindow(app, size);
        EditorController* editor = window ? editorIn(*window) : nullptr;
        if (!editor || !editor->router) return window;
        LocationViewModel::Configuration configuration;
        configuration.selectedImages = SampleLibrary::thumbnails(3);
        configuration.selectedAssets = EditorPreviewUseCases::placeholderAssets(3);
        editor->router->navigate(EditorSegue::toSetLocation(std::move(configuration)));
        LocationController* screen = nullptr;
        if (!settleUntil([&] {
                screen = locationIn(*window);
                return screen && screen->children().size() == 1;
            })) {
            warn("the location screen");
            return window;
        }
        // As a click on the segment does.
        kit::ui::SegmentedControl* control = screen->locationSourceSegmentedControl();
        control->setSelectedIndex(1);
        emit control->selectedIndexChanged(1);
        const Step step = makeStep ? makeStep() : Step();
        if (!settleUntil([&] {
                LocationListController* list = listIn(*screen);
                return list && listShown(*list) && (!step || step(*screen, *list));
            }))
            warn("the usage list");
        return window;
    };
}

// Kyoto chosen, as after a click on its row.
Step kyotoSelected() {
    return [](LocationController& screen, LocationListController& list) {
        screen.viewModel->embedScreenConfiguration.setSelectedLocation(kKyoto);
        for (const auto& section : list.shownSections()) {
            for (const auto& item : section.items) {
                if (item.isSelected) return true;
            }
        }
        return false;
    };
}

// The pointer over the first recent place: its delete button at the trailing edge.
Step deleteOffered() {
    return [](LocationController&, LocationListController& list) {
        const auto& sections = list.shownSections();
        if (sections.empty()) return false;
        const QString id = QString::fromStdString(sections.back().items.front().identity());
        if (!list.tableView()->trailingActionsView() ||
            !list.tableView()->trailingActionsView()->isVisible())
            list.tableView()->showTrailingActions(id);
        return list.tableView()->trailingActionsView() &&
               list.tableView()->trailingActionsView()->isVisible();
    };
}

}  // namespace

void addLocationListScreens(Gallery& gallery, SampleLibrary& library) {
    gallery.addScreen(QStringLiteral("location-list-places"),
                      listScreen(library, stageHistory, [] { return kyotoSelected(); }));
    gallery.addScreen(QStringLiteral("location-list-swipe-actions"),
                      listScreen(library, stageHistory, [] { return deleteOffered(); }));
    gallery.addScreen(QStringLiteral("location-list-empty"),
                      listScreen(library, [](LocationUsageRepositoryType& store) {
                          clearHistory(store);
                          return true;
                      }));
}

}  // namespace gallery
