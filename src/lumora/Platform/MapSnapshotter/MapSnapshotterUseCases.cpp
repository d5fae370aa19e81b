/*
 * Hands the snapshot request unchanged to the holder's repository; the Single comes back
 * unsubscribed.
 */
#include "lumora/Platform/MapSnapshotter/MapSnapshotterUseCases.h"

rx::Single<QImage> GenerateMapSnapshotFromHolder::snapshot(MapCenter center, MapSpan span,
                                                           MapSize size) const {
    return mapSnapshotterRepository()->snapshot(center, span, size);
}
