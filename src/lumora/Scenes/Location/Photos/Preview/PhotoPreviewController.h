// The photo preview's storyboard screen, presented over the location screen on a dimmed
// backdrop: builds the feature's store before its screen is embedded, hosts the screen and
// presents the feature's alerts. A click on the backdrop (beside the photo and the button) or
// Escape closes it without a choice; a confirmed location goes to the view model's handler once
// the preview has closed. Main thread only.
#pragma once

#include <QPointer>
#include <memory>

#include "kit/ui/ViewController.h"
#include "lumora/Scenes/AlertPresentation.h"
#include "lumora/Scenes/Location/Photos/Preview/PhotoPreviewScreen.h"
#include "rx/DisposeBag.h"

struct PhotoPreviewViewModel;

namespace kit::ui {
class AlertController;
class TapGestureRecognizer;
}  // namespace kit::ui

class PhotoPreviewController : public kit::ui::ViewController {
public:
    using Store = PhotoPreviewScreen::Store;

    static constexpr const char* kEmbedSegue = "EmbedPhotoPreviewScreen";
    // How much the backdrop darkens the screen beneath.
    static constexpr int kBackdropAlpha = 150;

    PhotoPreviewController();
    ~PhotoPreviewController() override;

    // Set by the screen's registration before the view loads.
    std::shared_ptr<PhotoPreviewViewModel> viewModel;

    // Null until the screen is made, and without a view model.
    const std::shared_ptr<Store>& store() const { return store_; }
    PhotoPreviewScreen* screen() const { return screen_; }
    kit::ui::TapGestureRecognizer* backgroundTap() const { return backgroundTap_; }
    // The alert now shown for the feature's state, if any.
    kit::ui::AlertController* presentedAlert() const;

    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void prepare(kit::ui::StoryboardSegue& segue, QObject* sender) override;

    // What a click on the backdrop and Escape do.
    void close();

protected:
    void loadView() override;

private:
    PhotoPreviewScreen* makeScreen();
    void showAlert(const std::optional<PhotoPreviewFeature::AlertState>& alert);

    std::shared_ptr<Store> store_;
    QPointer<PhotoPreviewScreen> screen_;
    kit::ui::TapGestureRecognizer* backgroundTap_ = nullptr;
    FeatureAlert<store::NoAlertAction> alert_;
    bool closing_ = false;
    rx::DisposeBag bag_;
};
