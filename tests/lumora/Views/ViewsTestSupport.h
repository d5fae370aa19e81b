// Helpers for the small-view tests: solid test images, offscreen rendering, mouse clicks.
#pragma once

#include <QApplication>
#include <QImage>
#include <QLayout>
#include <QMouseEvent>
#include <QWidget>
#include <memory>

#include "lumora/Platform/PhotoLibrary/AssetImageSource.h"

namespace views_testing {

// Each pixel takes three bytes, and the stride is side × 3 with no padding, so the byte count is
// side² × 3.
inline AssetImagePtr solidImage(QColor color, int side = 60) {
    auto image = std::make_shared<kit::photos::Image>();
    image->width = side;
    image->height = side;
    image->stride = static_cast<std::size_t>(side) * 3;
    image->format = kit::photos::Image::Format::rgb888;
    image->bytes.resize(image->stride * static_cast<std::size_t>(side));
    // Steps one pixel at a time, writing red, green and blue in that order.
    for (std::size_t i = 0; i < image->bytes.size(); i += 3) {
        image->bytes[i] = static_cast<std::uint8_t>(color.red());
        image->bytes[i + 1] = static_cast<std::uint8_t>(color.green());
        image->bytes[i + 2] = static_cast<std::uint8_t>(color.blue());
    }
    return image;
}

inline std::vector<AssetImagePtr> solidImages(std::size_t count, QColor color) {
    // Every element is a copy of the same handle, so all the entries share one image.
    return std::vector<AssetImagePtr>(count, solidImage(color));
}

// The widget at its size hint drawn on a transparent canvas, so alpha shows what it painted.
inline QImage render(QWidget& widget) {
    // Polishing first lets the style take part in the size hint.
    widget.ensurePolished();
    widget.resize(widget.sizeHint());
    // Activating the layout gives the children their geometry without showing the widget.
    if (widget.layout()) widget.layout()->activate();
    QImage image(widget.size(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

// The release reports no buttons still held, as a real release does.
inline void click(QWidget& widget, QPoint at) {
    const QPointF local(at);
    const QPointF global(widget.mapToGlobal(at));
    QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(&widget, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(&widget, &release);
}

inline void click(QWidget& widget) {
    // The centre of the widget's own rectangle, in widget coordinates.
    click(widget, widget.rect().center());
}

}  // namespace views_testing
