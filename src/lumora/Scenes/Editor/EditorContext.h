// The editor's scene context: three repositories offered only as the six use cases the editor
// needs. Same threading as those use cases.
#pragma once

#include <memory>

#include "lumora/Platform/AssetsProcessor/AssetsProcessorUseCases.h"
#include "lumora/Platform/AssetsProcessor/SharedImageLookup.h"
#include "lumora/Platform/OpeningAction/SharedAssetsUseCases.h"
#include "lumora/Platform/PhotoLibrary/PhotoLibraryUseCases.h"

// Everything the editor asks of the outside world.
class EditorUseCases : public virtual CopyAssetsWithoutLocationUseCase,
                       public virtual GetAssetsForSharedImageInfoUseCase,
                       public virtual GetImageForAssetUseCase,
                       public virtual ObserveSharedAssetsUseCase,
                       public virtual SetCreationDateForAssetsUseCase,
                       public virtual SetSharedAssetsConsumedUseCase {};

// Inherits the use case interfaces through EditorUseCases and one FromHolder base per use case.
// The three accessors below override virtual members declared in those bases. Because the class is
// final, nothing can replace the repositories these accessors expose.
class EditorContext final : public EditorUseCases,
                            public CopyAssetsWithoutLocationFromHolder,
                            public GetAssetsForSharedImageInfoFromHolder,
                            public GetImageForAssetFromHolder,
                            public ObserveSharedAssetsFromHolder,
                            public SetCreationDateForAssetsFromHolder,
                            public SetSharedAssetsConsumedFromHolder {
public:
    EditorContext(std::shared_ptr<PhotoLibraryRepositoryType> photoLibraryRepository,
                  std::shared_ptr<AssetsProcessorRepositoryType> assetsProcessor,
                  std::shared_ptr<OpeningActionRepositoryType> openingActionRepository);

    // Returns a copy of the shared pointer, so a caller may keep the repository alive beyond this
    // context.
    std::shared_ptr<PhotoLibraryRepositoryType> photoLibraryRepository() const override;
    std::shared_ptr<AssetsProcessorRepositoryType> assetsProcessor() const override;
    std::shared_ptr<OpeningActionRepositoryType> openingActionRepository() const override;

private:
    // Set only by the constructor and never reassigned; the accessors always return these same
    // three pointers.
    std::shared_ptr<PhotoLibraryRepositoryType> photoLibraryRepository_;
    std::shared_ptr<AssetsProcessorRepositoryType> assetsProcessor_;
    std::shared_ptr<OpeningActionRepositoryType> openingActionRepository_;
};
