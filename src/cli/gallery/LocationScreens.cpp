/*
 * Registers gallery screens of the location screen: its three sources, the map's pin, type menu
 * and return button, the search in several cases, the confirmation and failure alerts, each map
 * type, and denied permission. locationScreen opens the app at the editor and routes to
 * set-location with placeholder photos. It waits until the map is embedded, then polls a Steps
 * predicate until it reports the state reached. Most steps are stateful closures that keep their
 * progress in shared pointers, so each render makes them afresh. The optional `before` and
 * `compose` hooks change settings and the dependency container before the window is built.
 */
#include "gallery/LocationScreens.h"

#include <QLineEdit>
#include <functional>

#include "di/Container.h"
#include "gallery/EditingScreens.h"
#include "gallery/SampleLibrary.h"
#include "gallery/ScreenSupport.h"
#include "kit/location/LocationManager.h"
#include "kit/maps/view/MapView.h"
#include "kit/services/UserDefaults.h"
#include "kit/ui/ActivityIndicator.h"
#include "kit/ui/AlertController.h"
#include "kit/ui/Button.h"
#include "kit/ui/CheckMenu.h"
#include "kit/ui/Gallery.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/SegmentedControl.h"
#include "kit/ui/Strings.h"
#include "lumora/AppDelegate.h"
#include "lumora/Scenes/Editor/EditorController.h"
#include "lumora/Scenes/Editor/EditorPreview.h"
#include "lumora/Scenes/Editor/EditorRouter.h"
#include "lumora/Scenes/Location/LocationController.h"
#include "lumora/Scenes/Location/Map/LocationMapController.h"
#include "lumora/Scenes/Location/Map/MapSearch/MapSearch.h"
#include "lumora/Scenes/Location/Map/MapSearch/MapSearchController.h"
#include "lumora/Scenes/Location/Map/MapSearch/MapSearchItem.h"
#include "lumora/Scenes/Location/Map/MapSearch/MapSearchScene.h"
#include "lumora/Views/ConfirmSelection.h"
#include "lumora/Views/MenuButton.h"

