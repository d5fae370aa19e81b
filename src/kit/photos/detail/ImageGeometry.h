// Size arithmetic shared by the decoders and the final resize. Pure functions.
#pragma once

#include <QSize>
#include <algorithm>
#include <cmath>

#include "kit/photos/ImageManager.h"

namespace kit::photos::detail {

// The size `full` scales to: covering `target` (fill) or inside it (fit). Full requests keep it.
inline QSize scaledSizeFor(QSize full, PixelSize target, ContentMode mode) {
    if (target.isFull() || full.isEmpty()) return full;
    const double sx = double(target.width) / full.width();
    const double sy = double(target.height) / full.height();
    const double s = mode == ContentMode::aspectFill ? std::max(sx, sy) : std::min(sx, sy);
    int w = std::max(1, int(std::lround(full.width() * s)));
    int h = std::max(1, int(std::lround(full.height() * s)));
    if (mode == ContentMode::aspectFill) {
        w = std::max(w, target.width);
        h = std::max(h, target.height);
    } else {
        w = std::min(w, target.width);
        h = std::min(h, target.height);
    }
    return {w, h};
}

}  // namespace kit::photos::detail
