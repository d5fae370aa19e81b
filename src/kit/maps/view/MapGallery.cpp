/*
 * Renders a fixed list of map-view shots, then two snapshots, to PNG files. For each shot a fresh
 * MapView is sized and given a map type, a region, one pin annotation and a user-location dot, and
 * is then painted offscreen. The snapshots come from OfflineSnapshotter and get a pin drawn at
 * their centre. The save lambda records only the paths whose write succeeded, so the returned list
 * may be shorter than the number of images drawn.
 */
#include "kit/maps/view/MapGallery.h"

#include <QDir>
#include <QImage>
#include <QPainter>
#include <QPalette>

#include "kit/maps/view/MapView.h"
#include "kit/maps/view/OfflineSnapshotter.h"

namespace kit::maps {

namespace {

constexpr Coordinate kEiffelTower{48.8584, 2.2945};
constexpr Coordinate kFrance{46.6, 2.4};

// One view shot: the file stem, the map type, the centre, the metres spanned both north-south and
// east-west, and whether the window palette is darkened.
struct Shot {
    const char* name;
    MapType type;
    Coordinate center;
    double meters;
    bool dark;
};

QImage renderView(MapView& view, QSize size) {
    // Twice the logical size with a device pixel ratio of 2, so the view paints at double density.
    // The fill comes first because a new QImage's pixels start uninitialised.
    QImage image(size * 2, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2);
    image.fill(Qt::black);
    view.render(&image);
    return image;
}

}  // namespace

QStringList renderMapGallery(const QString& outDir) {
    QDir dir(outDir);
    // mkpath(".") creates outDir and any missing parents. On failure nothing is drawn and the
    // empty list is returned.
    if (!dir.mkpath(QStringLiteral("."))) return {};
    QStringList written;
    const auto save = [&](const QImage& image, const QString& name) {
        const QString path = dir.filePath(name + QStringLiteral(".png"));
        if (image.save(path)) written << path;
    };

    static constexpr Shot kShots[] = {
        {"map-standard-city", MapType::standard, kEiffelTower, 16000, false},
        {"map-satellite-city", MapType::satellite, kEiffelTower, 16000, false},
        {"map-hybrid-city", MapType::hybrid, kEiffelTower, 16000, false},
        {"map-standard-country", MapType::standard, kFrance, 1100000, false},
        {"map-satellite-country", MapType::satellite, kFrance, 1100000, false},
        {"map-hybrid-country", MapType::hybrid, kFrance, 1100000, false},
        {"map-standard-country-dark", MapType::standard, kFrance, 1100000, true},
        {"map-standard-world", MapType::standard, {30, 10}, 20000000, false},
    };
    const QSize size(480, 560);
    for (const Shot& shot : kShots) {
        MapView view;
        // MapView::isDark() treats a Window colour with lightness below 128 as dark, so this
        // colour makes the renderer use its dark palette.
        if (shot.dark) {
            QPalette palette = view.palette();
            palette.setColor(QPalette::Window, QColor(30, 30, 32));
            view.setPalette(palette);
        }
        view.resize(size);
        view.setMapType(shot.type);
        // Not animated, so the camera is set at once and the render below shows the requested
        // region.
        view.setRegion(shot.center, shot.meters, shot.meters, false);
        auto pin = std::make_shared<Annotation>(kEiffelTower, QStringLiteral("Eiffel Tower"));
        view.addAnnotation(pin);
        view.setShowsUserLocation(true);
        // The view draws the dot only when showsUserLocation is on and the annotation has a
        // coordinate, so both are set.
        view.userLocation()->setCoordinate({48.8530, 2.3499});
        view.userLocation()->setHasCoordinate(true);
        save(renderView(view, size), QString::fromLatin1(shot.name));
    }

    // The location list's thumbnail, and a larger one to judge the drawing.
    for (const auto& [name, points, span] :
         {std::tuple{"snapshot-80", 80, 0.0055}, std::tuple{"snapshot-320", 320, 0.25}}) {
        // The 80-point image spans 0.0055° and the 320-point image spans 0.25°.
        SnapshotOptions options;
        options.center = kEiffelTower;
        options.latitudeDelta = options.longitudeDelta = span;
        options.width = options.height = points;
        options.scale = 2;
        // A default-constructed MapRenderer uses the shared offline data from
        // MapRenderer::Data::shared().
        QImage image = OfflineSnapshotter::render(MapRenderer(), options, std::nullopt);
        // Callers mark the place on their snapshot; the gallery does the same.
        QPainter painter(&image);
        QPointF anchor;
        // The pin is rendered at 2 pixels per point, and its anchor comes back in points.
        // Subtracting the anchor from the centre point puts the pin's anchor on the snapshot's
        // centre, which is options.center.
        const QImage marker = AnnotationView::pin().render(2, &anchor);
        painter.drawImage(
            QRectF(QPointF(points / 2.0, points / 2.0) - anchor, marker.deviceIndependentSize()),
            marker);
        // The painter must finish before the image is saved.
        painter.end();
        save(image, QString::fromLatin1(name));
    }
    return written;
}

}  // namespace kit::maps
