// Whether the internet is reachable, as one process-wide shared stream. Path updates arrive on the
// serial queue "Monitor"; observers that need the main thread move there themselves.
#pragma once

#include <memory>

#include "rx/Observable.h"
#include "rx/Scheduler.h"

namespace kit::network {
class PathMonitor;
}

// Builds a reachability stream over a monitor: starts the monitor on `queue` when first observed,
// logs every path update, emits whether it is satisfied, drops repeated values, and replays the
// latest value while anyone observes. Disposing never stops the monitor.
rx::Observable<bool> makeReachabilityStream(std::shared_ptr<kit::network::PathMonitor> monitor,
                                            rx::SchedulerPtr queue);

// The process-wide stream over the system's network interfaces, created on first use.
rx::Observable<bool> isInternetReachable();
