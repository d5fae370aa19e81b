/*
 * Turns the editor's three callback-driven screens into rx waits. Each `create` fills a screen
 * configuration whose callbacks resume the subscriber, then asks `navigate` to open that screen. A
 * shared Resumption lets through only the first callback. Callbacks that arrive after the
 * subscriber has disposed the wait are ignored.
 */
#include "lumora/Scenes/Editor/EditorEnvironment.h"

#include <atomic>

namespace {

// The opened screen may call back after the waiting effect was cancelled, or call twice; only
// the first call of a still subscribed wait counts.
class Resumption {
public:
    void end() { ended_ = true; }
    // `exchange` returns the previous value. The first call sees false and returns true; every
    // later call sees true and returns false. After `end`, every call returns false.
    bool claim() { return !ended_.exchange(true); }

private:
    std::atomic<bool> ended_{false};
};

}  // namespace

rx::Single<std::vector<kit::photos::Asset>> EditorEnvironment::handleAssetsSelection(
    std::vector<kit::photos::Asset> preselected) const {
    using Assets = std::vector<kit::photos::Asset>;
    return rx::Single<Assets>::create(
        [navigate = navigate, preselected = std::move(preselected)](auto onSuccess, auto) {
            auto resumption = std::make_shared<Resumption>();
            PhotoLibraryViewModel::Configuration configuration;
            configuration.preselected = preselected;
            configuration.selection = [resumption, onSuccess](Assets chosen) {
                if (resumption->claim()) onSuccess(std::move(chosen));
            };
            configuration.onClose = [resumption, onSuccess] {
                // Closing the grid without a choice succeeds with an empty list rather than
                // failing.
                if (resumption->claim()) onSuccess(Assets{});
            };
            // With no `navigate` set, no screen opens and the wait never resumes.
            if (navigate) navigate(EditorRouter::Segue::toPhotoLibrary(std::move(configuration)));
            // Disposing the wait marks it ended, so a late callback from the still-open screen
            // does nothing.
            return rx::Disposable([resumption] { resumption->end(); });
        });
}

rx::Completable EditorEnvironment::toSetLocationWithCompletion(
    std::vector<AssetImagePtr> images, std::vector<kit::photos::Asset> assets) const {
    return rx::Completable::create([navigate = navigate, images = std::move(images),
                                    assets = std::move(assets)](auto onCompleted, auto) {
        auto resumption = std::make_shared<Resumption>();
        LocationViewModel::Configuration configuration;
        configuration.selectedImages = images;
        configuration.selectedAssets = assets;
        configuration.onLocationUpdateCompleted = [resumption, onCompleted] {
            if (resumption->claim()) onCompleted();
        };
        if (navigate) navigate(EditorRouter::Segue::toSetLocation(std::move(configuration)));
        return rx::Disposable([resumption] { resumption->end(); });
    });
}

rx::Completable EditorEnvironment::toFinishScreenWithCompletion(
    EditType edit, std::optional<BatchCount> changed) const {
    // `edit` and `changed` are captured by value; the finish screen gets them through its
    // configuration.
    return rx::Completable::create([navigate = navigate, edit, changed](auto onCompleted, auto) {
        auto resumption = std::make_shared<Resumption>();
        FinishViewModel::Configuration configuration;
        configuration.edit = edit;
        configuration.changed = changed;
        configuration.doOnFinish = [resumption, onCompleted] {
            if (resumption->claim()) onCompleted();
        };
        if (navigate) navigate(EditorRouter::Segue::toFinish(std::move(configuration)));
        return rx::Disposable([resumption] { resumption->end(); });
    });
}
