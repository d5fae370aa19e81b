/*
 * Annotation holds a coordinate and title and emits changed() only when a setter really changes a
 * value; UserLocationAnnotation does the same for whether it has a coordinate. AnnotationView
 * factories choose a style and tint. render draws a pin or a location dot with QPainter into a
 * transparent image at the given pixel ratio, or tints the view's own image. Through anchor it
 * reports, in device-independent units, the point that should sit on the coordinate, shifted by
 * centerOffset.
 */
#include "kit/maps/view/Annotation.h"

#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace kit::maps {

Annotation::Annotation(Coordinate coordinate, QString title)
    : coordinate_(coordinate), title_(std::move(title)) {}

Annotation::~Annotation() = default;

void Annotation::setCoordinate(Coordinate coordinate) {
    // Equal values return early, so listeners see no changed() for a no-op set.
    if (coordinate == coordinate_) return;
    coordinate_ = coordinate;
    emit changed();
}

void Annotation::setTitle(QString title) {
    if (title == title_) return;
    title_ = std::move(title);
    emit changed();
}

void UserLocationAnnotation::setHasCoordinate(bool has) {
    if (has == hasCoordinate_) return;
    hasCoordinate_ = has;
    emit changed();
}

AnnotationView AnnotationView::pin(QColor tint) {
    AnnotationView view;
    view.style = Style::pin;
    view.tintColor = tint;
    return view;
}

AnnotationView AnnotationView::withImage(QImage image, QColor tint) {
    AnnotationView view;
    view.style = Style::image;
    view.image = std::move(image);
    view.tintColor = tint;
    return view;
}

AnnotationView AnnotationView::userLocation() {
    AnnotationView view;
    view.style = Style::userLocation;
    view.tintColor = QColor(0, 122, 255);
    return view;
}

QImage AnnotationView::render(double pixelRatio, QPointF* anchor) const {
    // A zero or negative ratio falls back to 1.
    const double ratio = pixelRatio > 0 ? pixelRatio : 1;
    const auto canvas = [&](QSizeF size) {
        // Pixel size is rounded up: the 26 x 38 pin at ratio 1.5 becomes 39 x 57 pixels.
        QImage image(static_cast<int>(std::ceil(size.width() * ratio)),
                     static_cast<int>(std::ceil(size.height() * ratio)),
                     QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(ratio);
        image.fill(Qt::transparent);
        return image;
    };
    switch (style) {
        case Style::pin: {
            // A drop-shaped marker whose tip is the anchor.
            const QSizeF size(26, 38);
            QImage image = canvas(size);
            QPainter painter(&image);
            painter.setRenderHint(QPainter::Antialiasing);
            // An invalid tint falls back to a fixed red.
            const QColor colour = tintColor.isValid() ? tintColor : QColor(231, 76, 60);
            QPainterPath drop;
            const QPointF tip(13, 36);
            drop.moveTo(tip);
            // The drop runs from the tip up the left side, arcs over the top of the 22-unit circle
            // centred on (13, 13), and returns down the right side to the tip.
            drop.cubicTo(QPointF(9, 28), QPointF(2, 22), QPointF(2, 13));
            drop.arcTo(QRectF(2, 2, 22, 22), 180, -180);
            drop.cubicTo(QPointF(24, 22), QPointF(17, 28), tip);
            painter.setPen(QPen(colour.darker(140), 1.2));
            painter.setBrush(colour);
            painter.drawPath(drop);
            painter.setPen(Qt::NoPen);
            painter.setBrush(Qt::white);
            painter.drawEllipse(QPointF(13, 13), 4.5, 4.5);
            painter.end();
            // The anchor is the drop's tip, not the image centre.
            if (anchor) *anchor = tip - centerOffset;
            return image;
        }
        case Style::userLocation: {
            const QSizeF size(24, 24);
            QImage image = canvas(size);
            QPainter painter(&image);
            painter.setRenderHint(QPainter::Antialiasing);
            QColor halo = tintColor;
            // Alpha 60 of 255 leaves the outer ring faint behind the white ring and solid dot.
            halo.setAlpha(60);
            painter.setPen(Qt::NoPen);
            painter.setBrush(halo);
            painter.drawEllipse(QPointF(12, 12), 11.5, 11.5);
            painter.setBrush(Qt::white);
            painter.drawEllipse(QPointF(12, 12), 7.5, 7.5);
            painter.setBrush(tintColor);
            painter.drawEllipse(QPointF(12, 12), 5.5, 5.5);
            painter.end();
            if (anchor) *anchor = QPointF(12, 12) - centerOffset;
            return image;
        }
        case Style::image:
            break;
    }
    // For a null image render returns at once and leaves anchor unset.
    QImage image = this->image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (image.isNull()) return image;
    if (tintColor.isValid()) {
        QPainter painter(&image);
        // SourceIn keeps each pixel's alpha and replaces its colour with the tint, so the image
        // acts as a mask.
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(image.rect(), tintColor);
    }
    // This size comes from the image's own device pixel ratio; pixelRatio plays no part for this
    // style.
    const QSizeF size = image.deviceIndependentSize();
    if (anchor) *anchor = QPointF(size.width() / 2, size.height() / 2) - centerOffset;
    return image;
}

}  // namespace kit::maps
