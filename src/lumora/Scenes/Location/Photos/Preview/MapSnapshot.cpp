/*
 * A widget that paints its stored image scaled to cover its whole area, centred and optionally
 * clipped to rounded corners, then paints a red map-pin symbol in a fixed square at its centre.
 * Each setter stores its value and schedules a repaint.
 */
#include "lumora/Scenes/Location/Photos/Preview/MapSnapshot.h"

#include <QPainter>

#include "kit/ui/Colors.h"
#include "kit/ui/Shapes.h"
#include "kit/ui/Symbols.h"

MapSnapshot::MapSnapshot(QWidget* parent) : QWidget(parent) {}

void MapSnapshot::setImage(QImage image) {
    image_ = std::move(image);
    update();
}

void MapSnapshot::setCornerRadius(double radius) {
    cornerRadius_ = radius;
    update();
}

QRect MapSnapshot::pinFrame() const {
    // A square kPinFrameHeight on a side, centred in the view: a 100x60 view gives (40, 20, 20,
    // 20).
    return QRect((width() - kPinFrameHeight) / 2, (height() - kPinFrameHeight) / 2, kPinFrameHeight,
                 kPinFrameHeight);
}

void MapSnapshot::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    if (!image_.isNull()) {
        painter.save();
        if (cornerRadius_ > 0)
            painter.setClipPath(kit::ui::continuousRoundedRect(QRectF(rect()), cornerRadius_));
        // Expanding keeps the aspect ratio and covers the view, so the overflow is cropped evenly
        // from both sides. For example, a 200x100 image in a 100x100 view is drawn at 200x100
        // starting at x = -50.
        const QSizeF filled =
            QSizeF(image_.size()).scaled(QSizeF(size()), Qt::KeepAspectRatioByExpanding);
        const QRectF target(
            QPointF((width() - filled.width()) / 2, (height() - filled.height()) / 2), filled);
        painter.drawImage(target, image_);
        painter.restore();
    }
    // Drawn after restore, so the pin is outside the clip and appears even when there is no image.
    kit::ui::tintedSymbolImage("mappin", kit::ui::namedColor("systemRed"), kPinPointSize,
                               kit::ui::SymbolWeight::regular)
        .paint(&painter, pinFrame());
}
