/*
 * Wires the editor into the dependency container. Its scene context is built from three
 * repositories and registered as the editor's use cases. The view model is built from those use
 * cases, and a new one is made for each request. When the "Editor" screen is created, the
 * container gives it a view model and a router that points back at the container.
 */
#include "lumora/Scenes/Editor/EditorScene.h"

#include "di/Container.h"
#include "lumora/Scenes/Editor/EditorContext.h"
#include "lumora/Scenes/Editor/EditorController.h"
#include "lumora/Scenes/Editor/EditorRouter.h"
#include "lumora/Scenes/Editor/EditorViewModel.h"

void registerEditorScene(di::Container& container) {
    container
        .autoRegister<EditorContext, PhotoLibraryRepositoryType, AssetsProcessorRepositoryType,
                      OpeningActionRepositoryType>(di::Scope::perRequest)
        .implements<EditorUseCases>();
    container.autoRegister<EditorViewModel, EditorUseCases>(di::Scope::perRequest);
    container.registerScreen<EditorController>(
        "Editor", [](EditorController& controller, di::Container& from) {
            auto viewModel = from.resolve<EditorViewModel>();
            // If the view model cannot be resolved, the controller keeps neither a view model nor
            // a router.
            if (!viewModel) return;
            controller.viewModel = viewModel.value();
            // Not owning: the container lives as long as the process, longer than any screen.
            std::shared_ptr<di::Container> unowned(std::shared_ptr<void>(), &from);
            // The empty owner in the aliasing constructor means no control block ever deletes the
            // container.
            controller.router = std::make_unique<EditorRouter>(unowned, &controller);
        });
}
