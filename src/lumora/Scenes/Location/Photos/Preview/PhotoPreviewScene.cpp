/*
 * Registers the photo preview's pieces with the dependency container, and its controller class
 * with the storyboard. The context is auto-registered per request with its three repositories and
 * exposed as PhotoPreviewUseCases. The view model factory joins those use cases with a
 * Configuration the resolver must also supply. The "PhotoPreview" screen hook fills each
 * controller's viewModel from the container.
 */
#include "lumora/Scenes/Location/Photos/Preview/PhotoPreviewScene.h"

#include "di/Container.h"
#include "kit/ui/Storyboard.h"
#include "lumora/Scenes/Location/Photos/Preview/PhotoPreviewContext.h"
#include "lumora/Scenes/Location/Photos/Preview/PhotoPreviewController.h"
#include "lumora/Scenes/Location/Photos/Preview/PhotoPreviewViewModel.h"

void registerPhotoPreviewScene(di::Container& container) {
    container
        .autoRegister<PhotoPreviewContext, PhotoLibraryRepositoryType, GeocoderRepositoryType,
                      MapSnapshotterRepositoryType>(di::Scope::perRequest)
        .implements<PhotoPreviewUseCases>();
    container.registerFactory<PhotoPreviewViewModel>(
        di::Scope::perRequest, [](di::Resolver& resolver) {
            auto useCases = resolver.require<PhotoPreviewUseCases>();
            // The Configuration comes from the resolver as well, so whoever opens the preview
            // makes one available first; the view model copies its asset and handler.
            return std::make_shared<PhotoPreviewViewModel>(
                std::move(useCases), *resolver.require<PhotoPreviewViewModel::Configuration>());
        });
    container.registerScreen<PhotoPreviewController>(
        "PhotoPreview", [](PhotoPreviewController& controller, di::Container& from) {
            // If no view model resolves, the controller is left with whatever viewModel it already
            // had.
            if (auto viewModel = from.resolve<PhotoPreviewViewModel>())
                controller.viewModel = viewModel.value();
        });
}

void registerPhotoPreviewScreens(kit::ui::Storyboard& storyboard) {
    // The storyboard builds the controller by this class name; its view model comes separately,
    // through the screen hook registered above.
    storyboard.registerControllerClass(QStringLiteral("PhotoPreviewController"),
                                       [] { return std::make_shared<PhotoPreviewController>(); });
}
