// The menu row of the settings table: the title, an optional image before it and one after it,
// and an optional detail line under the title. Which edge the title keeps to on each side is a
// pair of constraints whose priorities follow the images, as in an auto-layout cell.
// Main thread only.
#pragma once

#include <optional>

#include "lumora/Scenes/Settings/CleanCell.h"
#include "lumora/Scenes/Settings/RowMenuCellViewModel.h"

class QLabel;

// Of two constraints on the same edge, the one with the higher priority holds.
struct LayoutConstraint {
    static constexpr int required = 1000;
    static constexpr int defaultLow = 250;
    int priority = required;
};

class RowMenuCell : public CleanCell {
public:
    static constexpr int kMargin = 20;
    // Room for a symbol (20 points) or a switch, which is wider.
    static constexpr int kImageWidth = 36;
    static constexpr int kImageHeight = 24;
    static constexpr int kSymbolSide = 20;
    static constexpr int kImageSpacing = 12;
    static constexpr int kHeight = 48;
    static constexpr int kHeightWithDetail = 64;

    explicit RowMenuCell(QWidget* parent = nullptr);

    QLabel* rowTextLabel() const { return rowTextLabel_; }
    QLabel* detailLabel() const { return detailLabel_; }
    QLabel* leftImageView() const { return leftImageView_; }
    QLabel* rightImageView() const { return rightImageView_; }

    LayoutConstraint textLeadingCellMarginConstraint;
    LayoutConstraint textLeadingImageTrailingConstraint;
    LayoutConstraint textTrailingCellMarginConstraint;
    LayoutConstraint textTrailingRightImageConstraint;

    const std::optional<RowMenuCellViewModel>& viewModel() const { return viewModel_; }
    void setViewModel(RowMenuCellViewModel model);

    void clean() override;
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void layoutRow();
    void applyColors(const QColor& content, const QColor& background);

    QLabel* rowTextLabel_;
    QLabel* detailLabel_;
    QLabel* leftImageView_;
    QLabel* rightImageView_;
    std::optional<RowMenuCellViewModel> viewModel_;
};
