/*
 * Paints the map pin into a transparent image whose size is the point size times the pixel ratio.
 * The pin is a single filled path, and its hole is cut by the odd-even rule.
 */
#include "lumora/Scenes/Location/Map/MapPinImage.h"

#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace {

constexpr QSizeF kSize(28, 40);  // points

}  // namespace

QImage mapPinImage(double pixelRatio) {
    // A zero or negative ratio falls back to 1. Example: a ratio of 3 gives 84 by 120 pixels, and
    // 1.5 gives 42 by 60.
    const double ratio = pixelRatio > 0 ? pixelRatio : 1;
    QImage image(int(std::ceil(kSize.width() * ratio)), int(std::ceil(kSize.height() * ratio)),
                 QImage::Format_ARGB32_Premultiplied);
    // From here on painting is in points, so the coordinates below span the 28 by 40 box at any
    // ratio.
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);

    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPointF head(14, 13.5);
    const double radius = 12.5;
    // The tip at y 40 lies on the bottom edge, in the middle of the width.
    const QPointF tip(14, 40);
    // The head's circle, then flanks that leave it at a tangent and meet in the tip.
    QPainterPath pin;
    pin.setFillRule(Qt::OddEvenFill);
    pin.moveTo(tip);
    pin.cubicTo(QPointF(11.5, 33), QPointF(head.x() - radius, 24),
                QPointF(head.x() - radius, 13.5));
    // Starts at the circle's left point (180°) and sweeps -180°, over the top, to its right point.
    pin.arcTo(QRectF(head.x() - radius, head.y() - radius, 2 * radius, 2 * radius), 180, -180);
    pin.cubicTo(QPointF(head.x() + radius, 24), QPointF(16.5, 33), tip);
    pin.closeSubpath();
    // The inner circle lies inside the outline, so odd-even filling leaves it empty: a hole 9.5
    // points across.
    pin.addEllipse(head, 4.75, 4.75);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(200, 30, 30));
    painter.drawPath(pin);
    return image;
}
