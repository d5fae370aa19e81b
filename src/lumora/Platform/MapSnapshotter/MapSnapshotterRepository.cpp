/*
 * Turns a center, span and size into the kit's snapshot options and wraps the kit's asynchronous
 * start call in an rx Single, turning a kit error into a logged PlatformError. The pixel scale is
 * fixed at construction, either passed in or read from the primary screen. Registration supplies a
 * container-wide offline snapshotter set up with the app's tile service, a thread-pool clock and
 * the current appearance, unless a Snapshotter is already registered.
 */
#include "lumora/Platform/MapSnapshotter/MapSnapshotterRepository.h"

#include <QGuiApplication>
#include <QScreen>
#include <cmath>

#include "di/Container.h"
#include "kit/maps/view/OfflineSnapshotter.h"
#include "kit/maps/view/TileService.h"
#include "kit/ui/Colors.h"
#include "lumora/Logger/SLogger.h"
#include "lumora/Models/PlatformError.h"
#include "rx/ThreadPoolScheduler.h"

namespace {

// Falls back to 1.0 when the running application is not a QGuiApplication (a plain core
// application, or none at all) or when there is no primary screen.
double screenScale() {
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        if (const QScreen* screen = QGuiApplication::primaryScreen()) {
            return screen->devicePixelRatio();
        }
    }
    return 1.0;
}

}  // namespace

MapSnapshotterRepository::MapSnapshotterRepository(
    std::shared_ptr<kit::maps::Snapshotter> snapshotter, double scale)
    : snapshotter_(std::move(snapshotter)), scale_(scale > 0 ? scale : screenScale()) {}

rx::Single<QImage> MapSnapshotterRepository::snapshot(MapCenter center, MapSpan span,
                                                      MapSize size) const {
    kit::maps::SnapshotOptions options;
    options.center = {center.latitude, center.longitude};
    options.latitudeDelta = span.latitudeDelta;
    options.longitudeDelta = span.longitudeDelta;
    // Points are rounded to the nearest whole number, halves away from zero: 80.4 becomes 80 and
    // 80.5 becomes 81. The scale travels separately in options.scale.
    options.width = static_cast<int>(std::lround(size.width));
    options.height = static_cast<int>(std::lround(size.height));
    options.scale = scale_;
    options.showsBuildings = false;
    // The lambda captures the snapshotter by shared pointer and the options by value, so the
    // Single still works after the repository is gone, and each subscription starts its own
    // snapshot.
    return rx::Single<QImage>::create([snapshotter = snapshotter_, options](
                                          std::function<void(QImage)> onSuccess,
                                          std::function<void(rx::Error)> onError) {
        snapshotter->start(options, [onSuccess, onError](std::optional<QImage> image,
                                                         std::optional<kit::maps::MapError> error) {
            if (error) {
                SLogger::error([&] {
                    return "MapSnapshotter failed with error: " + error->localizedDescription;
                });
                onError(std::make_exception_ptr(
                    PlatformError(error->domain, error->code, error->localizedDescription)));
            } else if (image) {
                onSuccess(std::move(*image));
            }
            // Neither: the request never finishes, as the platform's snapshotter behaves.
        });
        // An empty disposable, so disposing a subscription does not cancel a snapshot that has
        // already started.
        return rx::Disposable();
    });
}

void registerMapSnapshotterRepository(di::Container& container) {
    if (!container.isRegistered<kit::maps::Snapshotter>()) {
        container.registerFactory<kit::maps::Snapshotter>(
            di::Scope::container, [](di::Resolver& resolver) {
                // With the app's tiles a remembered place shows its streets while online.
                kit::maps::OfflineSnapshotter::Options options;
                if (auto tiles = resolver.resolve<kit::maps::TileService>())
                    options.tiles = tiles.value();
                // A slow tile server delays a remembered place by a few seconds at most.
                options.clock = rx::ThreadPoolScheduler::shared();
                // Drawn like the map screen: dark on a dark desktop.
                options.dark = kit::ui::currentAppearance() == kit::ui::Appearance::dark;
                return std::make_shared<kit::maps::OfflineSnapshotter>(std::move(options));
            });
    }
    // The factory passes only the snapshotter, so scale stays 0 and is read from the screen when
    // the repository is built.
    container
        .autoRegister<MapSnapshotterRepository, kit::maps::Snapshotter>(
            di::Scope::container,
            [](std::shared_ptr<kit::maps::Snapshotter> snapshotter) {
                return std::make_shared<MapSnapshotterRepository>(std::move(snapshotter));
            })
        .implements<MapSnapshotterRepositoryType>();
}
