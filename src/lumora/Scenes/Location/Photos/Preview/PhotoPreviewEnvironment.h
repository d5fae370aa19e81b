// Everything the photo preview feature reaches outside itself. Built on the main thread;
// confirmLocation is called on the store's main thread.
#pragma once

#include <functional>
#include <memory>

#include "kit/photos/Asset.h"
#include "lumora/Models/Location.h"
#include "lumora/Scenes/Location/Photos/Preview/PhotoPreviewViewModel.h"

struct PhotoPreviewEnvironment {
    kit::photos::Asset asset;
    std::shared_ptr<const PhotoPreviewUseCases> useCases;
    // Hands the chosen location back; may finish later (the preview closes first).
    std::function<void(Location)> confirmLocation;
};
