/*
 * Bridges one path monitor to an observable of booleans. The first subscription installs the
 * update handler and starts the monitor; later ones only swap the shared emit callback and have
 * the current path delivered, so a single monitor serves each subscriber in turn.
 */
#include "lumora/Library/Reachability.h"

#include <mutex>

#include "kit/network/PathMonitor.h"
#include "lumora/Logger/SLogger.h"
#include "rx/SerialQueue.h"

namespace {

// The monitor outlives every subscription; the current subscriber is swapped in and out.
struct MonitorBridge {
    std::shared_ptr<kit::network::PathMonitor> monitor;
    rx::SchedulerPtr queue;
    std::mutex mutex;
    // The current subscriber's onNext, or null between subscribers; guarded by mutex together with
    // started.
    std::function<void(bool)> emit;
    bool started = false;
};

}  // namespace

rx::Observable<bool> makeReachabilityStream(std::shared_ptr<kit::network::PathMonitor> monitor,
                                            rx::SchedulerPtr queue) {
    auto bridge = std::make_shared<MonitorBridge>();
    bridge->monitor = std::move(monitor);
    bridge->queue = std::move(queue);

    auto source = rx::Observable<bool>::create([bridge](rx::Observer<bool> observer) {
        bool alreadyStarted = false;
        {
            std::lock_guard lock(bridge->mutex);
            bridge->emit = observer.onNext;
            alreadyStarted = bridge->started;
            bridge->started = true;
        }
        // Weak, so the handler kept by the monitor does not keep alive the bridge that owns the
        // monitor.
        std::weak_ptr<MonitorBridge> weakBridge = bridge;
        auto deliver = [weakBridge](kit::network::Path path) {
            auto strongBridge = weakBridge.lock();
            if (!strongBridge) return;
            SLogger::info(
                [&] { return "Network Status Changed: " + kit::network::toString(path.status); });
            // Copied under the lock and called outside it, so an observer that disposes during
            // delivery does not block on the same mutex.
            std::function<void(bool)> emit;
            {
                std::lock_guard lock(strongBridge->mutex);
                emit = strongBridge->emit;
            }
            if (emit) emit(path.status == kit::network::PathStatus::satisfied);
        };
        if (!alreadyStarted) {
            bridge->monitor->setPathUpdateHandler(deliver);
            bridge->monitor->start(bridge->queue);
        } else {
            // The monitor keeps running between subscribers and only reports changes, so a
            // returning subscriber is told the current path right away.
            bridge->queue->schedule(
                [deliver, monitor = bridge->monitor] { deliver(monitor->currentPath()); });
        }
        return rx::Disposable([bridge] {
            std::lock_guard lock(bridge->mutex);
            bridge->emit = nullptr;
        });
    });
    // Repeated statuses collapse: two satisfied paths and then any other status emit true, then
    // false.
    return source.distinctUntilChanged().shareReplay(1);
}

rx::Observable<bool> isInternetReachable() {
    // A function-local static: one monitor and one queue for the process, built on the first call.
    static const rx::Observable<bool> shared =
        makeReachabilityStream(std::make_shared<kit::network::PathMonitor>(),
                               std::make_shared<rx::SerialQueue>("Monitor"));
    return shared;
}
