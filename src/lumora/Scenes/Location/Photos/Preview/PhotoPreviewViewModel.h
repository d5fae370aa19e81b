// What the photos source hands to the photo preview it opens (the Configuration), and the view
// model the preview is made with: the photo, the use cases it reaches the outside through, and
// what to do with the photo's location once the user takes it. Plain values; main thread.
#pragma once

#include <functional>
#include <memory>

#include "kit/photos/Asset.h"
#include "lumora/Models/Location.h"
#include "lumora/Platform/Location/LocationUseCases.h"
#include "lumora/Platform/MapSnapshotter/MapSnapshotterUseCases.h"
#include "lumora/Platform/PhotoLibrary/PhotoLibraryUseCases.h"

// The preview's use cases together; the context answers for them.
class PhotoPreviewUseCases : public virtual GenerateMapSnapshotUseCase,
                             public virtual GetAddressByLocationUseCase,
                             public virtual GetImageForAssetUseCase {};

struct PhotoPreviewViewModel {
    struct Configuration {
        kit::photos::Asset asset;
        std::function<void(Location)> setLocationHandler;
    };

    PhotoPreviewViewModel(std::shared_ptr<const PhotoPreviewUseCases> useCases,
                          const Configuration& configuration)
        : asset(configuration.asset),
          useCases(std::move(useCases)),
          setLocationFromPhoto(configuration.setLocationHandler) {}

    kit::photos::Asset asset;
    std::shared_ptr<const PhotoPreviewUseCases> useCases;
    // Makes the location the location screen's selection; called on the main thread.
    std::function<void(Location)> setLocationFromPhoto;
};
