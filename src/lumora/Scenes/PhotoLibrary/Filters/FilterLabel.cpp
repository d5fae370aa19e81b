/*
 * Draws one line of text centred in the widget, in its tint colour, elided in the middle to the
 * current width. Its size hints come from the font's metrics, and it ignores the mouse, so clicks
 * go to the chip it sits on.
 */
#include "lumora/Scenes/PhotoLibrary/Filters/FilterLabel.h"

#include <QFontMetrics>
#include <QPainter>

#include "kit/ui/View.h"

FilterLabel::FilterLabel(QString text, QFont font, QWidget* parent)
    : QWidget(parent), text_(std::move(text)) {
    setFont(font);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void FilterLabel::setText(QString text) {
    // Unchanged text costs no relayout or repaint.
    if (text == text_) return;
    text_ = std::move(text);
    updateGeometry();
    // The chip around the label takes its size from it and sits in the row's layout.
    if (QWidget* chip = parentWidget()) chip->updateGeometry();
    update();
}

QSize FilterLabel::sizeHint() const {
    const QFontMetrics metrics(font());
    return {metrics.horizontalAdvance(text_) + 1, metrics.height()};
}

QSize FilterLabel::minimumSizeHint() const {
    const QFontMetrics metrics(font());
    // The minimum is three ellipsis widths, so layouts may squeeze the label well below its text
    // but never to nothing.
    return {metrics.horizontalAdvance(QStringLiteral("…")) * 3, metrics.height()};
}

void FilterLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setPen(kit::ui::tintColor(this));
    painter.setFont(font());
    const QFontMetrics metrics(font());
    // Elided to the actual width, so a label narrower than its size hint keeps the start and end
    // of its text around "…".
    painter.drawText(rect(), Qt::AlignCenter, metrics.elidedText(text_, Qt::ElideMiddle, width()));
}
