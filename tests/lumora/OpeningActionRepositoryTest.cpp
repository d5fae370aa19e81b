/*
 * Checks that the opening-action repository keeps only the newest action and replays it to each
 * new observer. Consuming clears it only when the consumed action is the current one.
 */
#include <gtest/gtest.h>

#include "lumora/Platform/OpeningAction/SharedAssetsUseCases.h"

namespace {

using std::chrono::milliseconds;

// Builds a preselect action for one photo at 1 ms, so two calls with the same name give equal
// actions.
OpeningLinkHandler::Action action(const char* name) {
    return OpeningLinkHandler::preselectAssets(
        {SharedImageInfo{name, std::chrono::system_clock::time_point(milliseconds(1))}});
}

// A scene context in miniature: holds the store and offers the two use cases.
class Context : public ObserveSharedAssetsFromHolder, public SetSharedAssetsConsumedFromHolder {
public:
    explicit Context(std::shared_ptr<OpeningActionRepositoryType> repository)
        : repository_(std::move(repository)) {}
    std::shared_ptr<OpeningActionRepositoryType> openingActionRepository() const override {
        return repository_;
    }

private:
    std::shared_ptr<OpeningActionRepositoryType> repository_;
};

TEST(OpeningActionRepositoryTest, KeepsOnlyTheLatestActionUntilConsumed) {
    auto repository = std::make_shared<OpeningActionRepository>();
    Context context(repository);
    repository->setAction(action("first"));
    repository->setAction(action("second"));

    std::vector<OptionalOpeningAction> seen;
    rx::DisposeBag bag;
    // Subscribing emits the current value at once, which here is already "second".
    context.observeSharedAssets()
        .subscribe([&](const OptionalOpeningAction& value) { seen.push_back(value); })
        .disposed(bag);
    // The first was replaced before anyone looked it up: consuming it leaves the second.
    context.setSharedAssetsConsumed(action("first"));
    context.setSharedAssetsConsumed(action("second"));

    // Consuming "first" emitted nothing, and consuming "second" emitted nullopt.
    EXPECT_EQ(seen, (std::vector<OptionalOpeningAction>{action("second"), std::nullopt}));

    std::vector<OptionalOpeningAction> late;
    context.observeSharedAssets()
        .subscribe([&](const OptionalOpeningAction& value) { late.push_back(value); })
        .disposed(bag);
    // A later observer sees only the cleared state.
    EXPECT_EQ(late, std::vector<OptionalOpeningAction>{std::nullopt});
}

}  // namespace
