// The photo grid's logic. Being built; the configuration below is what openers pass.
#pragma once

#include <functional>
#include <vector>

#include "kit/photos/Asset.h"

class PhotoLibraryViewModel {
public:
    // What the opener passes: the grid calls exactly one of the two callbacks, once.
    struct Configuration {
        std::vector<kit::photos::Asset> preselected;
        std::function<void(std::vector<kit::photos::Asset>)> selection;
        std::function<void()> onClose;
    };
};
