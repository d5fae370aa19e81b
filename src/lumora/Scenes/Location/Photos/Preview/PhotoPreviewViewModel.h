// What the photos source hands to the photo preview it opens: the photo and what to do with its
// location once the user takes it. Main thread.
#pragma once

#include <functional>

#include "kit/photos/Asset.h"
#include "lumora/Models/Location.h"

struct PhotoPreviewViewModel {
    struct Configuration {
        kit::photos::Asset asset;
        std::function<void(Location)> setLocationHandler;
    };
};
