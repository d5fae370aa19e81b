// The photo grid screen: the selected album's photos under the filter bar, selection by tap or
// by dragging right across photos, the confirm bar, and the states for loading, no access,
// limited access, an empty album and the library's indexing. Main thread only.
#pragma once

#include <QPoint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "kit/ui/ViewController.h"
#include "lumora/Scenes/PhotoLibrary/Filters/PhotoLibraryFiltersScrollResizing.h"
#include "lumora/Scenes/PhotoLibrary/PhotoLibraryFlowLayout.h"
#include "lumora/Scenes/PhotoLibrary/PhotoLibraryRouter.h"
#include "lumora/Scenes/PhotoLibrary/PhotoLibraryViewModel.h"
#include "rx/DisposeBag.h"

class ConfirmSelectionHosting;
class QAbstractButton;
class QLabel;

namespace kit::ui {
class ActivityIndicator;
class CollectionAdapter;
class CollectionView;
class PanGestureRecognizer;
}  // namespace kit::ui

class PhotoLibraryController : public kit::ui::ViewController,
                               public PhotoLibraryFiltersScrollResizing {
public:
    // Above the bottom edge while the confirm bar shows.
    static constexpr int kConfirmBarHeight = 66;
    // A drag selects only once it is this far right of where it started.
    static constexpr int kPanSelectionThreshold = 20;
    static constexpr int kIndexingStatusHeight = 28;

    PhotoLibraryController();
    ~PhotoLibraryController() override;

    std::shared_ptr<PhotoLibraryViewModel> viewModel;
    std::unique_ptr<PhotoLibraryRouter> router;
    // Opens the application's settings page; nothing happens while none is wired.
    std::function<void()> openSettings;
    // Lets the user add folders to a limited grant, presented over this screen.
    std::function<void(kit::ui::ViewController& presenter)> presentLimitedLibraryPicker;

    QAbstractScrollArea* collectionView() const override;
    FiltersViewHosting* filtersView() const override { return filtersView_; }
    HeightConstraint& filtersViewHeightConstraint() override { return filtersHeight_; }

    kit::ui::CollectionView* grid() const { return collectionView_; }
    QWidget* blurCoverView() const { return blurCoverView_; }
    QLabel* noAccessLabel() const { return noAccessLabel_; }
    QLabel* noContentLabel() const { return noContentLabel_; }
    QAbstractButton* goToSettingsButton() const { return goToSettingsButton_; }
    kit::ui::ActivityIndicator* activity() const { return activity_; }
    ConfirmSelectionHosting* confirmSelectionView() const { return confirmSelectionView_; }
    QWidget* restrictedAccessView() const { return restrictedAccessView_; }
    QAbstractButton* restrictedAccessButton() const { return restrictedAccessButton_; }
    // A line under the filters while the library indexes; hidden otherwise.
    QLabel* indexingStatusLabel() const { return indexingStatusLabel_; }
    // The banner's distance from the bottom edge: 0, or the confirm bar's height.
    int restrictedAccessToBottom() const { return restrictedAccessToBottom_; }
    kit::ui::PanGestureRecognizer* panGestureOnCollection() const { return panGesture_; }

    void viewDidLoad() override;

protected:
    void loadView() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void layoutViews();
    void updateRightBarItem(bool hasSelection);
    void updateRestrictedAccess(bool limited, bool nothingSelected);
    void handlePan(kit::ui::PanGestureRecognizer& pan);
    QRect restrictedAccessFrame();
    QRect confirmBarFrame();

    kit::ui::CollectionView* collectionView_ = nullptr;
    QWidget* blurCoverView_ = nullptr;
    QLabel* noAccessLabel_ = nullptr;
    QLabel* noContentLabel_ = nullptr;
    QAbstractButton* goToSettingsButton_ = nullptr;
    kit::ui::ActivityIndicator* activity_ = nullptr;
    FiltersViewHosting* filtersView_ = nullptr;
    ConfirmSelectionHosting* confirmSelectionView_ = nullptr;
    QWidget* restrictedAccessView_ = nullptr;
    QLabel* restrictedAccessLabel_ = nullptr;
    QAbstractButton* restrictedAccessButton_ = nullptr;
    QLabel* indexingStatusLabel_ = nullptr;
    kit::ui::PanGestureRecognizer* panGesture_ = nullptr;
    // Children of the view, which this screen owns.
    HeightConstraint filtersHeight_;
    int restrictedAccessToBottom_ = 0;
    bool confirmBarShown_ = false;

    PhotoLibraryFlowLayout layout_;
    std::unique_ptr<kit::ui::CollectionAdapter> adapter_;
    std::vector<PhotoCollectionCellViewModel> cells_;
    std::optional<QPoint> panStart_;
    std::optional<QPoint> lastPanLocation_;
    std::optional<int> lastPanItem_;
    rx::DisposeBag bag_;
};
