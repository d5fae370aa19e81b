// Observes the network path and reports it to a handler on a queue of the caller's choice.
// Thread-safe; the handler runs only on the queue given to start().
#pragma once

#include <functional>
#include <memory>

#include "kit/network/Path.h"
#include "rx/Scheduler.h"

namespace kit::network {

class PathMonitor {
public:
    explicit PathMonitor(std::shared_ptr<PathSource> source = makeNetlinkPathSource());
    ~PathMonitor();
    PathMonitor(const PathMonitor&) = delete;
    PathMonitor& operator=(const PathMonitor&) = delete;

    // Set before start(); a handler set later replaces it for updates still to come.
    void setPathUpdateHandler(std::function<void(Path)> handler);
    // Delivers the current path right away, then one update per change the source reports,
    // all on `queue`. Starting a started monitor does nothing.
    void start(rx::SchedulerPtr queue);
    // Stops watching; no update starts after cancel() returns, even one already queued.
    // A cancelled monitor cannot be started again.
    void cancel();
    // The path of the latest update (or the source's state before the first one).
    Path currentPath() const;

private:
    struct State;
    std::shared_ptr<State> state_;
};

}  // namespace kit::network
