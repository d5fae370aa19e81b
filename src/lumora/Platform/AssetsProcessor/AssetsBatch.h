// Long edits one photo after another, with progress and a stop that lets the photo in flight
// finish. Subscribing is thread-safe; events arrive on whichever thread the last photo's change
// ended on, so screens move them to the main thread themselves.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <variant>
#include <vector>

#include "kit/photos/Asset.h"
#include "rx/Completable.h"
#include "rx/Observable.h"

// More photos than one screen of the grid shows: an edit of that many runs as a batch that shows
// its progress and can be stopped; smaller edits run all at once as before.
inline constexpr std::size_t kBatchThreshold = 24;

inline bool runsAsBatch(std::size_t count) {
    return count > kBatchThreshold;
}

// Photos whose change has ended so far, whether it succeeded or not.
struct BatchProgress {
    std::size_t done = 0;
    std::size_t total = 0;
    bool operator==(const BatchProgress&) const = default;
};

// How many photos a batch changed of those it was given.
struct BatchCount {
    std::size_t changed = 0;
    std::size_t total = 0;
    bool operator==(const BatchCount&) const = default;
};

// The last event of a batch. A failed photo does not stop the others; `error` is the first
// failure, null when every started photo was changed.
struct BatchResult {
    BatchCount count;
    bool stopped = false;
    rx::Error error;
    bool operator==(const BatchResult&) const = default;
};

using BatchEvent = std::variant<BatchProgress, BatchResult>;

// Starts `change` for each asset in order, the next once the one before has ended. Emits
// progress after each photo, then one BatchResult and completes; never fails. A value on `stop`
// starts no further photo: the one in flight ends and the result says stopped. Disposing starts
// no further photo either, but what was handed to the library still finishes.
rx::Observable<BatchEvent> runAssetsBatch(
    std::vector<kit::photos::Asset> assets,
    std::function<rx::Completable(const kit::photos::Asset&)> change,
    rx::Observable<rx::Unit> stop);

// "12 of 200": the progress line of a running batch.
std::string batchProgressText(BatchProgress progress);
// "12 of 200 photos changed": what a batch left behind.
std::string batchCountText(BatchCount count);
