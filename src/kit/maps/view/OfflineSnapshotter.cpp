/*
 * Validates snapshot options, refuses a standard map that has neither installed map data nor a
 * live online source, and otherwise draws the region with the renderer and hands the image to the
 * reply. Drawing runs on the worker scheduler when one is set, or else on the calling thread. With
 * an online source, the view's tiles are fetched first, and drawing starts when they have all
 * settled or when the clock's deadline passes, whichever comes first.
 */
#include "kit/maps/view/OfflineSnapshotter.h"

#include <QPainter>
#include <atomic>
#include <cmath>

#include "kit/maps/view/MapProjection.h"
#include "kit/maps/view/TileService.h"

namespace kit::maps {

namespace {

// The negated comparisons also reject NaN spans and a NaN scale. Each side is capped at 16384
// device pixels after scaling: a width of 8000 at scale 2 (16000) passes, but 9000 at scale 2
// (18000) fails.
std::optional<MapError> validate(const SnapshotOptions& options) {
    const auto invalid = [](std::string message) {
        return MapError{kMapErrorDomain, map_error::unknown, std::move(message)};
    };
    if (!isValidCoordinate(options.center))
        return invalid("The region's centre is not a coordinate.");
    if (!(options.latitudeDelta > 0) || !(options.longitudeDelta > 0) ||
        !std::isfinite(options.latitudeDelta) || !std::isfinite(options.longitudeDelta))
        return invalid("The region has no span.");
    if (options.width <= 0 || options.height <= 0 || !(options.scale > 0) ||
        options.width * options.scale > 16384 || options.height * options.scale > 16384)
        return invalid("The snapshot size is out of range.");
    return std::nullopt;
}

// Used both to list the tiles to fetch and to draw, so the fetched tiles are the ones the drawing
// needs.
MapCamera cameraFor(const SnapshotOptions& options) {
    return MapCamera::fitting({options.center, options.latitudeDelta, options.longitudeDelta},
                              QSizeF(options.width, options.height));
}

}  // namespace

OfflineSnapshotter::OfflineSnapshotter()
    : OfflineSnapshotter(Options{MapRenderer(), {}, {}, false}) {}

OfflineSnapshotter::OfflineSnapshotter(Options options)
    : options_(std::make_shared<const Options>(std::move(options))) {}

OfflineSnapshotter::~OfflineSnapshotter() = default;

QImage OfflineSnapshotter::render(const MapRenderer& renderer, const SnapshotOptions& options,
                                  const std::optional<TileLayer>& tiles, bool dark) {
    // The image is sized in device pixels, so a width of 300 at scale 2 gives 600. The device
    // pixel ratio lets the renderer keep working in the snapshot's own units.
    const int width = static_cast<int>(std::lround(options.width * options.scale));
    const int height = static_cast<int>(std::lround(options.height * options.scale));
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(options.scale);
    QPainter painter(&image);
    MapRenderOptions renderOptions;
    renderOptions.type = options.mapType;
    renderOptions.dark = dark;
    renderOptions.pixelRatio = options.scale;
    renderOptions.tiles = tiles;
    renderer.render(painter, cameraFor(options), renderOptions);
    // The painter is ended before the image is returned, so every drawing call has finished on it.
    painter.end();
    return image;
}

void OfflineSnapshotter::start(const SnapshotOptions& options, Reply reply) {
    if (auto error = validate(options)) {
        reply(std::nullopt, std::move(error));
        return;
    }
    // The lambdas below hold this shared pointer, so the settings outlive the snapshotter while a
    // fetch or a scheduled draw is still pending.
    auto settings = options_;
    const bool online = settings->tiles && settings->tiles->isActive(options.mapType);
    // Only the standard type fails here. Satellite and hybrid without a source still draw with
    // whatever the renderer has.
    if (!settings->renderer.hasBasemap() && options.mapType == MapType::standard && !online) {
        reply(std::nullopt, MapError{kMapErrorDomain, map_error::serverFailure,
                                     "The offline map data is not installed."});
        return;
    }
    auto draw = [settings, options, reply] {
        std::optional<TileLayer> layer;
        if (settings->tiles) layer = settings->tiles->layer(options.mapType);
        reply(render(settings->renderer, options, layer, settings->dark), std::nullopt);
    };
    auto run = [settings, draw](std::function<void()> work) {
        if (settings->worker)
            settings->worker->schedule(std::move(work));
        else
            work();
    };
    // With an online source, wait for the view's tiles (or their failure) before drawing, but
    // no longer than the wait allows: a network that is up but slow must not hold a caller.
    if (online) {
        const auto keys = MapRenderer::tilesFor(cameraFor(options), options.scale,
                                                settings->tiles->maxZoom(options.mapType));
        // Both the deadline and the fetch completion call `once`, possibly on different threads.
        // The atomic exchange lets only the first of them draw and reply.
        auto drawn = std::make_shared<std::atomic<bool>>(false);
        auto once = [drawn, run, draw] {
            if (!drawn->exchange(true)) run(draw);
        };
        rx::Disposable deadline;
        if (settings->clock) deadline = settings->clock->scheduleAfter(settings->tileWait, once);
        // When every tile has settled first, the deadline is cancelled so it does not fire later
        // for nothing.
        settings->tiles->fetch(options.mapType, keys, [once, deadline] {
            deadline.dispose();
            once();
        });
        return;
    }
    run(draw);
}

}  // namespace kit::maps
