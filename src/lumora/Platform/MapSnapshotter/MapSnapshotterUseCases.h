// The map snapshot use case, one operation, implemented once on the holder so every scene context
// holding the snapshotter offers the same behaviour. Same threading as the repository: the image
// arrives on the snapshotter's thread.
#pragma once

#include "lumora/Platform/MapSnapshotter/MapSnapshotterRepository.h"

class GenerateMapSnapshotUseCase {
public:
    virtual ~GenerateMapSnapshotUseCase() = default;
    // The plain map of the region, `size` in points; fails with the snapshotter's error.
    virtual rx::Single<QImage> snapshot(MapCenter center, MapSpan span, MapSize size) const = 0;
};

// Default implementation for contexts that hold the snapshotter.

class GenerateMapSnapshotFromHolder : public virtual MapSnapshotterRepositoryHolderType,
                                      public virtual GenerateMapSnapshotUseCase {
public:
    rx::Single<QImage> snapshot(MapCenter center, MapSpan span, MapSize size) const override;
};
