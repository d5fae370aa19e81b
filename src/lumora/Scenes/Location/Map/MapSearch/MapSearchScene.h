// Registers the map search: its scene context (as the search's use cases), its view model with
// the configuration the map source leaves in the container, and the "MapSearch" storyboard
// screen. Main thread, while the container is being built.
#pragma once

#include <functional>

#include "rx/Observable.h"

namespace di {
class Container;
}

// The tag of an optional rx::Observable<bool> in the container that stands for the network's
// reachability; without one the process-wide stream is used.
inline constexpr const char* kNetworkReachabilityTag = "networkReachability";

// What the search hears as "reachable": true when the place search answers without a network
// (asked when the screen subscribes), else the network's own reachability.
rx::Observable<bool> mapSearchReachability(rx::Observable<bool> network,
                                           std::function<bool()> answersOffline);

void registerMapSearchScene(di::Container& container);
