/*
 * Draws one grid photo and keeps it in step with its cell model. PhotoImageView converts each new
 * image to a QImage once and paints it aspect-filled, or draws a placeholder glyph while there is
 * no image. PhotoCollectionCell stacks the image, a dark press highlight, a white selection tint
 * and the badge. It subscribes to the model's image and selection streams through the reuse bag.
 * prepareForReuse returns every layer to the empty, unselected state before the next model is set.
 */
#include "lumora/Scenes/PhotoLibrary/PhotoCollectionCell.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPointer>

#include "kit/photos/ImageQt.h"
#include "kit/ui/Colors.h"
#include "kit/ui/View.h"
#include "lumora/Scenes/PhotoLibrary/PhotoCheckmark.h"

namespace {

// "gallery_placeholder": a grey tile with a small picture-frame glyph (sun over a hill).
void drawPlaceholder(QPainter& painter, const QRect& area) {
    painter.fillRect(area, kit::ui::namedColor("systemGray5"));
    // The glyph scales with the tile's shorter side. Example: a 100 × 80 tile gets side 28.8 and a
    // frame of 28.8 × 23.04 centred on the tile.
    const qreal side = std::min(area.width(), area.height()) * 0.36;
    const QRectF frame(area.center().x() - side / 2, area.center().y() - side * 0.4, side,
                       side * 0.8);
    const QColor ink = kit::ui::namedColor("systemGray2");
    painter.setRenderHint(QPainter::Antialiasing);
    // The stroke width grows with the glyph but never drops below one pixel.
    painter.setPen(QPen(ink, std::max(1.0, side / 14)));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(frame, side / 10, side / 10);
    painter.setPen(Qt::NoPen);
    painter.setBrush(ink);
    painter.drawEllipse(QPointF(frame.left() + side * 0.3, frame.top() + side * 0.28), side * 0.09,
                        side * 0.09);
    const QPointF hill[] = {{frame.left() + side * 0.12, frame.bottom() - side * 0.1},
                            {frame.left() + side * 0.45, frame.top() + side * 0.38},
                            {frame.right() - side * 0.12, frame.bottom() - side * 0.1}};
    painter.drawPolygon(hill, 3);
}

}  // namespace

PhotoImageView::PhotoImageView(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void PhotoImageView::setImage(const AssetImagePtr& image) {
    // The same pointer means nothing changed, so a repeat conversion and repaint are skipped.
    if (image == image_) return;
    image_ = image;
    // Converting here, once per image, keeps conversion work out of paintEvent.
    converted_ = image ? kit::photos::toQImage(*image) : QImage();
    update();
}

void PhotoImageView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    if (converted_.isNull()) {
        drawPlaceholder(painter, rect());
        return;
    }
    // Aspect fill: scale to cover, crop the overflow evenly.
    const QSizeF source = converted_.size();
    // The larger ratio makes the image cover both sides. Example: a 400 × 200 image in a 100 × 100
    // view gives scale 0.5, so a 200 × 200 crop starting at x 100 is drawn.
    const qreal scale = std::max(width() / source.width(), height() / source.height());
    const QSizeF shown(width() / scale, height() / scale);
    const QRectF crop((source.width() - shown.width()) / 2, (source.height() - shown.height()) / 2,
                      shown.width(), shown.height());
    painter.drawImage(QRectF(rect()), converted_, crop);
}

PhotoCollectionCell::PhotoCollectionCell(QWidget* parent)
    : kit::ui::Cell(parent),
      photoImageView_(new PhotoImageView(this)),
      highlightOverlayView_(new QWidget(this)),
      selectionView_(new QWidget(this)),
      checkmark_(new PhotoCheckmark(photoImageView_)) {
    kit::ui::setBackgroundColor(highlightOverlayView_, QColor(0, 0, 0, 90));
    highlightOverlayView_->setAttribute(Qt::WA_TransparentForMouseEvents);
    highlightOverlayView_->hide();
    kit::ui::setBackgroundColor(selectionView_, QColor(255, 255, 255, 80));
    selectionView_->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The badge is a child of the image, under the tint: raise it above both.
    checkmark_->setParent(this);
    checkmark_->raise();
    // Starts the cell in the same hidden, placeholder state a reused cell gets.
    prepareForReuse();
}

void PhotoCollectionCell::prepareForReuse() {
    kit::ui::Cell::prepareForReuse();
    // Clears the old model, so cellModel() stays empty until the next setCellModel.
    cellModel_.reset();
    photoImageView_->setImage(nullptr);
    selectionView_->hide();
    checkmark_->hide();
    setHighlighted(false);
}

void PhotoCollectionCell::setCellModel(const PhotoCollectionCellViewModel& model) {
    cellModel_ = model;
    QPointer<PhotoCollectionCell> self(this);
    // The subscriptions go into the reuse bag and hold the cell only through a QPointer, so a
    // value that arrives after the cell is destroyed is dropped.
    reuseBag().add(model.image.subscribe([self](const AssetImagePtr& image) {
        if (self) self->photoImageView_->setImage(image);
    }));
    reuseBag().add(model.isSelected.subscribe([self](bool selected) {
        if (!self) return;
        // The tint and the badge always show and hide together.
        self->selectionView_->setHidden(!selected);
        self->checkmark_->setHidden(!selected);
    }));
}

void PhotoCollectionCell::setHighlighted(bool highlighted) {
    highlighted_ = highlighted;
    highlightOverlayView_->setHidden(!highlighted);
}

void PhotoCollectionCell::resizeEvent(QResizeEvent* event) {
    kit::ui::Cell::resizeEvent(event);
    photoImageView_->setGeometry(rect());
    highlightOverlayView_->setGeometry(rect());
    selectionView_->setGeometry(rect());
    // The badge sits 5 pixels from the top and right edges; in a 100-wide cell its frame is x 70,
    // y 5, 25 × 25.
    checkmark_->setGeometry(width() - kBadgeSide - kBadgeMargin, kBadgeMargin, kBadgeSide,
                            kBadgeSide);
}

void PhotoCollectionCell::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) setHighlighted(true);
    // Left unaccepted so the grid sees the press and recognises the tap.
    event->ignore();
}

void PhotoCollectionCell::mouseReleaseEvent(QMouseEvent* event) {
    // Any release clears the highlight, whatever the button, and the release is still passed on to
    // the grid.
    setHighlighted(false);
    event->ignore();
}