namespace gallery {
namespace {

using kit::ui::Gallery;
using Access = SampleLibrary::Access;
using MapType = LocationMapViewModel::MapType;

// The point used for the located first photo, the confirmed location, and the pin that is panned
// out of view.
const Location kTower{48.8584, 2.2945};

// References handed to each step on every poll. They are valid only while the builder call that
// made them runs.
struct Opened {
    kit::ui::Window& window;
    LocationController& screen;
};

LocationController* locationIn(kit::ui::Window& window) {
    auto* navigation = dynamic_cast<kit::ui::NavigationController*>(window.rootViewController());
    return navigation ? dynamic_cast<LocationController*>(navigation->topViewController())
                      : nullptr;
}

kit::ui::AlertController* topAlert(kit::ui::Window& window) {
    return topIn<kit::ui::AlertController>(window);
}

// Only the first child is checked, so this is null with no children or when another source is
// first.
LocationMapController* mapIn(LocationController& screen) {
    return screen.children().empty()
               ? nullptr
               : dynamic_cast<LocationMapController*>(screen.children().front().get());
}

// The location screen as the editor opens it for `count` photos (the first at the Eiffel Tower
// when `located`); `steps` bring it into the state to show and say when it is there.
// `steps` makes the steps afresh for each size, as they keep their progress.
using Steps = std::function<bool(Opened)>;
// With no steps, the screen counts as ready as soon as the map is embedded.
Gallery::Builder locationScreen(SampleLibrary& library, std::size_t count, bool located,
                                std::function<Steps()> makeSteps = {},
                                std::function<void(kit::services::UserDefaults&)> before = {},
                                std::function<void(di::Container&)> compose = {}) {
    return [&library, count, located, makeSteps, before, compose](QSize size) {
        // Made at the start of each call, so a step's progress from one size does not carry into
        // the next.
        const Steps steps = makeSteps ? makeSteps() : Steps();
        AppDelegate& app = library.app(Access::whole);
        // Settings are changed before compose and before the window, so the screens read them as
        // they start.
        if (before) {
            if (auto defaults = app.dependencyContainer()->resolve<kit::services::UserDefaults>())
                before(*defaults.value());
        }
        if (compose) compose(*app.dependencyContainer());
        auto window = appWindow(app, size);
        EditorController* editor = window ? editorIn(*window) : nullptr;
        if (!editor || !editor->router) return window;
        LocationViewModel::Configuration configuration;
        configuration.selectedImages = SampleLibrary::thumbnails(count);
        configuration.selectedAssets = EditorPreviewUseCases::placeholderAssets(count);
        // Only the first asset is located, and only when there is one.
        if (located && count > 0)
            configuration.selectedAssets.front().location =
                kit::photos::GeoPoint{kTower.latitude, kTower.longitude};
        editor->router->navigate(EditorSegue::toSetLocation(std::move(configuration)));
        LocationController* screen = nullptr;
        if (!settleUntil([&] {
                // Every state starts from the map, embedded once its swap has ended.
                screen = locationIn(*window);
                return screen && mapIn(*screen) && screen->children().size() == 1;
            })) {
            warn("the location screen");
            return window;
        }
        // The steps are polled until they report their state. A timeout only warns.
        if (steps && !settleUntil([&] { return steps({*window, *screen}); }))
            warn("the location screen's state");
        return window;
    };
}

// Runs `action` once, then waits for `done`.
std::function<bool(Opened)> once(std::function<void(Opened)> action,
                                 std::function<bool(Opened)> done) {
    // The flag is shared by the returned closure's copies. The action runs on the first poll only,
    // while `done` is checked on every poll, including the first.
    auto ran = std::make_shared<bool>(false);
    return [ran, action, done](Opened opened) {
        if (!*ran) {
            *ran = true;
            action(opened);
        }
        return done(opened);
    };
}

std::function<bool(Opened)> showSource(int index) {
    return once(
        [index](Opened opened) {
            // As a click on the segment does.
            kit::ui::SegmentedControl* control = opened.screen.locationSourceSegmentedControl();
            control->setSelectedIndex(index);
            emit control->selectedIndexChanged(index);
        },
        [index](Opened opened) {
            // The map source is done once the map is first again. Any other source is done when a
            // single non-map child is embedded.
            return index == 0 ? mapIn(opened.screen) != nullptr
                              : opened.screen.children().size() == 1 && !mapIn(opened.screen);
        });
}

std::function<bool(Opened)> pinShown() {
    return [](Opened opened) {
        LocationMapController* map = mapIn(opened.screen);
        // No action here: this waits until the located photo's pin is placed and the map has
        // stopped animating.
        return map && map->pin() && !map->mapView()->isAnimating();
    };
}

std::function<bool(Opened)> mapType(MapType type) {
    return once(
        [type](Opened opened) {
            if (auto* map = mapIn(opened.screen)) map->viewModel->changeMapType(type);
        },
        [type](Opened opened) {
            auto* map = mapIn(opened.screen);
            // The change goes through the view model. It counts as done once the map view shows
            // the platform type mapped from `type`.
            return map && map->pin() &&
                   map->mapView()->mapType() == LocationMapViewModel::platformType(type);
        });
}

std::function<bool(Opened)> menuOpen() {
    return once(
        [](Opened opened) {
            LocationMapController* map = mapIn(opened.screen);
            if (!map) return;
            MenuButton* button = map->mapModeMenuButton()->hostedView();
            // Opened leftwards, as a screen edge beside the window would have it.
            const int width = button->menu()->sizeHint().width();
            button->menu()->popup(
                button->mapToGlobal(QPoint(button->width() - width, button->height() + 4)));
        },
        [](Opened opened) {
            auto* map = mapIn(opened.screen);
            return map && map->mapModeMenuButton()->hostedView()->menu()->isVisible();
        });
}

std::function<bool(Opened)> pinOutOfView() {
    return once(
        [](Opened opened) {
            // Moves the centre half a degree of longitude east of the pin without animation, which
            // should reveal the return-to-pin button.
            if (auto* map = mapIn(opened.screen))
                map->mapView()->setCenterCoordinate({kTower.latitude, kTower.longitude + 0.5},
                                                    false);
        },
        [](Opened opened) {
            auto* map = mapIn(opened.screen);
            return map && map->returnToPinButton()->isVisible();
        });
}

std::function<bool(Opened)> permissionDenied() {
    return once(
        [](Opened opened) {
            // With denied status stored by this screen's `before` hook, tapping my-location should
            // raise an alert.
            if (auto* map = mapIn(opened.screen)) map->myLocationButton()->click();
        },
        [](Opened opened) { return opened.screen.presentedAlert() || topAlert(opened.window); });
}

std::function<bool(Opened)> confirmation() {
    return once(
        [](Opened opened) {
            // The location is set straight on the embedded configuration, and the confirm handler
            // is called as a tap would call it. Any presented alert then marks the state.
            opened.screen.viewModel->embedScreenConfiguration.setSelectedLocation(kTower);
            opened.screen.confirmSelectionView()->onConfirmTap()();
        },
        [](Opened opened) { return opened.screen.presentedAlert() != nullptr; });
}

// The placeholder photos are not in the library, so writing them fails.
std::function<bool(Opened)> failure() {
    // A three-phase step whose phase is kept in a shared int. Phase 0 confirms a location. Phase 1
    // waits for a two-action alert and taps its first action. Phase 2 waits for a one-action alert
    // with the activity indicator stopped. Each action returns false, so the next poll sees its
    // results.
    auto step = std::make_shared<int>(0);
    return [step](Opened opened) {
        kit::ui::AlertController* alert = opened.screen.presentedAlert();
        if (*step == 0) {
            *step = 1;
            opened.screen.viewModel->embedScreenConfiguration.setSelectedLocation(kTower);
            opened.screen.confirmSelectionView()->onConfirmTap()();
            return false;
        }
        if (*step == 1 && alert && alert->actions().size() == 2) {
            *step = 2;
            alert->tapAction(alert->actions().front().title);
            return false;
        }
        return *step == 2 && alert && alert->actions().size() == 1 &&
               !opened.screen.activity()->isAnimating();
    };
}

MapSearchController* searchIn(kit::ui::Window& window) {
    return topIn<MapSearchController>(window);
}

// The search over the map with `typed` in its field, once the rows for it are there.
std::function<bool(Opened)> search(QString typed, std::function<bool(MapSearch&)> ready) {
    auto typedYet = std::make_shared<bool>(false);
    // One flag serves two purposes. Until the search controller appears, each poll clicks the
    // search button. Once the search view exists, the text is set on one poll, and later polls go
    // to `ready`.
    return [typed, ready, typedYet](Opened opened) {
        MapSearchController* search = searchIn(opened.window);
        if (!search) {
            if (auto* map = mapIn(opened.screen); map && !*typedYet) map->searchButton()->click();
            return false;
        }
        MapSearch* view = search->searchView();
        if (!view) return false;
        if (!*typedYet) {
            *typedYet = true;
            // An empty `typed` leaves the field untouched, giving the empty search screen.
            if (!typed.isEmpty()) view->textField()->setText(typed);
            // Returns false after typing so the rows for the text have a poll or more to arrive.
            return false;
        }
        return ready(*view);
    };
}

}  // namespace

// Each screen picks a photo count and whether the first photo is located. Map-detail screens use
// one located photo so a pin exists.
void addLocationScreens(Gallery& gallery, SampleLibrary& library) {
    gallery.addScreen(QStringLiteral("location-map"), locationScreen(library, 3, false));
    gallery.addScreen(QStringLiteral("location-list"),
                      locationScreen(library, 3, false, [=] { return showSource(1); }));
    gallery.addScreen(QStringLiteral("location-photos"),
                      locationScreen(library, 3, false, [=] { return showSource(2); }));
    gallery.addScreen(QStringLiteral("location-map-pin"),
                      locationScreen(library, 1, true, [=] { return pinShown(); }));
    gallery.addScreen(QStringLiteral("location-map-type-menu"),
                      locationScreen(library, 1, true, [=] { return menuOpen(); }));
    gallery.addScreen(QStringLiteral("location-map-return-to-pin"),
                      locationScreen(library, 1, true, [=] { return pinOutOfView(); }));
    gallery.addScreen(QStringLiteral("location-search-empty"),
                      locationScreen(library, 2, false,
                                     [] { return search({}, [](MapSearch&) { return true; }); }));
    gallery.addScreen(QStringLiteral("location-search-places"),
                      locationScreen(library, 2, false, [] {
                          return search(QStringLiteral("Paris"),
                                        [](MapSearch& view) { return view.items().size() > 1; });
                      }));
    // A place found by another of its names says so; a region after a comma narrows the list.
    gallery.addScreen(QStringLiteral("location-search-other-name"),
                      locationScreen(library, 2, false, [] {
                          return search(QStringLiteral("Islamabad"),
                                        [](MapSearch& view) { return view.items().size() > 1; });
                      }));
    gallery.addScreen(QStringLiteral("location-search-qualified"),
                      locationScreen(library, 2, false, [] {
                          return search(QStringLiteral("Cambridge, UK"),
                                        [](MapSearch& view) { return view.items().size() > 1; });
                      }));
    gallery.addScreen(QStringLiteral("location-search-coordinate"),
                      locationScreen(library, 2, false, [] {
                          return search(QStringLiteral("48.8584, 2.2945"),
                                        [](MapSearch& view) { return !view.items().empty(); });
                      }));
    // Without a network the places still come from the offline gazetteer.
    gallery.addScreen(
        QStringLiteral("location-search-offline"),
        locationScreen(
            library, 2, false,
            [] {
                return search(QStringLiteral("Paris"),
                              [](MapSearch& view) { return view.items().size() > 1; });
            },
            {},
            [](di::Container& container) {
                // A reachability stream that emits only false, registered under the network tag
                // before the window, so the search runs offline.
                container.registerInstance(
                    std::make_shared<rx::Observable<bool>>(rx::Observable<bool>::just(false)),
                    kNetworkReachabilityTag);
            }));
    gallery.addScreen(QStringLiteral("location-confirmation"),
                      locationScreen(library, 3, false, [=] { return confirmation(); }));
    gallery.addScreen(QStringLiteral("location-update-failed"),
                      locationScreen(library, 2, false, [=] { return failure(); }));
    // One screen per map type, each named after that type's analytics value.
    for (MapType type : LocationMapViewModel::kMapTypes) {
        gallery.addScreen(
            QStringLiteral("location-map-%1")
                .arg(QString::fromStdString(LocationMapViewModel::analyticsValue(type))),
            locationScreen(library, 1, true, [=] { return mapType(type); }));
    }
    gallery.addScreen(
        QStringLiteral("location-permission-denied"),
        locationScreen(
            library, 1, true, [=] { return permissionDenied(); },
            [](kit::services::UserDefaults& defaults) {
                // Last: the stored answer and map type would reach the screens
                // after it, as they share the gallery's settings.
                defaults.setData(LocationMapViewModel::kMapTypeKey,
                                 LocationMapViewModel::encodedMapType(MapType::standard));
                // The status is stored as the enum's integer value.
                defaults.setInteger(kit::location::LocationManager::kAuthorizationKey,
                                    std::int64_t(kit::location::AuthorizationStatus::denied));
            }));
}

}  // namespace gallery
