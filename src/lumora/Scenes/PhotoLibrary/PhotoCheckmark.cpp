/*
 * Paints the selection badge inside a 3-pixel inset: a soft shadow, an accent disc with a white
 * outline, and a white check polyline. checkPoints derives the check's points from the same inset
 * bounds, so the check always lines up with the disc.
 */
#include "lumora/Scenes/PhotoLibrary/PhotoCheckmark.h"

#include <QPainter>
#include <QPainterPath>
#include <cmath>

#include "kit/ui/Colors.h"

namespace {
constexpr qreal kInset = 3;
}  // namespace

PhotoCheckmark::PhotoCheckmark(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TranslucentBackground);
    // Mouse events pass through the badge to the cell beneath it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

std::array<QPointF, 3> PhotoCheckmark::checkPoints(const QRectF& bounds) {
    const QRectF r = bounds.adjusted(kInset, kInset, -kInset, -kInset);
    // Each point is a fixed fraction of the inset rectangle. For the 25-pixel badge the inset
    // rectangle is 19 wide, so the first point sits at 3 + 0.27083 × 19 ≈ 8.1 across.
    return {QPointF(r.left() + 0.27083 * r.width(), r.top() + 0.54167 * r.height()),
            QPointF(r.left() + 0.41667 * r.width(), r.top() + 0.6875 * r.height()),
            QPointF(r.left() + 0.75 * r.width(), r.top() + 0.35417 * r.height())};
}

void PhotoCheckmark::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect()).adjusted(kInset, kInset, -kInset, -kInset);
    // The oval's size is rounded to whole pixels, while its corner keeps the inset position.
    const QRectF oval(r.topLeft(),
                      QSizeF(std::floor(r.width() + 0.5), std::floor(r.height() + 0.5)));

    // A soft shadow under the disc: blur 2.5 drawn as fading rings, offset (0.1, 0.1) downwards.
    painter.setPen(Qt::NoPen);
    // Three rings, widest first, each 0.8 points wider than the next. Their alpha-28 fills
    // overlap, so the shade is darkest nearest the disc.
    for (int ring = 3; ring >= 1; --ring) {
        const qreal spread = 0.8 * ring;
        painter.setBrush(QColor(0, 0, 0, 28));
        painter.drawEllipse(oval.translated(0.1, 0.1).adjusted(-spread, -spread, spread, spread));
    }
    painter.setBrush(kit::ui::namedColor("AccentColor"));
    painter.drawEllipse(oval);

    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(Qt::white, 1));
    painter.drawEllipse(oval);

    QPen check(Qt::white, 1.3);
    check.setCapStyle(Qt::SquareCap);
    painter.setPen(check);
    // Passes rect() rather than the inset r, since checkPoints applies the inset itself.
    const auto points = checkPoints(rect());
    painter.drawPolyline(points.data(), int(points.size()));
}
