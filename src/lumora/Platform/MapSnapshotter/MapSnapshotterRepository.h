// Small pictures of a map region (the thumbnails of remembered places and of a photo's place),
// drawn by the maps kit's snapshotter. Thread-safe; the image arrives on the snapshotter's
// thread (any), so callers move it to theirs.
#pragma once

#include <QImage>
#include <memory>

#include "kit/maps/Snapshotter.h"
#include "rx/Single.h"

namespace di {
class Container;
}

struct MapCenter {
    double latitude = 0.0;   // degrees
    double longitude = 0.0;  // degrees
};

struct MapSpan {
    double latitudeDelta = 0.0;   // degrees
    double longitudeDelta = 0.0;  // degrees
};

struct MapSize {
    double width = 0.0;   // points
    double height = 0.0;  // points
};

class MapSnapshotterRepositoryType {
public:
    virtual ~MapSnapshotterRepositoryType() = default;
    // The plain map of the region, no marker drawn; fails with the snapshotter's error
    // (a PlatformError keeping its domain and code).
    virtual rx::Single<QImage> snapshot(MapCenter center, MapSpan span, MapSize size) const = 0;
};

class MapSnapshotterRepositoryHolderType {
public:
    virtual ~MapSnapshotterRepositoryHolderType() = default;
    virtual std::shared_ptr<MapSnapshotterRepositoryType> mapSnapshotterRepository() const = 0;
};

class MapSnapshotterRepository : public MapSnapshotterRepositoryType {
public:
    // `scale` is device pixels per point; 0 takes the primary screen's when there is one.
    explicit MapSnapshotterRepository(std::shared_ptr<kit::maps::Snapshotter> snapshotter,
                                      double scale = 0.0);

    rx::Single<QImage> snapshot(MapCenter center, MapSpan span, MapSize size) const override;

private:
    std::shared_ptr<kit::maps::Snapshotter> snapshotter_;
    double scale_;
};

// Keeps a kit::maps::Snapshotter that is already registered; otherwise registers the maps kit's
// one, drawing with the registered kit::maps::TileService when there is one (online tiles while
// reachable, the offline map otherwise, and where tiles take more than a few seconds). Then
// MapSnapshotterRepository as MapSnapshotterRepositoryType, container-wide.
void registerMapSnapshotterRepository(di::Container& container);
