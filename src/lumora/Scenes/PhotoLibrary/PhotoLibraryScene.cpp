/*
 * Wires the photo grid into the container: a context over the two repositories, a view model built
 * per request on the repository's default background scheduler, and the screen's setup. That setup
 * hands the controller its view model, router and settings action and, when it can, the
 * limited-library folder picker. Nothing is stored on the controller until a view model resolves.
 */
#include "lumora/Scenes/PhotoLibrary/PhotoLibraryScene.h"

#include "di/Container.h"
#include "kit/photos/PhotoLibrary.h"
#include "kit/ui/Strings.h"
#include "lumora/Platform/PhotoLibrary/PhotoLibraryAccessPrompt.h"
#include "lumora/Scenes/PhotoLibrary/PhotoLibraryContext.h"
#include "lumora/Scenes/PhotoLibrary/PhotoLibraryController.h"
#include "lumora/Scenes/PhotoLibrary/PhotoLibraryRouter.h"
#include "lumora/Scenes/PhotoLibrary/PhotoLibraryViewModel.h"
#include "lumora/Scenes/Settings/OpenSettings.h"

void registerPhotoLibraryScene(di::Container& container, kit::ui::FolderChooser chooser) {
    container
        .autoRegister<PhotoLibraryContext, FetchedCollectionRepositoryType,
                      PhotoLibraryRepositoryType>(di::Scope::perRequest)
        .implements<PhotoLibraryUseCases>();
    container.autoRegister<PhotoLibraryViewModel, PhotoLibraryUseCases,
                           PhotoLibraryViewModel::Configuration>(
        di::Scope::perRequest,
        [](std::shared_ptr<PhotoLibraryUseCases> context,
           std::shared_ptr<PhotoLibraryViewModel::Configuration> configuration) {
            return std::make_shared<PhotoLibraryViewModel>(
                std::move(context), *configuration,
                PhotoLibraryRepository::defaultBackgroundScheduler());
        });
    container.registerScreen<PhotoLibraryController>(
        "PhotoLibrary", [chooser](PhotoLibraryController& controller, di::Container& from) {
            auto viewModel = from.resolve<PhotoLibraryViewModel>();
            // With no view model the controller is left without router, settings action or picker
            // as well.
            if (!viewModel) return;
            controller.viewModel = viewModel.value();
            // Not owning: the container lives as long as the process, longer than any screen.
            std::shared_ptr<di::Container> unowned(std::shared_ptr<void>(), &from);
            controller.router = std::make_unique<PhotoLibraryRouter>(unowned, &controller);
            // Lumora's settings page, where the library's folders are chosen again.
            std::weak_ptr<kit::ui::ViewController> weak = controller.weak_from_this();
            controller.openSettings = [weak] {
                if (auto screen = weak.lock()) openSettings(*screen);
            };
            auto library = from.resolve<kit::photos::PhotoLibrary>();
            // Without the library or a chooser, presentLimitedLibraryPicker stays empty.
            if (!library || !chooser) return;
            controller.presentLimitedLibraryPicker = [chooser, library = library.value()](
                                                         kit::ui::ViewController& presenter) {
                chooser(presenter.view(),
                        QString::fromStdString(kit::ui::localized("LIMITED_ACCESS_ADD_FOLDERS")),
                        [library](std::vector<std::filesystem::path> folders) {
                            // A cancelled or empty choice adds nothing to the grant.
                            if (!folders.empty()) library->addLimitedFolders(std::move(folders));
                        });
            };
        });
}
