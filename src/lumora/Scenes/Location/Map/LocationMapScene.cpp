/*
 * Wires the map source into the dependency container: a per-request context that serves the use
 * cases, a per-request view model built from that context, and the screen. The screen's setup
 * fills in the tile service, the view model, the router and the settings action, in that order.
 */
#include "lumora/Scenes/Location/Map/LocationMapScene.h"

#include "di/Container.h"
#include "kit/maps/view/TileService.h"
#include "kit/services/UserDefaults.h"
#include "lumora/Scenes/Location/Map/LocationMapContext.h"
#include "lumora/Scenes/Location/Map/LocationMapController.h"
#include "lumora/Scenes/Location/Map/LocationMapRouter.h"
#include "lumora/Scenes/Location/Map/LocationMapViewModel.h"
#include "lumora/Scenes/Settings/OpenSettings.h"

void registerLocationMapScene(di::Container& container) {
    container.autoRegister<LocationMapContext, LocationRepositoryType>(di::Scope::perRequest)
        .implements<LocationMapUseCases>();
    container
        .autoRegister<LocationMapViewModel, LocationMapUseCases,
                      LocationViewModel::EmbedScreenConfiguration, kit::services::UserDefaults>(
            di::Scope::perRequest,
            [](std::shared_ptr<LocationMapUseCases> context,
               std::shared_ptr<LocationViewModel::EmbedScreenConfiguration> configuration,
               std::shared_ptr<kit::services::UserDefaults> defaults) {
                // The view model takes the configuration by reference and keeps only its selection
                // stream and its setter.
                return std::make_shared<LocationMapViewModel>(std::move(context), *configuration,
                                                              std::move(defaults));
            });
    container.registerScreen<LocationMapController>(
        "LocationMap", [](LocationMapController& controller, di::Container& from) {
            // Tiles are optional: when none resolve, the screen keeps its null tile service.
            if (auto tiles = from.resolve<kit::maps::TileService>())
                controller.tileService = tiles.value();
            auto viewModel = from.resolve<LocationMapViewModel>();
            // Without a view model, the setup stops here and the screen gets neither a router nor
            // a settings action.
            if (!viewModel) return;
            controller.viewModel = viewModel.value();
            // Not owning: the container lives as long as the process, longer than any screen.
            std::shared_ptr<di::Container> unowned(std::shared_ptr<void>(), &from);
            // The router reaches the container through that empty-owner aliasing pointer, so
            // releasing the router never deletes the container.
            controller.router = std::make_unique<LocationMapRouter>(unowned, &controller);
            // Lumora's settings page, where the use of this computer's position is switched.
            std::weak_ptr<kit::ui::ViewController> weak = controller.weak_from_this();
            // The screen is held weakly, so the controller does not keep itself alive through its
            // own member. Once the screen is gone, the call does nothing.
            controller.openLocationSettings = [weak] {
                if (auto screen = weak.lock()) openSettings(*screen);
            };
        });
}
