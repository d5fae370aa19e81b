#include "kit/ui/Shapes.h"

#include <algorithm>

namespace kit::ui {

namespace {

// How far along each edge a continuous corner bends, in multiples of the radius.
constexpr double kExtent = 1.52866483;

// One corner as three cubics, from the point kExtent·r before the corner on the incoming edge
// to the point kExtent·r after it on the outgoing one. `back` points from the corner along the
// incoming edge, `ahead` along the outgoing edge.
void addCorner(QPainterPath& path, QPointF corner, QPointF back, QPointF ahead, double r) {
    auto at = [&](double a, double d) { return corner + back * (a * r) + ahead * (d * r); };
    path.cubicTo(at(1.08849299, 0), at(0.86840701, 0), at(0.63149399, 0.07491100));
    path.cubicTo(at(0.37282401, 0.16905501), at(0.16905501, 0.37282401),
                 at(0.07491100, 0.63149399));
    path.cubicTo(at(0, 0.86840701), at(0, 1.08849299), at(0, kExtent));
}

}  // namespace

QPainterPath continuousRoundedRect(const QRectF& rect, double radius) {
    QPainterPath path;
    if (rect.isEmpty()) return path;
    const double limit = std::min(rect.width(), rect.height()) / 2;
    radius = std::clamp(radius, 0.0, limit);
    if (radius <= 0) {
        path.addRect(rect);
        return path;
    }
    // Too little room for the full bend: circular ends, which is what a capsule is.
    if (radius * kExtent > limit) {
        path.addRoundedRect(rect, radius, radius);
        return path;
    }
    const double r = radius;
    const double bend = r * kExtent;
    const QPointF left(-1, 0), right(1, 0), up(0, -1), down(0, 1);
    path.moveTo(rect.left() + bend, rect.top());
    path.lineTo(rect.right() - bend, rect.top());
    addCorner(path, rect.topRight(), left, down, r);
    path.lineTo(rect.right(), rect.bottom() - bend);
    addCorner(path, rect.bottomRight(), up, left, r);
    path.lineTo(rect.left() + bend, rect.bottom());
    addCorner(path, rect.bottomLeft(), right, up, r);
    path.lineTo(rect.left(), rect.top() + bend);
    addCorner(path, rect.topLeft(), down, right, r);
    path.closeSubpath();
    return path;
}

}  // namespace kit::ui
