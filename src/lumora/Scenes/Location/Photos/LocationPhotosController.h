// The photos source screen: the located photos of the selected album under the filter bar, a tap
// opening the photo's preview, and the states for loading, no access and an album without
// located photos. Embedded in the location screen. Main thread only.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "kit/ui/ViewController.h"
#include "lumora/Scenes/Location/Photos/LocationPhotosFlowLayout.h"
#include "lumora/Scenes/Location/Photos/LocationPhotosRouter.h"
#include "lumora/Scenes/Location/Photos/LocationPhotosViewModel.h"
#include "lumora/Scenes/PhotoLibrary/Filters/PhotoLibraryFiltersScrollResizing.h"
#include "rx/DisposeBag.h"

class PhotoPreviewCollectionCell;
class QAbstractButton;
class QLabel;

namespace kit::ui {
class ActivityIndicator;
class CollectionAdapter;
class CollectionView;
}  // namespace kit::ui

class LocationPhotosController : public kit::ui::ViewController,
                                 public PhotoLibraryFiltersScrollResizing {
public:
    LocationPhotosController();
    ~LocationPhotosController() override;

    std::shared_ptr<LocationPhotosViewModel> viewModel;
    std::unique_ptr<LocationPhotosRouter> router;
    // Opens Lumora's settings page for the library; nothing happens while none is wired.
    std::function<void()> openSettings;

    QAbstractScrollArea* collectionView() const override;
    FiltersViewHosting* filtersView() const override { return filtersView_; }
    HeightConstraint& filtersViewHeightConstraint() override { return filtersHeight_; }

    kit::ui::CollectionView* grid() const { return collectionView_; }
    // The cell showing the item, null while it is out of view.
    PhotoPreviewCollectionCell* cellAt(int item) const;
    QWidget* blurCoverView() const { return blurCoverView_; }
    QLabel* noAccessLabel() const { return noAccessLabel_; }
    QLabel* noContentLabel() const { return noContentLabel_; }
    QAbstractButton* goToSettingsButton() const { return goToSettingsButton_; }
    kit::ui::ActivityIndicator* activity() const { return activity_; }

    void viewDidLoad() override;

protected:
    void loadView() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void layoutViews();
    void perform(const LocationPhotosViewModel::Action& action);

    kit::ui::CollectionView* collectionView_ = nullptr;
    QWidget* blurCoverView_ = nullptr;
    QLabel* noAccessLabel_ = nullptr;
    QLabel* noContentLabel_ = nullptr;
    QAbstractButton* goToSettingsButton_ = nullptr;
    kit::ui::ActivityIndicator* activity_ = nullptr;
    FiltersViewHosting* filtersView_ = nullptr;
    HeightConstraint filtersHeight_;

    LocationPhotosFlowLayout layout_;
    std::unique_ptr<kit::ui::CollectionAdapter> adapter_;
    std::vector<PhotoPreviewCollectionCellViewModel> cells_;
    rx::DisposeBag bag_;
};
