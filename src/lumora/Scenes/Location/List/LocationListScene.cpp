/*
 * Wires the usage list into the container. The context is built per request from the usage
 * repository and exposed as LocationListUseCases. The view model is built per request from that
 * context and the embedding screen's configuration. The "LocationList" screen gets a view model
 * only when one resolves. A separate function lets the storyboard create the controller by its
 * class name.
 */
#include "lumora/Scenes/Location/List/LocationListScene.h"

#include "di/Container.h"
#include "kit/ui/Storyboard.h"
#include "lumora/Scenes/Location/List/LocationListContext.h"
#include "lumora/Scenes/Location/List/LocationListController.h"
#include "lumora/Scenes/Location/List/LocationListViewModel.h"

void registerLocationListScene(di::Container& container) {
    container.autoRegister<LocationListContext, LocationUsageRepositoryType>(di::Scope::perRequest)
        .implements<LocationListUseCases>();
    container.autoRegister<LocationListViewModel, LocationListUseCases,
                           LocationViewModel::EmbedScreenConfiguration>(
        di::Scope::perRequest,
        [](std::shared_ptr<LocationListUseCases> context,
           std::shared_ptr<LocationViewModel::EmbedScreenConfiguration> configuration) {
            return std::make_shared<LocationListViewModel>(std::move(context), *configuration);
        });
    container.registerScreen<LocationListController>(
        "LocationList", [](LocationListController& controller, di::Container& from) {
            if (auto viewModel = from.resolve<LocationListViewModel>())
                controller.viewModel = viewModel.value();
        });
}

void registerLocationListScreens(kit::ui::Storyboard& storyboard) {
    storyboard.registerControllerClass(QStringLiteral("LocationListController"),
                                       [] { return std::make_shared<LocationListController>(); });
}
