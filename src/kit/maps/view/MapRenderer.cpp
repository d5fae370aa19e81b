/*
 * render() paints back to front inside a clip of the view. The layers are: a water fill; then
 * either offline land, lakes and rivers (standard) or the satellite picture (satellite and
 * hybrid); then any online tiles the layer has in memory; then borders and labels, which are
 * dropped when online tiles fully cover a standard map; and finally the credits. Each layer that
 * draws adds its source to the credit list. Tiles the lookup lacked are returned in Result for the
 * caller to fetch. tilesFor() computes the same tile range without drawing. Colours come from
 * paletteFor() by map type and darkness.
 */
#include "kit/maps/view/MapRenderer.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QStringList>
#include <algorithm>
#include <cmath>

#include "kit/maps/view/detail/Basemap.h"
#include "kit/maps/view/detail/Labels.h"
#include "kit/maps/view/detail/PlaceIndex.h"
#include "kit/maps/view/detail/SatelliteImage.h"
#include "kit/maps/view/detail/ShapePaths.h"

namespace kit::maps {

namespace {

using detail::BasemapLayerKind;

struct Palette {
    QColor water, land, coast, border;
    detail::LabelStyle labels;
};

// Satellite and hybrid share one palette. It leaves land and coast colours invalid because the
// picture supplies the land, and its label colours are light with a translucent dark second
// colour.
Palette paletteFor(MapType type, bool dark) {
    if (type != MapType::standard) {
        return {QColor(12, 30, 60),
                QColor(),
                QColor(),
                QColor(255, 236, 160, 210),
                {QColor(255, 255, 255), QColor(0, 0, 0, 200), QColor(255, 240, 200),
                 QColor(255, 255, 255)}};
    }
    if (dark) {
        return {QColor(27, 38, 54),
                QColor(48, 50, 55),
                QColor(70, 84, 100),
                QColor(130, 126, 146),
                {QColor(225, 225, 230), QColor(20, 22, 26, 220), QColor(160, 150, 175),
                 QColor(200, 200, 210)}};
    }
    return {QColor(166, 206, 227),
            QColor(242, 239, 233),
            QColor(140, 180, 200),
            QColor(150, 120, 160),
            {QColor(40, 40, 45), QColor(255, 255, 255, 230), QColor(120, 100, 135),
             QColor(70, 70, 80)}};
}

// Fine shapes once a country or less fills the view.
std::uint32_t levelFor(const MapCamera& camera) {
    // Level 3.5 means worldSize = 256 * 2^3.5, about 2896 points across the world.
    return camera.zoomLevel() >= 3.5 ? detail::kFineLevel : detail::kCoarseLevel;
}

int tileZoom(const MapCamera& camera, double pixelRatio, int maxZoom) {
    // Counts device pixels, so a 2x screen takes one level more: worldSize 1024 at ratio 2 gives
    // log2(8) = 3. lround rounds halves away from zero, so 2.5 becomes 3.
    const double z = std::log2(camera.worldSize * pixelRatio / 256.0);
    return std::clamp(static_cast<int>(std::lround(z)), 0, std::max(maxZoom, 0));
}

int wrap(int x, int n) {
    // C++ % keeps the dividend's sign, hence the added n: wrap(-1, 4) = ((-1 % 4) + 4) % 4 = 3.
    return ((x % n) + n) % n;
}

struct TilesDrawn {
    bool any = false;       // something of the layer shows
    bool complete = false;  // every tile of the view was at hand
};

// Draws the tiles of the layer; parts of coarser tiles stand in for missing ones.
TilesDrawn drawTiles(QPainter& painter, const MapCamera& camera, double pixelRatio,
                     const TileLayer& layer, std::vector<TileKey>& missing) {
    const int z = tileZoom(camera, pixelRatio, layer.maxZoom);
    const int n = 1 << z;
    const MapRect view = camera.visibleRect();
    // Columns are left unclamped because they can fall outside [0, n) when the view crosses 180°;
    // wrap() maps them only for the key. Rows are clamped to those that exist.
    const int x0 = static_cast<int>(std::floor(view.x * n));
    const int x1 = static_cast<int>(std::floor((view.x + view.width) * n));
    const int y0 = std::max(0, static_cast<int>(std::floor(view.y * n)));
    const int y1 = std::min(n - 1, static_cast<int>(std::floor((view.y + view.height) * n)));
    // complete starts true and any tile not found clears it. An empty range therefore counts as
    // complete.
    TilesDrawn drawn{false, true};
    painter.save();
    // Antialiasing is off and smooth scaling is on while tiles draw; restore() gives the caller's
    // hints back.
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    for (int y = y0; y <= y1; ++y) {
        for (int x = x0; x <= x1; ++x) {
            // viewPointFor(MapPoint) does no wrapping, so a column outside [0, n) is drawn beside
            // the view where it belongs.
            const QPointF topLeft = camera.viewPointFor(MapPoint{double(x) / n, double(y) / n});
            const QPointF bottomRight =
                camera.viewPointFor(MapPoint{double(x + 1) / n, double(y + 1) / n});
            const QRectF target(topLeft, bottomRight);
            const TileKey key{z, wrap(x, n), y};
            if (auto image = layer.lookup(key)) {
                painter.drawImage(target, *image);
                drawn.any = true;
                continue;
            }
            drawn.complete = false;
            missing.push_back(key);
            // Looks at most six levels coarser and never below zoom 0. For example, at z = 5, x =
            // 13 and up = 2, the parent column is 3, and x - (3 << 2) = 1 selects the second of
            // its four columns.
            for (int up = 1; up <= std::min(z, 6); ++up) {
                const int px = x >> up, py = y >> up;  // arithmetic shift floors negatives
                // The parent level is n >> up tiles wide, so its column wraps against that width.
                auto parent = layer.lookup({z - up, wrap(px, n >> up), py});
                if (!parent) continue;
                // For a parent 256 pixels wide, at up = 2 each part is 64 pixels.
                const double part = parent->width() / double(1 << up);
                const QRectF source((x - (px << up)) * part, (y - (py << up)) * part, part, part);
                painter.drawImage(target, *parent, source);
                drawn.any = true;
                break;
            }
        }
    }
    painter.restore();
    return drawn;
}

void drawAttribution(QPainter& painter, const MapCamera& camera, const QString& text, bool dark) {
    QFont font;
    font.setPixelSize(9);
    const QFontMetricsF metrics(font);
    // The 8 points give the text 4 points of padding on each side.
    const double width = metrics.horizontalAdvance(text) + 8;
    const QRectF box(camera.viewSize.width() - width,
                     camera.viewSize.height() - metrics.height() - 2, width, metrics.height() + 2);
    painter.fillRect(box, dark ? QColor(0, 0, 0, 150) : QColor(255, 255, 255, 170));
    painter.setFont(font);
    painter.setPen(dark ? QColor(220, 220, 220) : QColor(60, 60, 60));
    painter.drawText(box, Qt::AlignCenter, text);
}

}  // namespace

MapRenderer::Data MapRenderer::Data::shared() {
    return {detail::Basemap::shared(), detail::SatelliteImage::shared(),
            detail::PlaceIndex::shared()};
}

MapRenderer::MapRenderer(Data data) : data_(std::move(data)) {}

MapRenderer::Result MapRenderer::render(QPainter& painter, const MapCamera& camera,
                                        const MapRenderOptions& options) const {
    Result result;
    const Palette palette = paletteFor(options.type, options.dark);
    const QRectF view(QPointF(0, 0), camera.viewSize);
    painter.save();
    painter.setClipRect(view);
    // Water goes down first, so anything no layer covers shows as water.
    painter.fillRect(view, palette.water);
    painter.setRenderHint(QPainter::Antialiasing, true);
    const std::uint32_t level = levelFor(camera);
    QStringList credits;

    if (options.type == MapType::standard) {
        // Without a basemap, the standard map shows only water under the tiles and labels.
        if (data_.basemap) {
            const QPainterPath land =
                detail::ringPath(data_.basemap->shapes(BasemapLayerKind::land, level), camera);
            painter.fillPath(land, palette.land);
            painter.strokePath(land, QPen(palette.coast, 0.6));
            const QPainterPath lakes =
                detail::ringPath(data_.basemap->shapes(BasemapLayerKind::lakes, level), camera);
            painter.fillPath(lakes, palette.water);
            painter.strokePath(lakes, QPen(palette.coast, 0.5));
            if (camera.zoomLevel() >= 4) {
                const QPainterPath rivers = detail::linePath(
                    data_.basemap->shapes(BasemapLayerKind::rivers, level), camera);
                // Rivers widen with zoom: level 5 gives 1.5, always held within 1 to 3.
                const double width = std::clamp(camera.zoomLevel() - 3.5, 1.0, 3.0);
                painter.strokePath(
                    rivers, QPen(palette.water, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            }
            credits << QStringLiteral("Natural Earth");
        }
    } else if (data_.satellite) {
        // The 0.1 floor keeps the buffer size finite and at least 1 x 1.
        const double ratio = std::max(options.pixelRatio, 0.1);
        // The buffer has device-pixel resolution and is drawn back at point size. ceil may make it
        // slightly larger than the view, and the clip trims the excess.
        QImage image(std::max(1, static_cast<int>(std::ceil(view.width() * ratio))),
                     std::max(1, static_cast<int>(std::ceil(view.height() * ratio))),
                     QImage::Format_RGB32);
        data_.satellite->render(image, camera);
        painter.drawImage(
            QRectF(view.topLeft(), QSizeF(image.width() / ratio, image.height() / ratio)), image);
        credits << QStringLiteral("NASA Blue Marble");
    }

    bool tilesCoverView = false;
    // A layer without a lookup function is skipped, as if there were no tiles.
    if (options.tiles && options.tiles->lookup) {
        const TilesDrawn drawn =
            drawTiles(painter, camera, options.pixelRatio, *options.tiles, result.missingTiles);
        tilesCoverView = drawn.complete;
        // Credited while any of them shows, and only then.
        if (drawn.any && !options.tiles->attribution.isEmpty())
            credits.prepend(options.tiles->attribution);
    }

    if (options.type != MapType::satellite) {
        // Borders are dropped only on a standard map whose tiles were all at hand. Hybrid keeps
        // borders and labels over its tiles.
        if (data_.basemap && !(options.type == MapType::standard && tilesCoverView)) {
            const QPainterPath borders =
                detail::linePath(data_.basemap->shapes(BasemapLayerKind::borders, level), camera);
            const double width = camera.zoomLevel() < 4 ? 0.8 : 1.3;
            painter.strokePath(
                borders, QPen(palette.border, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        }
        // Online street maps carry their own names.
        if (!(options.type == MapType::standard && tilesCoverView)) {
            detail::drawLabels(painter, camera, data_.basemap.get(), data_.places.get(),
                               palette.labels);
            if (data_.places) credits << QStringLiteral("GeoNames");
        }
    }

    // Credits show only in views at least 160 points wide. The dark box is used for a dark palette
    // or for imagery.
    if (options.attribution && view.width() >= 160 && !credits.isEmpty())
        drawAttribution(painter, camera, credits.join(QStringLiteral(" · ")),
                        options.dark || options.type != MapType::standard);
    painter.restore();
    return result;
}

std::vector<TileKey> MapRenderer::tilesFor(const MapCamera& camera, double pixelRatio,
                                           int maxZoom) {
    const int z = tileZoom(camera, pixelRatio, maxZoom);
    const int n = 1 << z;
    const MapRect view = camera.visibleRect();
    std::vector<TileKey> keys;
    const int x0 = static_cast<int>(std::floor(view.x * n));
    const int x1 = static_cast<int>(std::floor((view.x + view.width) * n));
    const int y0 = std::max(0, static_cast<int>(std::floor(view.y * n)));
    const int y1 = std::min(n - 1, static_cast<int>(std::floor((view.y + view.height) * n)));
    for (int y = y0; y <= y1; ++y) {
        for (int x = x0; x <= x1; ++x) {
            const TileKey key{z, wrap(x, n), y};
            // Wrapped columns repeat when the view is wider than the world. At zoom 0, for
            // example, columns -1 to 1 all wrap to 0. The linear search keeps each key once.
            if (std::find(keys.begin(), keys.end(), key) == keys.end()) keys.push_back(key);
        }
    }
    return keys;
}

}  // namespace kit::maps
