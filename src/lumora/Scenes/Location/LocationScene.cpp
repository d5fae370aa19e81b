/*
 * Wires the location screen into the dependency container. The scene context is registered per
 * request and offered as LocationUseCases. The view model is built per request from a resolved
 * Configuration and those use cases. The "Location" screen's completion attaches a view model and
 * a router to the controller; if the view model cannot be resolved, the controller gets neither.
 */
#include "lumora/Scenes/Location/LocationScene.h"

#include "di/Container.h"
#include "lumora/Scenes/Location/LocationContext.h"
#include "lumora/Scenes/Location/LocationController.h"
#include "lumora/Scenes/Location/LocationRouter.h"
#include "lumora/Scenes/Location/LocationViewModel.h"

void registerLocationScene(di::Container& container) {
    container
        .autoRegister<LocationContext, AssetsProcessorRepositoryType, LocationUsageRepositoryType>(
            di::Scope::perRequest)
        .implements<LocationUseCases>();
    container.autoRegister<LocationViewModel, LocationViewModel::Configuration, LocationUseCases>(
        di::Scope::perRequest, [](std::shared_ptr<LocationViewModel::Configuration> configuration,
                                  std::shared_ptr<LocationUseCases> useCases) {
            // The configuration is passed by reference, so the view model takes its fields at
            // construction; the shared pointer is not stored.
            return std::make_shared<LocationViewModel>(*configuration, std::move(useCases));
        });
    container.registerScreen<LocationController>(
        "Location", [](LocationController& controller, di::Container& from) {
            auto viewModel = from.resolve<LocationViewModel>();
            if (!viewModel) return;
            controller.viewModel = viewModel.value();
            // Not owning: the container lives as long as the process, longer than any screen.
            std::shared_ptr<di::Container> unowned(std::shared_ptr<void>(), &from);
            controller.router = std::make_unique<LocationRouter>(unowned, &controller);
        });
}
