/*
 * Holds the editor's three repositories and returns each one through an accessor. Each accessor
 * hands back the same pointer that was passed to the constructor.
 */
#include "lumora/Scenes/Editor/EditorContext.h"

// Each pointer is moved in, so the context shares ownership with whoever built it.
EditorContext::EditorContext(std::shared_ptr<PhotoLibraryRepositoryType> photoLibraryRepository,
                             std::shared_ptr<AssetsProcessorRepositoryType> assetsProcessor,
                             std::shared_ptr<OpeningActionRepositoryType> openingActionRepository)
    : photoLibraryRepository_(std::move(photoLibraryRepository)),
      assetsProcessor_(std::move(assetsProcessor)),
      openingActionRepository_(std::move(openingActionRepository)) {}

std::shared_ptr<PhotoLibraryRepositoryType> EditorContext::photoLibraryRepository() const {
    return photoLibraryRepository_;
}

std::shared_ptr<AssetsProcessorRepositoryType> EditorContext::assetsProcessor() const {
    return assetsProcessor_;
}

std::shared_ptr<OpeningActionRepositoryType> EditorContext::openingActionRepository() const {
    return openingActionRepository_;
}
