/*
 * Registers the photos source. A context serves as its use cases. A view model is built per
 * request from those use cases, the embed configuration and the photo library's background
 * scheduler. The "LocationPhotos" screen setup hands the controller its view model, router and
 * settings action, and registerLocationPhotosScreens lets the storyboard create the controller by
 * class name.
 */
#include "lumora/Scenes/Location/Photos/LocationPhotosScene.h"

#include "di/Container.h"
#include "kit/ui/Storyboard.h"
#include "lumora/Platform/PhotoLibrary/PhotoLibraryRepository.h"
#include "lumora/Scenes/Location/Photos/LocationPhotosContext.h"
#include "lumora/Scenes/Location/Photos/LocationPhotosController.h"
#include "lumora/Scenes/Location/Photos/LocationPhotosRouter.h"
#include "lumora/Scenes/Location/Photos/LocationPhotosViewModel.h"
#include "lumora/Scenes/Settings/OpenSettings.h"

void registerLocationPhotosScene(di::Container& container) {
    container
        .autoRegister<LocationPhotosContext, FetchedCollectionRepositoryType,
                      PhotoLibraryRepositoryType>(di::Scope::perRequest)
        .implements<LocationPhotosUseCases>();
    container.autoRegister<LocationPhotosViewModel, LocationPhotosUseCases,
                           LocationViewModel::EmbedScreenConfiguration>(
        di::Scope::perRequest,
        [](std::shared_ptr<LocationPhotosUseCases> context,
           std::shared_ptr<LocationViewModel::EmbedScreenConfiguration> configuration) {
            return std::make_shared<LocationPhotosViewModel>(
                std::move(context), *configuration,
                PhotoLibraryRepository::defaultBackgroundScheduler());
        });
    container.registerScreen<LocationPhotosController>(
        "LocationPhotos", [](LocationPhotosController& controller, di::Container& from) {
            auto viewModel = from.resolve<LocationPhotosViewModel>();
            // Without a view model the controller gets no router and no settings action either.
            if (!viewModel) return;
            controller.viewModel = viewModel.value();
            // Not owning: the container lives as long as the process, longer than any screen.
            std::shared_ptr<di::Container> unowned(std::shared_ptr<void>(), &from);
            controller.router = std::make_unique<LocationPhotosRouter>(unowned, &controller);
            // Lumora's settings page, where the library's folders are chosen again.
            std::weak_ptr<kit::ui::ViewController> weak = controller.weak_from_this();
            controller.openSettings = [weak] {
                if (auto screen = weak.lock()) openSettings(*screen);
            };
        });
}

void registerLocationPhotosScreens(kit::ui::Storyboard& storyboard) {
    // Each request from the storyboard creates a fresh controller, which the screen setup above
    // then fills in.
    storyboard.registerControllerClass(QStringLiteral("LocationPhotosController"),
                                       [] { return std::make_shared<LocationPhotosController>(); });
}
