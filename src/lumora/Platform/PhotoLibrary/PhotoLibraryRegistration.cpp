/*
 * Registers container-wide factories, each a default only where nothing is registered yet. A test
 * or an earlier setup step can therefore provide its own library, image manager or image source
 * beforehand.
 */
#include "lumora/Platform/PhotoLibrary/PhotoLibraryRegistration.h"

#include "di/Container.h"
#include "kit/photos/ImageManager.h"
#include "kit/photos/PhotoLibrary.h"
#include "lumora/Platform/PhotoLibrary/FetchedCollectionRepository.h"
#include "lumora/Platform/PhotoLibrary/ImageManagerSource.h"
#include "lumora/Platform/PhotoLibrary/PhotoLibraryRepository.h"

void registerPhotoLibraryRepositories(di::Container& container) {
    using di::Scope;
    if (!container.isRegistered<kit::photos::PhotoLibrary>()) {
        container.registerFactory<kit::photos::PhotoLibrary>(Scope::container, [](di::Resolver&) {
            return std::make_shared<kit::photos::PhotoLibrary>();
        });
    }
    if (!container.isRegistered<kit::photos::ImageManager>()) {
        container.registerFactory<kit::photos::ImageManager>(Scope::container, [](di::Resolver&) {
            return std::make_shared<kit::photos::ImageManager>();
        });
    }
    if (!container.isRegistered<AssetImageSource>()) {
        // The default source gets the image manager from the resolver when this factory runs,
        // whichever manager is registered at that point.
        container.registerFactory<AssetImageSource>(Scope::container, [](di::Resolver& resolver) {
            return std::make_shared<ImageManagerSource>(
                resolver.require<kit::photos::ImageManager>());
        });
    }
    // Registered unconditionally; the factory receives the library and the image source resolved
    // from the container.
    container
        .autoRegister<PhotoLibraryRepository, kit::photos::PhotoLibrary, AssetImageSource>(
            Scope::container,
            [](std::shared_ptr<kit::photos::PhotoLibrary> library,
               std::shared_ptr<AssetImageSource> images) {
                return std::make_shared<PhotoLibraryRepository>(std::move(library),
                                                                std::move(images));
            })
        .implements<PhotoLibraryRepositoryType>();
    // Resolves the repository through the PhotoLibraryRepositoryType registered just above; the
    // background scheduler is left at its default.
    container
        .autoRegister<FetchedCollectionRepository, PhotoLibraryRepositoryType>(
            Scope::container,
            [](std::shared_ptr<PhotoLibraryRepositoryType> photoLibrary) {
                return std::make_shared<FetchedCollectionRepository>(std::move(photoLibrary));
            })
        .implements<FetchedCollectionRepositoryType>();
}
