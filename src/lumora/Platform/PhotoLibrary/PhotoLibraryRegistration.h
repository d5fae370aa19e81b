// Registers the photo library and its two repositories in the app's container, container-wide.
// Call on the main thread while the container is being built.
#pragma once

namespace di {
class Container;
}

// Keeps a kit::photos::PhotoLibrary, kit::photos::ImageManager or AssetImageSource that is
// already registered; otherwise registers the default ones (images through the image manager).
// Then PhotoLibraryRepository (as PhotoLibraryRepositoryType) and FetchedCollectionRepository
// (as FetchedCollectionRepositoryType), in that order.
void registerPhotoLibraryRepositories(di::Container& container);
