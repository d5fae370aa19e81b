// Everything the editor feature reaches outside itself: its use cases and navigation. Built on
// the main thread; navigate may be called from any thread.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "lumora/Platform/AssetsProcessor/AssetsBatch.h"
#include "lumora/Scenes/Editor/EditorContext.h"
#include "lumora/Scenes/Editor/EditorRouter.h"
#include "rx/Completable.h"
#include "rx/Single.h"

// The three awaitable navigations open a screen whose callback resumes them, once; they never
// resume if the callback is never called, and a wait that was disposed ignores a late call.
struct EditorEnvironment {
    std::shared_ptr<EditorUseCases> useCases;
    // Asks the router to perform the segue later, on the main thread; returns at once.
    std::function<void(const EditorRouter::Segue&)> navigate;

    // Opens the photo grid with `preselected`; succeeds with the chosen assets, or with none
    // when the grid is closed without a choice.
    rx::Single<std::vector<kit::photos::Asset>> handleAssetsSelection(
        std::vector<kit::photos::Asset> preselected) const;
    // Opens the location screen; completes once it reports the location written.
    rx::Completable toSetLocationWithCompletion(std::vector<AssetImagePtr> images,
                                                std::vector<kit::photos::Asset> assets) const;
    // Opens the finish screen for `edit`, with the count of a batch edit; completes once it has
    // closed.
    rx::Completable toFinishScreenWithCompletion(
        EditType edit, std::optional<BatchCount> changed = std::nullopt) const;
};
