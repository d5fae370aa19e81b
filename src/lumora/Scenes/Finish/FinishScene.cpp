/*
 * Registers a view model built per request from the Configuration the container must hold. Also
 * registers the "Finish" screen, whose setup fills in the view model and the review helper only
 * when the container resolves them and leaves either empty otherwise.
 */
#include "lumora/Scenes/Finish/FinishScene.h"

#include "di/Container.h"
#include "lumora/Library/AppStoreReview.h"
#include "lumora/Scenes/Finish/FinishController.h"
#include "lumora/Scenes/Finish/FinishViewModel.h"

void registerFinishScene(di::Container& container) {
    container.registerFactory<FinishViewModel>(di::Scope::perRequest, [](di::Resolver& resolver) {
        return std::make_shared<FinishViewModel>(
            *resolver.require<FinishViewModel::Configuration>());
    });
    container.registerScreen<FinishController>(
        "Finish", [](FinishController& controller, di::Container& container) {
            if (auto viewModel = container.resolve<FinishViewModel>())
                controller.viewModel = viewModel.value();
            if (auto review = container.resolve<AppStoreReview>())
                controller.storeReview = review.value();
        });
}
