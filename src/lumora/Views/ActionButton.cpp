/*
 * Draws a capsule button in one colour with an optional white symbol and white text, and runs a
 * stored callback on each click. The full constructor delegates to the parent-only one, which
 * connects clicked to the callback, and then overwrites text, symbol, colour, font and action. The
 * setters store the value and ask for a new size, a repaint, or both. sizeHint and paintEvent work
 * out the same symbol, gap and text widths, so the laid-out width and the drawn content agree, and
 * a font change asks for a new size.
 */
#include "lumora/Views/ActionButton.h"

#include <QEvent>
#include <QKeyEvent>
#include <QPainter>

#include "kit/ui/Colors.h"
#include "kit/ui/KeyboardFocus.h"
#include "kit/ui/Shapes.h"
#include "kit/ui/Symbols.h"

namespace {
constexpr int kSpacing = 8;
constexpr int kPadding = 24;

// System fonts are sized in pixels; a font sized in points still gives a sensible symbol.
double fontPixels(const QFont& font) {
    return font.pixelSize() > 0 ? font.pixelSize() : font.pointSizeF();
}
}  // namespace

ActionButton::ActionButton(QWidget* parent) : QAbstractButton(parent) {
    color_ = kit::ui::namedColor("AccentColor");
    setFont(kit::ui::systemFont(16, kit::ui::FontWeight::semibold));
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Return reaches this through animateClick, so keyboard and mouse run the same callback; an
    // empty action is skipped.
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (action_) action_();
    });
}

ActionButton::ActionButton(const QString& text, std::optional<std::string> iconSystemName,
                           const QColor& color, const QFont& font, std::function<void()> action,
                           QWidget* parent)
    : ActionButton(parent) {
    setText(text);
    iconSystemName_ = std::move(iconSystemName);
    color_ = color;
    setFont(font);
    action_ = std::move(action);
}

void ActionButton::setIconSystemName(std::optional<std::string> name) {
    iconSystemName_ = std::move(name);
    // The symbol adds to the width sizeHint reports, so the layout must ask again as well as
    // repaint.
    updateGeometry();
    update();
}

void ActionButton::setColor(const QColor& color) {
    color_ = color;
    update();
}

void ActionButton::setAction(std::function<void()> action) {
    action_ = std::move(action);
}

QSize ActionButton::minimumSizeHint() const {
    return {kHeight, kHeight};
}

QSize ActionButton::sizeHint() const {
    const QFontMetrics metrics(font());
    const int icon = iconSystemName_ ? kit::ui::symbolPixelSize(fontPixels(font())) : 0;
    const int textWidth = metrics.horizontalAdvance(text());
    // Example: a 100-pixel title and no symbol give 0 + 0 + 100 + 2 × 24 = 148 wide; the height is
    // always kHeight.
    const int gap = icon > 0 && textWidth > 0 ? kSpacing : 0;
    return {icon + gap + textWidth + 2 * kPadding, kHeight};
}

void ActionButton::keyPressEvent(QKeyEvent* event) {
    if (kit::ui::isReturnKey(event)) {
        // animateClick shows the pressed look briefly and then emits clicked, which runs the
        // action; other keys keep the default handling, including Space.
        animateClick();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

void ActionButton::changeEvent(QEvent* event) {
    // sizeHint measures with the font, so a new font must trigger a new layout.
    if (event->type() == QEvent::FontChange) updateGeometry();
    QAbstractButton::changeEvent(event);
}

void ActionButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled()) painter.setOpacity(0.5);

    // The capsule is kHeight tall and centred vertically, so a taller widget leaves empty bands
    // above and below it.
    const QRectF box(0, (height() - kHeight) / 2.0, width(), kHeight);
    QColor background = color_;
    if (isDown()) background = background.darker(115);
    painter.fillPath(kit::ui::continuousRoundedRect(box, 100), background);
    if (kit::ui::showsKeyboardFocus(this)) {
        // White inside the coloured capsule reads on every colour the button takes.
        painter.strokePath(kit::ui::continuousRoundedRect(box.adjusted(3, 3, -3, -3), 100),
                           QPen(QColor(255, 255, 255, 230), 2.5));
    }

    // Symbol and text share the text's first baseline, the pair centred in the capsule.
    const QFontMetricsF metrics(font());
    const double textWidth = metrics.horizontalAdvance(text());
    const int icon = iconSystemName_ ? kit::ui::symbolPixelSize(fontPixels(font())) : 0;
    const double gap = icon > 0 && textWidth > 0 ? kSpacing : 0;
    // Starting x centres the combined symbol, gap and text width across the whole widget.
    double x = (width() - (icon + gap + textWidth)) / 2;
    // The glyphs span baseline minus ascent to baseline plus descent, so moving down from the
    // centre by half of ascent minus descent centres that span on the capsule.
    const double baseline = box.center().y() + (metrics.ascent() - metrics.descent()) / 2;
    if (icon > 0) {
        // A semibold or heavier font picks the semibold symbol weight, and anything lighter picks
        // the regular one.
        const QIcon image = kit::ui::tintedSymbolImage(
            *iconSystemName_, Qt::white, fontPixels(font()),
            font().weight() >= QFont::DemiBold ? kit::ui::SymbolWeight::semibold
                                               : kit::ui::SymbolWeight::regular);
        // The symbol's lower edge sits a little under the baseline, as a glyph's would.
        const double bottom = baseline + metrics.descent() / 2;
        image.paint(&painter, QRect(qRound(x), qRound(bottom - icon), icon, icon));
        x += icon + gap;
    }
    painter.setPen(Qt::white);
    painter.setFont(font());
    painter.drawText(QPointF(x, baseline), text());
}
