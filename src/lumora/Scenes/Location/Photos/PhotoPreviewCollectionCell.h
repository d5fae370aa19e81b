// One photo of the photos source's grid: the thumbnail, dimmed while pressed. Takes its content
// only from its cell model. Main thread only.
#pragma once

#include <optional>

#include "kit/ui/SectionModel.h"
#include "lumora/Scenes/Location/Photos/PhotoPreviewCollectionCellViewModel.h"

class PhotoImageView;

class PhotoPreviewCollectionCell : public kit::ui::Cell {
public:
    explicit PhotoPreviewCollectionCell(QWidget* parent = nullptr);

    PhotoImageView* photoImageView() const { return photoImageView_; }
    void setCellModel(const PhotoPreviewCollectionCellViewModel& model);
    const std::optional<PhotoPreviewCollectionCellViewModel>& cellModel() const {
        return cellModel_;
    }

    // Shows "gallery_placeholder" and ends the previous model's bindings.
    void prepareForReuse() override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    PhotoImageView* photoImageView_;
    QWidget* highlightOverlayView_;
    std::optional<PhotoPreviewCollectionCellViewModel> cellModel_;
};
