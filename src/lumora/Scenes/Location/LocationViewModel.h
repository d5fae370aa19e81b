// The location screen's logic. Only the configuration its opener passes exists so far.
#pragma once

#include <functional>
#include <vector>

#include "kit/photos/Asset.h"
#include "lumora/Platform/PhotoLibrary/AssetImageSource.h"

class LocationViewModel {
public:
    struct Configuration {
        // Thumbnails of the photos being edited, in the order of selectedAssets.
        std::vector<AssetImagePtr> selectedImages;
        std::vector<kit::photos::Asset> selectedAssets;
        // Called once after the location has been written.
        std::function<void()> onLocationUpdateCompleted;
    };
};
