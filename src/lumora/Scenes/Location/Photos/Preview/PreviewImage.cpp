#include "lumora/Scenes/Location/Photos/Preview/PreviewImage.h"

#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "kit/ui/Shapes.h"

PreviewImage::PreviewImage(QWidget* parent) : QWidget(parent) {}

void PreviewImage::setImage(QImage image) {
    image_ = std::move(image);
    scaled_ = QImage();
    update();
}

QRect PreviewImage::imageRect() const {
    if (image_.isNull() || width() <= 0 || height() <= 0) return {};
    const QSize fitted = image_.size().scaled(size(), Qt::KeepAspectRatio);
    return QRect(QPoint((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted);
}

void PreviewImage::paintEvent(QPaintEvent*) {
    const QRect target = imageRect();
    if (target.isEmpty()) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // One scaling with a good filter, to exactly the pixels drawn, instead of the painter's
    // bilinear pass over a photo several times larger.
    // The painter's own scale, not the widget's: rendering into an image of another density
    // (a grab, a print) draws at that image's pixels.
    const QTransform toDevice = painter.deviceTransform();
    const qreal ratio = std::max(0.01, std::hypot(toDevice.m11(), toDevice.m12()));
    const QSize pixels(int(std::lround(target.width() * ratio)),
                       int(std::lround(target.height() * ratio)));
    if (scaled_.size() != pixels) {
        scaled_ = image_.scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        scaled_.setDevicePixelRatio(ratio);
    }
    painter.setClipPath(kit::ui::continuousRoundedRect(QRectF(target), kCornerRadius));
    painter.drawImage(QRectF(target), scaled_);
}

void PreviewImage::mousePressEvent(QMouseEvent* event) {
    event->setAccepted(imageRect().contains(event->position().toPoint()));
}

void PreviewImage::mouseReleaseEvent(QMouseEvent* event) {
    event->setAccepted(imageRect().contains(event->position().toPoint()));
}
