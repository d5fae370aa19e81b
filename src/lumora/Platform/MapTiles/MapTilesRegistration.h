// The app's online map tiles: one kit::maps::TileService shared by every map view and map
// snapshot, online while the internet is reachable. Register on the main thread while the
// container is being built; the service itself is thread-safe.
#pragma once

#include <memory>

#include "rx/Observable.h"

namespace di {
class Container;
}
namespace kit::maps {
class TileService;
}
namespace kit::services {
class UserDefaults;
}

// A service with the sources the defaults name, online while the latest value of
// `reachability` is true (offline until the first value). The service holds the subscription
// for its life and has its views draw again whenever the value changes.
std::shared_ptr<kit::maps::TileService> makeMapTiles(const kit::services::UserDefaults& defaults,
                                                     rx::Observable<bool> reachability);

// Keeps a kit::maps::TileService that is already registered; otherwise registers one,
// container-wide, over the registered UserDefaults and isInternetReachable(). Call before the
// map snapshotter registers, which draws with it.
void registerMapTiles(di::Container& container);
