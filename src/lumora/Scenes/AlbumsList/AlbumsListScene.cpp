/*
 * Wires the album list into the container. A per-request context over the two repositories is
 * exposed as AlbumsListUseCases. A per-request view model is built from those use cases. The
 * "AlbumsList" screen gets that view model whenever the container can resolve one.
 */
#include "lumora/Scenes/AlbumsList/AlbumsListScene.h"

#include "di/Container.h"
#include "lumora/Scenes/AlbumsList/AlbumsListContext.h"
#include "lumora/Scenes/AlbumsList/AlbumsListController.h"

void registerAlbumsListScene(di::Container& container) {
    container
        .autoRegister<AlbumsListContext, FetchedCollectionRepositoryType,
                      PhotoLibraryRepositoryType>(di::Scope::perRequest)
        .implements<AlbumsListUseCases>();
    container.autoRegister<AlbumsListViewModel, AlbumsListUseCases>(
        di::Scope::perRequest, [](std::shared_ptr<AlbumsListUseCases> useCases) {
            return std::make_shared<AlbumsListViewModel>(std::move(useCases));
        });
    container.registerScreen<AlbumsListController>(
        "AlbumsList", [](AlbumsListController& controller, di::Container& container) {
            // When resolving fails, the controller keeps whatever view model it already had.
            if (auto viewModel = container.resolve<AlbumsListViewModel>())
                controller.viewModel = viewModel.value();
        });
}
