// The finish screen's logic: the text naming what was done and the opener's callback.
// Plain value; main thread.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "lumora/Models/EditScope.h"
#include "lumora/Platform/AssetsProcessor/AssetsBatch.h"

class FinishViewModel {
public:
    struct Configuration {
        EditType edit = EditType::update(EditScope::location);
        // Called once, after the finish screen has closed.
        std::function<void()> doOnFinish;
        // A batch edit also says how many photos it changed, all or those before Cancel.
        std::optional<BatchCount> changed = std::nullopt;
    };

    explicit FinishViewModel(const Configuration& configuration);

    std::string infoText;
    std::function<void()> doOnFinish;
};
