// The editor screen's view model: only the use cases its feature reaches the outside through.
// Plain value; main thread.
#pragma once

#include <memory>

#include "lumora/Scenes/Editor/EditorContext.h"

class EditorViewModel {
public:
    explicit EditorViewModel(std::shared_ptr<EditorUseCases> useCases)
        : useCases(std::move(useCases)) {}

    std::shared_ptr<EditorUseCases> useCases;
};
