/*
 * A grid cell that draws its model's thumbnail stream into an image view and lays a dark overlay
 * on top while the left button is held. setCellModel binds the image through the cell's reuse bag.
 * prepareForReuse, which the constructor also runs, drops the model, clears the image and hides
 * the overlay, so a reused cell starts blank before its next model.
 */
#include "lumora/Scenes/Location/Photos/PhotoPreviewCollectionCell.h"

#include <QMouseEvent>
#include <QPointer>

#include "kit/ui/View.h"
#include "lumora/Scenes/PhotoLibrary/PhotoCollectionCell.h"

PhotoPreviewCollectionCell::PhotoPreviewCollectionCell(QWidget* parent)
    : kit::ui::Cell(parent),
      photoImageView_(new PhotoImageView(this)),
      highlightOverlayView_(new QWidget(this)) {
    // Black at alpha 90 over the thumbnail. The overlay passes mouse events through, so presses
    // still reach the cell.
    kit::ui::setBackgroundColor(highlightOverlayView_, QColor(0, 0, 0, 90));
    highlightOverlayView_->setAttribute(Qt::WA_TransparentForMouseEvents);
    highlightOverlayView_->hide();
    prepareForReuse();
}

void PhotoPreviewCollectionCell::prepareForReuse() {
    kit::ui::Cell::prepareForReuse();
    cellModel_.reset();
    photoImageView_->setImage(nullptr);
    highlightOverlayView_->hide();
}

void PhotoPreviewCollectionCell::setCellModel(const PhotoPreviewCollectionCellViewModel& model) {
    cellModel_ = model;
    QPointer<PhotoPreviewCollectionCell> self(this);
    // The binding is added to the reuse bag so the next reuse ends it. The QPointer stops an image
    // that arrives after the widget is deleted from touching it.
    reuseBag().add(model.image.subscribe([self](const AssetImagePtr& image) {
        if (self) self->photoImageView_->setImage(image);
    }));
}

void PhotoPreviewCollectionCell::resizeEvent(QResizeEvent* event) {
    kit::ui::Cell::resizeEvent(event);
    // Both children cover the whole cell on every resize.
    photoImageView_->setGeometry(rect());
    highlightOverlayView_->setGeometry(rect());
}

void PhotoPreviewCollectionCell::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) highlightOverlayView_->show();
    // Left unaccepted so the grid sees the press and recognises the tap.
    event->ignore();
}

void PhotoPreviewCollectionCell::mouseReleaseEvent(QMouseEvent* event) {
    // Any button's release hides the overlay, and the event is left to the grid just as the press
    // is.
    highlightOverlayView_->hide();
    event->ignore();
}
