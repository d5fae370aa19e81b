#include "lumora/Scenes/Location/List/MapSnapshotImageView.h"

#include <QPainter>

#include "kit/ui/Colors.h"
#include "kit/ui/Shapes.h"
#include "kit/ui/View.h"

MapSnapshotImageView::MapSnapshotImageView(QWidget* parent) : QWidget(parent) {
    kit::ui::setBackgroundColor(this, QColor());
}

void MapSnapshotImageView::setImage(std::optional<QImage> image) {
    if (image && image->isNull()) image.reset();
    image_ = std::move(image);
    update();
}

void MapSnapshotImageView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    const QRectF bounds(rect());
    painter.setClipPath(kit::ui::continuousRoundedRect(bounds, kCornerRadius));
    if (!image_) {
        painter.fillRect(bounds, kit::ui::namedColor("systemGray5"));
        return;
    }
    // Aspect fill in logical coordinates: the painter maps them to device pixels, so the
    // picture's own pixels reach the screen unscaled when their count matches.
    const QSizeF scaled =
        QSizeF(image_->size()).scaled(bounds.size(), Qt::KeepAspectRatioByExpanding);
    const QRectF target((bounds.width() - scaled.width()) / 2,
                        (bounds.height() - scaled.height()) / 2, scaled.width(), scaled.height());
    painter.drawImage(target, *image_);
}
