// The finish screen's logic: the text naming what was done and the opener's callback.
// Plain value; main thread.
#pragma once

#include <functional>
#include <string>

#include "lumora/Models/EditScope.h"

class FinishViewModel {
public:
    struct Configuration {
        EditType edit = EditType::update(EditScope::location);
        // Called once, after the finish screen has closed.
        std::function<void()> doOnFinish;
    };

    explicit FinishViewModel(const Configuration& configuration);

    std::string infoText;
    std::function<void()> doOnFinish;
};
