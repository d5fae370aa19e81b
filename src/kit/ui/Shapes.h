// Outlines shared by painted views: rounded rectangles with continuous corners (the curve
// eases into the straight edge instead of meeting it at a quarter circle). Any thread.
#pragma once

#include <QPainterPath>
#include <QRectF>

namespace kit::ui {

// A rectangle whose corners bend over 1.528 × radius of each edge, as continuous corners do;
// the radius is limited to half the shorter side, so a tall enough radius makes a capsule.
QPainterPath continuousRoundedRect(const QRectF& rect, double radius);

}  // namespace kit::ui
