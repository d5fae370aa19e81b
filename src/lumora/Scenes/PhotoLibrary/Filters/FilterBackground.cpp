/*
 * Paints a translucent rounded plate with a thin separator-coloured outline; a negative radius
 * makes it a capsule of half its height. It ignores the mouse, so clicks go to the control it sits
 * under.
 */
#include "lumora/Scenes/PhotoLibrary/Filters/FilterBackground.h"

#include <QPainter>

#include "kit/ui/Colors.h"
#include "kit/ui/Shapes.h"

FilterBackground::FilterBackground(qreal cornerRadius, QWidget* parent)
    : QWidget(parent), cornerRadius_(cornerRadius) {
    // Clicks pass through to what lies beneath, such as the chip that owns the plate.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void FilterBackground::setCornerRadius(qreal radius) {
    cornerRadius_ = radius;
    update();
}

void FilterBackground::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset keeps the 0.5-wide outline inside the widget's bounds.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    // A negative radius gives a capsule: a plate 30 high gets radius 15.
    const qreal radius = cornerRadius_ < 0 ? box.height() / 2 : cornerRadius_;
    const QPainterPath plate = kit::ui::continuousRoundedRect(box, radius);
    // Translucent, so the grid scrolling beneath the bar stays readable through it.
    QColor fill = kit::ui::namedColor("secondarySystemBackground");
    fill.setAlphaF(0.92);
    painter.fillPath(plate, fill);
    painter.setPen(QPen(kit::ui::namedColor("separator"), 0.5));
    painter.drawPath(plate);
}
