#include "lumora/Scenes/Location/Photos/LocationPhotosScene.h"

#include "di/Container.h"
#include "kit/photos/PhotoLibrary.h"
#include "kit/ui/Storyboard.h"
#include "lumora/Platform/PhotoLibrary/PhotoLibraryAccessPrompt.h"
#include "lumora/Platform/PhotoLibrary/PhotoLibraryRepository.h"
#include "lumora/Scenes/Location/Photos/LocationPhotosContext.h"
#include "lumora/Scenes/Location/Photos/LocationPhotosController.h"
#include "lumora/Scenes/Location/Photos/LocationPhotosRouter.h"
#include "lumora/Scenes/Location/Photos/LocationPhotosViewModel.h"

void registerLocationPhotosScene(di::Container& container, kit::ui::FolderChooser chooser) {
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
        "LocationPhotos", [chooser](LocationPhotosController& controller, di::Container& from) {
            auto viewModel = from.resolve<LocationPhotosViewModel>();
            if (!viewModel) return;
            controller.viewModel = viewModel.value();
            // Not owning: the container lives as long as the process, longer than any screen.
            std::shared_ptr<di::Container> unowned(std::shared_ptr<void>(), &from);
            controller.router = std::make_unique<LocationPhotosRouter>(unowned, &controller);
            auto library = from.resolve<kit::photos::PhotoLibrary>();
            if (!library || !chooser) return;
            // Lumora's own settings page for the library is the choice of its folders.
            std::weak_ptr<kit::ui::ViewController> weak = controller.weak_from_this();
            controller.openSettings = [weak, chooser, library = library.value()] {
                if (auto screen = weak.lock())
                    presentLibraryFoldersChoice(*screen, library, chooser);
            };
        });
}

void registerLocationPhotosScreens(kit::ui::Storyboard& storyboard) {
    storyboard.registerControllerClass(QStringLiteral("LocationPhotosController"),
                                       [] { return std::make_shared<LocationPhotosController>(); });
}
