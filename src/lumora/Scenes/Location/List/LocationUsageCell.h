// A row of the usage list: the place's map snapshot, up to three lines of its address, a star
// button that marks or un-marks it as a favourite, and a tinted background when it is the
// selected place. Takes its content only from a cell model. Main thread only.
#pragma once

#include <optional>

#include "kit/ui/SectionModel.h"
#include "lumora/Scenes/Location/List/LocationUsageCellViewModel.h"

class QLabel;
class MapSnapshotImageView;
class SymbolImageView;

namespace kit::ui {
class Button;
}

class LocationUsageCell : public kit::ui::Cell {
public:
    static constexpr int kSnapshotSide = 80;
    static constexpr int kVerticalPadding = 8;
    // Left free at the trailing edge for the delete button the table shows while hovering.
    static constexpr int kTrailingActionsWidth = 64;
    // The favourite star's gold.
    static QColor favoriteColor() { return QColor::fromRgbF(1.0f, 0.84f, 0.0f, 1.0f); }

    explicit LocationUsageCell(QWidget* parent = nullptr);

    MapSnapshotImageView* mapSnapshotImageView() const { return mapSnapshotImageView_; }
    QLabel* lineOne() const { return lineOne_; }
    QLabel* lineTwo() const { return lineTwo_; }
    QLabel* lineThree() const { return lineThree_; }
    SymbolImageView* markFavoriteImageView() const { return markFavoriteImageView_; }
    QWidget* selectionView() const { return selectionView_; }
    kit::ui::Button* markFavoriteButton() const { return markFavoriteButton_; }

    const std::optional<LocationUsageCellViewModel>& cellModel() const { return cellModel_; }
    void setCellModel(LocationUsageCellViewModel model);

    void prepareForReuse() override;
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void reset();

    MapSnapshotImageView* mapSnapshotImageView_;
    QLabel* lineOne_;
    QLabel* lineTwo_;
    QLabel* lineThree_;
    SymbolImageView* markFavoriteImageView_;
    QWidget* selectionView_;
    kit::ui::Button* markFavoriteButton_;
    std::optional<LocationUsageCellViewModel> cellModel_;
};
