/*
 * Draws a push button whose size comes from the font metrics of its symbol and title. It paints an
 * optional rounded background, then centres the symbol and the title in the tint colour, darker
 * while pressed. Each setter stores its value and asks for a repaint. setSymbolName also updates
 * the geometry, because the icon changes the width.
 */
#include "kit/ui/Button.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>

#include "kit/ui/Colors.h"
#include "kit/ui/KeyboardFocus.h"
#include "kit/ui/Symbols.h"

namespace kit::ui {
namespace {
// Gap between symbol and title, and horizontal padding on each side of a filled background.
constexpr int kSpacing = 6;
constexpr int kPadding = 12;
}  // namespace

Button::Button(QWidget* parent) : QAbstractButton(parent) {
    setFont(systemFont(16, FontWeight::semibold));
    setCursor(Qt::PointingHandCursor);
}

Button::Button(std::string_view symbolName, QString title, QWidget* parent) : Button(parent) {
    setSymbolName(symbolName);
    setText(std::move(title));
}

void Button::setSymbolName(std::string_view name) {
    symbol_ = std::string(name);
    updateGeometry();
    update();
}

void Button::setTintColor(const QColor& color) {
    tint_ = color;
    update();
}

QColor Button::tintColor() const {
    // An unset (invalid) tint falls back to the accent colour.
    return tint_.isValid() ? tint_ : namedColor("AccentColor");
}

void Button::setBackgroundColor(const QColor& color) {
    background_ = color;
    update();
}

void Button::setCornerRadius(qreal radius) {
    cornerRadius_ = radius;
    update();
}

QSize Button::sizeHint() const {
    const QFontMetrics metrics(font());
    // Width is icon + gap + text + padding. A 20 px symbol with 60 px of text on a background
    // gives 20 + 6 + 60 + 32 = 118; the height is the taller of the text and the icon, plus 16.
    const int icon = symbol_.empty() ? 0 : symbolPixelSize(font().pixelSize());
    const int textWidth = text().isEmpty() ? 0 : metrics.horizontalAdvance(text());
    const int gap = icon > 0 && textWidth > 0 ? kSpacing : 0;
    // With a background, 2·12 + 8 = 32 px of padding; without one, only 8 px.
    const int padding = background_.isValid() ? 2 * kPadding + 8 : 2 * 4;
    return {icon + gap + textWidth + padding, std::max(metrics.height(), icon) + 16};
}

void Button::keyPressEvent(QKeyEvent* event) {
    if (isReturnKey(event)) {
        // animateClick shows the pressed state briefly and then emits clicked, as a mouse press
        // would.
        animateClick();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

void Button::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The ring follows the capsule when the radius is negative, and uses 4 otherwise, whatever the
    // custom radius is.
    drawFocusRing(painter, this, QRectF(rect()), cornerRadius_ < 0 ? height() / 2.0 : 4);
    // The opacity applies to everything painted after it, the background included.
    if (!isEnabled()) painter.setOpacity(0.5);
    if (background_.isValid()) {
        QPainterPath capsule;
        // Inset by half a pixel so the antialiased edge stays inside the widget.
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        const qreal radius = cornerRadius_ < 0 ? box.height() / 2 : cornerRadius_;
        capsule.addRoundedRect(box, radius, radius);
        painter.fillPath(capsule, background_);
    }
    QColor color = tintColor();
    if (isDown()) color = color.darker(130);

    const QFontMetrics metrics(font());
    const int icon = symbol_.empty() ? 0 : symbolPixelSize(font().pixelSize());
    const int textWidth = text().isEmpty() ? 0 : metrics.horizontalAdvance(text());
    const int gap = icon > 0 && textWidth > 0 ? kSpacing : 0;
    // Only the content is centred here; the sizeHint padding plays no part, so the content stays
    // centred at any width.
    int x = (width() - (icon + gap + textWidth)) / 2;
    if (icon > 0) {
        const QIcon image = tintedSymbolImage(
            symbol_, color, font().pixelSize(),
            font().weight() >= QFont::DemiBold ? SymbolWeight::semibold : SymbolWeight::regular);
        image.paint(&painter, QRect(x, (height() - icon) / 2, icon, icon));
        x += icon + gap;
    }
    if (textWidth > 0) {
        painter.setPen(color);
        painter.setFont(font());
        // One spare pixel beyond the measured advance.
        painter.drawText(QRect(x, 0, textWidth + 1, height()), Qt::AlignVCenter | Qt::AlignLeft,
                         this->text());
    }
}

}  // namespace kit::ui
