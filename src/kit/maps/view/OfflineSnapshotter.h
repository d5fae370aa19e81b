// Snapshots of a map region drawn by the map view's renderer, with online tiles when a tile
// service is given and its source for the map type is on and reachable. Thread-safe: start()
// may be called from any thread; the reply runs on the worker scheduler when one is given, on a
// tile-service or clock thread after a fetch, and otherwise before start() returns.
#pragma once

#include <chrono>
#include <memory>

#include "kit/maps/Snapshotter.h"
#include "kit/maps/view/MapRenderer.h"
#include "rx/Scheduler.h"

namespace kit::maps {

class TileService;

class OfflineSnapshotter : public Snapshotter {
public:
    struct Options {
        MapRenderer renderer;
        std::shared_ptr<TileService> tiles;  // null: offline sources only
        rx::SchedulerPtr worker;             // null: render on the caller's thread
        bool dark = false;
        // With online tiles: how long to wait for them, on `clock`, before drawing with what
        // has arrived (the offline map shows where none has). No clock: wait until every tile
        // has arrived or failed, however long the network takes.
        rx::SchedulerPtr clock = nullptr;
        rx::Scheduler::Duration tileWait = std::chrono::seconds(3);
    };

    OfflineSnapshotter();
    explicit OfflineSnapshotter(Options options);
    ~OfflineSnapshotter() override;

    void start(const SnapshotOptions& options, Reply reply) override;

    // Draws the snapshot right away from whatever the sources have at hand.
    static QImage render(const MapRenderer& renderer, const SnapshotOptions& options,
                         const std::optional<TileLayer>& tiles, bool dark = false);

private:
    std::shared_ptr<const Options> options_;
};

}  // namespace kit::maps
