/*
 * Draws town and country names with a halo, giving each label a screen rectangle that must not
 * overlap any placed earlier, so whichever pass runs first wins contested space. drawLabels caps
 * the total at a count derived from the view area. It names places from the PlaceIndex in
 * population order down to minimumPopulation for the zoom. It names countries from the basemap
 * largest first, skipping those too small or too large on screen. Below zoom 4.5 countries go
 * first, above it places.
 */
#include "kit/maps/view/detail/Labels.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <cmath>
#include <vector>

#include "kit/maps/view/detail/Basemap.h"
#include "kit/maps/view/detail/PlaceIndex.h"

namespace kit::maps::detail {

namespace {

class Placer {
public:
    // First come, first served: a rectangle touching any accepted one is refused. The scan is
    // linear, and capacity bounds how many are ever accepted.
    bool take(const QRectF& rect) {
        for (const QRectF& taken : taken_) {
            if (taken.intersects(rect)) return false;
        }
        taken_.push_back(rect);
        return true;
    }
    std::size_t count() const { return taken_.size(); }

private:
    std::vector<QRectF> taken_;
};

void drawText(QPainter& painter, const QPointF& baseline, const QFont& font, const QString& text,
              const LabelStyle& style) {
    QPainterPath path;
    // Stroking the outline with a 3-wide round pen before filling leaves a halo that keeps the
    // glyphs legible over any background.
    path.addText(baseline, font, text);
    painter.strokePath(path, QPen(style.halo, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.fillPath(path, style.text);
}

// The copy of `p` (among the world's repeats) nearest the view centre.
QPointF nearestViewPoint(const MapCamera& camera, MapPoint p) {
    // Shifts p by whole world widths. With the centre at x 0.95 and p.x 0.02, round(0.93) is 1, so
    // the label lands at 1.02, beside the centre rather than a world away.
    p.x += std::round(camera.center.x - p.x);
    return camera.viewPointFor(p);
}

}  // namespace

double minimumPopulation(double zoomLevel) {
    static constexpr double kByZoom[] = {8e6, 5e6,   3e6,   1.5e6, 8e5, 3e5, 1.2e5,
                                         5e4, 2.5e4, 1.2e4, 5e3,   2e3, 0};
    // The integer part of the zoom picks the threshold: zoom 5.7 gives index 5, 300,000, and zoom
    // 12 or more gives 0, so every place qualifies.
    const int index = std::clamp(static_cast<int>(std::floor(zoomLevel)), 0, 12);
    return kByZoom[index];
}

void drawLabels(QPainter& painter, const MapCamera& camera, const Basemap* basemap,
                const PlaceIndex* places, const LabelStyle& style) {
    const double zoom = camera.zoomLevel();
    const QRectF view(QPointF(0, 0), camera.viewSize);
    // Roughly one label per 90×60 points keeps the map readable.
    const std::size_t capacity =
        static_cast<std::size_t>(view.width() * view.height() / 5400.0) + 2;
    // An 800×600 view gives 480000 / 5400 = 88, plus 2, so 90 labels. One Placer serves both
    // passes, so they compete for that budget and that space.
    Placer placer;

    const auto namePlaces = [&] {
        if (!places) return;
        const double minimum = minimumPopulation(zoom);
        const MapRect visible = camera.visibleRect();
        // Returns false once no further place can be named.
        const auto consider = [&](const PlaceIndex::Place& place) {
            // Stopping at the first place below the minimum relies on places arriving in
            // descending population, which both loops below provide.
            if (place.population < minimum || placer.count() >= capacity) return false;
            const QPointF at = nearestViewPoint(camera, place.point);
            // Only the dot must be on screen; the name may run past the edge.
            if (!view.contains(at)) return true;
            const bool major = place.population >= 1e6;
            QFont font;
            font.setPixelSize(major ? 13 : zoom >= 9 ? 12 : 11);
            font.setWeight(major ? QFont::DemiBold : QFont::Normal);
            const QFontMetricsF metrics(font);
            const double width = metrics.horizontalAdvance(place.name);
            // The name sits 5 points right of the dot and is vertically centred on it; the claimed
            // rectangle also covers the 8×8 box around the dot.
            const QRectF rect(at.x() + 5, at.y() - metrics.ascent() / 2 - 1, width + 2,
                              metrics.height() + 2);
            if (!placer.take(rect.united(QRectF(at.x() - 4, at.y() - 4, 8, 8)))) return true;
            painter.setPen(QPen(style.halo, 1.2));
            painter.setBrush(style.dot);
            painter.drawEllipse(at, 3, 3);
            drawText(painter, QPointF(rect.left() + 1, rect.top() + metrics.ascent() + 1), font,
                     place.name, style);
            return true;
        };
        const auto& all = places->places();
        // placesIn gives ascending indices, which is population order, or nothing for a view too
        // wide, in which case every place is scanned.
        if (const auto inView = places->placesIn(visible)) {
            for (const std::uint32_t index : *inView) {
                if (!consider(all[index])) break;
            }
            return;
        }
        for (const auto& place : all) {
            if (!consider(place)) break;
        }
    };

    const auto nameCountries = [&] {
        // Countries are not named from zoom 7.5 in.
        if (!basemap || zoom >= 7.5) return;
        QFont font;
        font.setPixelSize(zoom < 3 ? 10 : 12);
        font.setWeight(QFont::DemiBold);
        font.setCapitalization(QFont::AllUppercase);
        font.setLetterSpacing(QFont::AbsoluteSpacing, 1);
        const QFontMetricsF metrics(font);
        const LabelStyle countryStyle{style.country, style.halo, style.country, style.dot};
        for (const auto& label : basemap->countryLabels()) {
            if (placer.count() >= capacity) break;
            // A name only where the country is large enough on screen to carry it.
            const double side = std::sqrt(label.area) * camera.worldSize;
            const QString name =
                QString::fromUtf8(label.name.data(), static_cast<qsizetype>(label.name.size()));
            // Measured on the upper-cased name because the font capitalises everything it draws.
            const double width = metrics.horizontalAdvance(name.toUpper());
            // A country is skipped when its size on screen is below 80% of its name width (at
            // least 40), or above six times the larger view side. With area 0.0004 the root is
            // 0.02, and at worldSize 2048 that is 41, too small for a name 60 wide, which needs
            // 48.
            if (side < std::max(width * 0.8, 40.0) ||
                side > 6 * std::max(view.width(), view.height()))
                continue;
            const QPointF at = nearestViewPoint(camera, label.point);
            const QRectF rect(at.x() - width / 2, at.y() - metrics.height() / 2, width,
                              metrics.height());
            // Unlike a place name, a country name must fit wholly inside the view.
            if (!view.contains(rect) || !placer.take(rect)) continue;
            drawText(painter, QPointF(rect.left(), rect.top() + metrics.ascent()), font, name,
                     countryStyle);
        }
    };

    // Zoomed out, countries are what orients; zoomed in, the towns.
    if (zoom < 4.5) {
        nameCountries();
        namePlaces();
    } else {
        namePlaces();
        nameCountries();
    }
}

}  // namespace kit::maps::detail
