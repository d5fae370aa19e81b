// One photo of the grid: the thumbnail, a highlight while pressed, and the selection tint with
// its check badge. Takes its content only from its cell model. Main thread only.
#pragma once

#include <QImage>
#include <optional>

#include "kit/ui/SectionModel.h"
#include "lumora/Scenes/PhotoLibrary/PhotoLibraryViewModel.h"

class PhotoCheckmark;

// Draws an image aspect-filled, or the "gallery_placeholder" picture while there is none.
class PhotoImageView : public QWidget {
public:
    explicit PhotoImageView(QWidget* parent = nullptr);

    void setImage(const AssetImagePtr& image);
    // Null while the placeholder shows.
    const AssetImagePtr& image() const { return image_; }
    bool showsPlaceholder() const { return !image_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    AssetImagePtr image_;
    QImage converted_;
};

class PhotoCollectionCell : public kit::ui::Cell {
public:
    static constexpr int kBadgeSide = 25;
    static constexpr int kBadgeMargin = 5;

    explicit PhotoCollectionCell(QWidget* parent = nullptr);

    PhotoImageView* photoImageView() const { return photoImageView_; }
    QWidget* highlightOverlayView() const { return highlightOverlayView_; }
    QWidget* selectionView() const { return selectionView_; }
    PhotoCheckmark* checkmark() const { return checkmark_; }

    void setCellModel(const PhotoCollectionCellViewModel& model);
    const std::optional<PhotoCollectionCellViewModel>& cellModel() const { return cellModel_; }

    void setHighlighted(bool highlighted);
    bool isHighlighted() const { return highlighted_; }

    void prepareForReuse() override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    PhotoImageView* photoImageView_;
    QWidget* highlightOverlayView_;
    QWidget* selectionView_;
    PhotoCheckmark* checkmark_;
    std::optional<PhotoCollectionCellViewModel> cellModel_;
    bool highlighted_ = false;
};
