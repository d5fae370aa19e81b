/*
 * Converts basemap rings, stored in world units, into QPainterPaths in view points for the camera.
 * Both ringPath and linePath pick rings through forVisibleRings, which tests each ring's stored
 * bounds against the visible area once per world copy the view spans, and then project its points
 * with toView. Closed rings are thinned of near-duplicate points and clipped whole with
 * clipPolygon. Open lines are clipped one segment at a time with clipSegment and joined again
 * where one clipped piece ends exactly where the next begins. All clipping is to the view grown by
 * kMargin points, so cut edges fall just outside what is shown.
 */
#include "kit/maps/view/detail/ShapePaths.h"

#include <cmath>
#include <functional>

namespace kit::maps::detail {

namespace {

// A margin keeps clipped edges and line joins outside the visible area.
constexpr double kMargin = 8;

// The view rectangle from the origin to viewSize, grown by kMargin on every side; an 800×600 view
// gives (-8,-8) to (808,608).
QRectF clipRect(const MapCamera& camera) {
    return QRectF(QPointF(0, 0), camera.viewSize).adjusted(-kMargin, -kMargin, kMargin, kMargin);
}

// Calls `visit(ring, worldOffset)` for each ring whose bounds meet the view in some world copy.
void forVisibleRings(const Basemap::Shapes& shapes, const MapCamera& camera,
                     const std::function<void(const BasemapRing&, double)>& visit) {
    const MapRect view = camera.visibleRect();
    // The point margin is divided by worldSize to put it in the same units as the visible
    // rectangle.
    const double margin = kMargin / camera.worldSize;
    const double left = view.x - margin, right = view.x + view.width + margin;
    const double top = view.y - margin, bottom = view.y + view.height + margin;
    // Each integer offset from floor(left) to floor(right) is one world copy. With left -0.2 and
    // right 1.1, offsets -1, 0 and 1 are visited, so a ring near x 0.9 can also be drawn at -0.1.
    for (double offset = std::floor(left); offset <= std::floor(right); offset += 1) {
        for (const BasemapRing& ring : shapes.rings) {
            // Only x is shifted by the offset, because the world repeats sideways but not
            // vertically. A ring is skipped when its shifted bounds lie wholly on one side of the
            // grown view.
            if (ring.maxX + offset < left || ring.minX + offset > right || ring.maxY < top ||
                ring.minY > bottom)
                continue;
            visit(ring, offset);
        }
    }
}

QPointF toView(const BasemapPoint& p, double offset, const MapCamera& camera) {
    return camera.viewPointFor(MapPoint{p.x + offset, p.y});
}

// Liang–Barsky: trims the segment a→b to the rectangle; false when nothing is left.
bool clipSegment(QPointF& a, QPointF& b, const QRectF& r) {
    // t0 and t1 bound the kept piece as fractions along a→b, starting with the whole segment.
    double t0 = 0, t1 = 1;
    const double dx = b.x() - a.x(), dy = b.y() - a.y();
    // One entry per edge (left, right, top, bottom): p is the signed movement across that edge and
    // q is the distance of a from it, positive on the inner side.
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {a.x() - r.left(), r.right() - a.x(), a.y() - r.top(), r.bottom() - a.y()};
    for (int i = 0; i < 4; ++i) {
        // A segment parallel to this edge survives only if a lies on the inner side of it.
        if (p[i] == 0) {
            if (q[i] < 0) return false;
            continue;
        }
        const double t = q[i] / p[i];
        // A negative p means the segment enters across this edge, which raises t0; a positive p
        // means it leaves, which lowers t1. For a=(-10,0), b=(10,0) and x in 0..5, t0 becomes 0.5
        // and t1 becomes 0.75, giving (0,0)→(5,0).
        if (p[i] < 0) {
            if (t > t1) return false;
            t0 = std::max(t0, t);
        } else {
            if (t < t0) return false;
            t1 = std::min(t1, t);
        }
    }
    // a is copied first because both new endpoints are measured from its original position.
    const QPointF start = a;
    a = start + QPointF(dx, dy) * t0;
    b = start + QPointF(dx, dy) * t1;
    return true;
}

}  // namespace

// Clips against one edge at a time and feeds each pass's output into the next. A polygon emptied
// by an earlier edge skips the remaining edges.
QPolygonF clipPolygon(const QPolygonF& polygon, const QRectF& rect) {
    QPolygonF output = polygon;
    for (int edge = 0; edge < 4 && !output.isEmpty(); ++edge) {
        const auto inside = [&](const QPointF& p) {
            switch (edge) {
                case 0:
                    return p.x() >= rect.left();
                case 1:
                    return p.x() <= rect.right();
                case 2:
                    return p.y() >= rect.top();
                default:
                    return p.y() <= rect.bottom();
            }
        };
        // Called only when a and b lie on opposite sides of the clip line, so the divisor is never
        // zero.
        const auto cross = [&](const QPointF& a, const QPointF& b) {
            double t = 0;
            switch (edge) {
                case 0:
                    t = (rect.left() - a.x()) / (b.x() - a.x());
                    break;
                case 1:
                    t = (rect.right() - a.x()) / (b.x() - a.x());
                    break;
                case 2:
                    t = (rect.top() - a.y()) / (b.y() - a.y());
                    break;
                default:
                    t = (rect.bottom() - a.y()) / (b.y() - a.y());
                    break;
            }
            return a + (b - a) * t;
        };
        const QPolygonF input = std::move(output);
        output = QPolygonF();
        output.reserve(input.size() + 4);
        for (qsizetype i = 0; i < input.size(); ++i) {
            const QPointF& current = input[i];
            // Each vertex is paired with the one before it, wrapping to the last vertex when i is
            // 0, so the closing edge is clipped too.
            const QPointF& previous = input[(i + input.size() - 1) % input.size()];
            const bool currentIn = inside(current), previousIn = inside(previous);
            // When the edge enters, the crossing and then the vertex are added. When it stays
            // inside, only the vertex is added. When it leaves, only the crossing is added. When
            // it stays outside, nothing is added.
            if (currentIn) {
                if (!previousIn) output.append(cross(previous, current));
                output.append(current);
            } else if (previousIn) {
                output.append(cross(previous, current));
            }
        }
    }
    return output;
}

QPainterPath ringPath(const Basemap::Shapes& shapes, const MapCamera& camera) {
    QPainterPath path;
    // Odd-even filling draws a ring that lies inside another as a hole.
    path.setFillRule(Qt::OddEvenFill);
    const QRectF rect = clipRect(camera);
    QPolygonF polygon;
    forVisibleRings(shapes, camera, [&](const BasemapRing& ring, double offset) {
        polygon.clear();
        polygon.reserve(ring.count);
        const BasemapPoint* points = shapes.points.data() + ring.first;
        // Points closer than a quarter point to the last kept one add nothing at this scale.
        QPointF last(std::nan(""), 0);
        for (std::uint32_t i = 0; i < ring.count; ++i) {
            const QPointF p = toView(points[i], offset, camera);
            // The distance is the sum of the x and y differences, not the straight-line distance.
            if (std::abs(p.x() - last.x()) + std::abs(p.y() - last.y()) < 0.25) continue;
            polygon.append(p);
            last = p;
        }
        // A ring thinned below three points encloses no area at this scale.
        if (polygon.size() < 3) return;
        const QPolygonF clipped =
            rect.contains(polygon.boundingRect()) ? polygon : clipPolygon(polygon, rect);
        if (clipped.size() < 3) return;
        path.addPolygon(clipped);
        path.closeSubpath();
    });
    return path;
}

QPainterPath linePath(const Basemap::Shapes& shapes, const MapCamera& camera) {
    QPainterPath path;
    const QRectF rect = clipRect(camera);
    forVisibleRings(shapes, camera, [&](const BasemapRing& ring, double offset) {
        const BasemapPoint* points = shapes.points.data() + ring.first;
        bool open = false;
        // points[0] is read without a check, so a ring reaching here needs a count of at least
        // one.
        QPointF previous = toView(points[0], offset, camera);
        for (std::uint32_t i = 1; i < ring.count; ++i) {
            const QPointF next = toView(points[i], offset, camera);
            QPointF a = previous, b = next;
            if (clipSegment(a, b, rect)) {
                // A new subpath starts when the last segment was trimmed at its end, or when this
                // clipped start is not where the path stands. Otherwise the line carries on
                // unbroken.
                if (!open || a != path.currentPosition()) path.moveTo(a);
                path.lineTo(b);
                // open stays true only when b was not trimmed, so the next segment can join at the
                // same point.
                open = (b == next);
            } else {
                open = false;
            }
            previous = next;
        }
    });
    return path;
}

}  // namespace kit::maps::detail
