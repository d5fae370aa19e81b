// The location screen: the segmented control choosing a source, the chosen source's screen
// embedded below it, and the confirm bar that writes the shared selection into the photos after
// a confirmation. More than a screenful of photos are written one by one under a progress cover
// with Cancel. Main thread only.
#pragma once

#include <memory>

#include "kit/ui/ViewController.h"
#include "lumora/Scenes/Location/LocationRouter.h"
#include "lumora/Scenes/Location/LocationViewModel.h"
#include "rx/DisposeBag.h"

class BatchProgressView;
class ConfirmSelectionHosting;

namespace kit::ui {
class ActivityIndicator;
class AlertController;
class SegmentedControl;
}  // namespace kit::ui

class LocationController : public kit::ui::ViewController {
public:
    static constexpr int kConfirmBarHeight = 66;
    static constexpr int kControlMargin = 12;

    LocationController();
    ~LocationController() override;

    std::shared_ptr<LocationViewModel> viewModel;
    std::unique_ptr<LocationRouter> router;

    kit::ui::SegmentedControl* locationSourceSegmentedControl() const { return segmented_; }
    ConfirmSelectionHosting* confirmSelectionView() const { return confirmSelectionView_; }
    kit::ui::ActivityIndicator* activity() const { return activity_; }
    // Covers the screen while a batch update runs.
    BatchProgressView* batchProgressView() const { return batchProgress_; }
    // Where the chosen source's screen is embedded.
    QWidget* sourceContainer() const { return sourceContainer_; }
    // The confirmation or failure alert while it shows.
    kit::ui::AlertController* presentedAlert() const;

    void viewDidLoad() override;

protected:
    void loadView() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void layoutViews();
    void switchSource(LocationViewModel::Source source);
    void confirm();
    void update();
    void updateInBatch();
    // After the update has ended well: the opener is told, then the finish screen opens.
    void finishUpdate(std::optional<BatchCount> changed);
    // A batch's failure also says how many photos it changed.
    void showFailure(const std::exception_ptr& error,
                     std::optional<BatchCount> changed = std::nullopt);
    void showAlert(std::shared_ptr<kit::ui::AlertController> alert);

    kit::ui::SegmentedControl* segmented_ = nullptr;
    QWidget* sourceContainer_ = nullptr;
    ConfirmSelectionHosting* confirmSelectionView_ = nullptr;
    kit::ui::ActivityIndicator* activity_ = nullptr;
    BatchProgressView* batchProgress_ = nullptr;
    std::weak_ptr<kit::ui::AlertController> alert_;
    rx::DisposeBag bag_;
};
