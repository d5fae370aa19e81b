#include "lumora/Platform/MapTiles/MapTilesRegistration.h"

#include <atomic>

#include "di/Container.h"
#include "kit/maps/view/TileService.h"
#include "kit/services/UserDefaults.h"
#include "lumora/Library/Reachability.h"

namespace {

// The latest reachability, read by the service on its threads as it draws and fetches.
struct LatestReachability {
    std::atomic<bool> value{false};
    rx::Disposable subscription;

    ~LatestReachability() { subscription.dispose(); }
};

}  // namespace

std::shared_ptr<kit::maps::TileService> makeMapTiles(const kit::services::UserDefaults& defaults,
                                                     rx::Observable<bool> reachability) {
    auto latest = std::make_shared<LatestReachability>();
    auto service = kit::maps::TileService::fromSettings(
        defaults, [latest] { return latest->value.load(std::memory_order_acquire); });
    // The handler keeps neither the service nor the holder alive: the service owns the holder,
    // and the holder's end ends the subscription.
    std::weak_ptr<kit::maps::TileService> weakService = service;
    std::weak_ptr<LatestReachability> weakLatest = latest;
    latest->subscription = reachability.subscribe([weakService, weakLatest](const bool& reachable) {
        auto holder = weakLatest.lock();
        if (!holder) return;
        const bool previous = holder->value.exchange(reachable, std::memory_order_acq_rel);
        if (previous == reachable) return;
        if (auto tiles = weakService.lock()) tiles->notifyChanged();
    });
    return service;
}

void registerMapTiles(di::Container& container) {
    if (container.isRegistered<kit::maps::TileService>()) return;
    container.registerFactory<kit::maps::TileService>(
        di::Scope::container, [](di::Resolver& resolver) {
            return makeMapTiles(*resolver.require<kit::services::UserDefaults>(),
                                isInternetReachable());
        });
}
