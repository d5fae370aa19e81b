// The editor's storyboard screen: builds the feature's store when its screen is embedded, hosts
// the screen, presents the feature's alerts and performs its navigation. Main thread only.
#pragma once

#include <QPointer>
#include <memory>

#include "kit/ui/ViewController.h"
#include "lumora/Scenes/AlertPresentation.h"
#include "lumora/Scenes/Editor/EditorScreen.h"
#include "rx/DisposeBag.h"

class EditorRouter;
class EditorViewModel;

namespace kit::ui {
class AlertController;
}

class EditorController : public kit::ui::ViewController {
public:
    using Store = EditorScreen::Store;

    static constexpr const char* kEmbedSegue = "EmbedEditorScreen";

    EditorController();
    ~EditorController() override;

    std::shared_ptr<EditorViewModel> viewModel;
    std::unique_ptr<EditorRouter> router;

    // Null until the view has loaded, and without a view model.
    const std::shared_ptr<Store>& store() const { return store_; }
    EditorScreen* screen() const { return screen_; }
    // The alert now shown for the feature's state, if any.
    kit::ui::AlertController* presentedAlert() const;

    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void prepare(kit::ui::StoryboardSegue& segue, QObject* sender) override;

protected:
    void loadView() override;

private:
    EditorScreen* makeScreen();
    void showAlert(const std::optional<EditorFeature::AlertState>& alert);

    std::shared_ptr<Store> store_;
    QPointer<EditorScreen> screen_;
    FeatureAlert<EditorFeature::Alert> alert_;
    rx::DisposeBag bag_;
};
