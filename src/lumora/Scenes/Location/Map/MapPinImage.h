// The "map_pin" artwork: a teardrop pin with a round hole in its head, drawn in one colour so
// that a tint recolours it whole. Its tip, the point that sits on the place, is the middle of
// its bottom edge. Main thread only (paints with QPainter).
#pragma once

#include <QImage>

// Drawn at `pixelRatio` pixels per point; the image carries that ratio.
QImage mapPinImage(double pixelRatio = 3);
