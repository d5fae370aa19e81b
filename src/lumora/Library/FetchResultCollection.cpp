/*
 * Reads a lazy asset fetch result into a vector on a worker pool as a cancellable single. The
 * scheduled work and its disposable share two atomic flags, so disposing mid-read stops the
 * enumeration at the next asset, and the single then succeeds with none instead of a partial list.
 */
#include "lumora/Library/FetchResultCollection.h"

#include <atomic>
#include <memory>

#include "lumora/Logger/SLogger.h"
#include "rx/ThreadPoolScheduler.h"

using kit::photos::Asset;

rx::SchedulerPtr FetchResultCollection::userInteractiveScheduler() {
    // Created once, on the first call, and shared by every caller; two worker threads.
    static const rx::SchedulerPtr pool = std::make_shared<rx::ThreadPoolScheduler>(2);
    return pool;
}

rx::Single<std::optional<std::vector<Asset>>> FetchResultCollection::resolveLazyAssets(
    rx::SchedulerPtr scheduler) const {
    using Result = std::optional<std::vector<Asset>>;
    // base_ is copied into the subscription, so the single can still run after this collection is
    // gone.
    return rx::Single<Result>::create(
        [base = base_, scheduler](std::function<void(Result)> onSuccess,
                                  std::function<void(rx::Error)> onError) {
            struct Flags {
                std::atomic<bool> cancelled{false};
                std::atomic<bool> finished{false};
            };
            auto flags = std::make_shared<Flags>();
            auto work = scheduler->schedule([base, flags, onSuccess, onError] {
                try {
                    std::vector<Asset> assets;
                    assets.reserve(base.count());
                    base.enumerate([&](const Asset& asset, std::size_t) {
                        if (flags->cancelled.load()) return false;
                        assets.push_back(asset);
                        return true;
                    });
                    // Set before the callback, so a dispose that comes afterwards neither flags
                    // cancellation nor logs it.
                    flags->finished.store(true);
                    if (flags->cancelled.load()) {
                        onSuccess(std::nullopt);
                    } else {
                        onSuccess(std::move(assets));
                    }
                } catch (...) {
                    flags->finished.store(true);
                    onError(std::current_exception());
                }
            });
            return rx::Disposable([flags, work] {
                // Disposing first stops a job that has not started; a job already running only
                // sees the cancelled flag at its next asset.
                work.dispose();
                if (flags->finished.load()) return;
                flags->cancelled.store(true);
                SLogger::info("resolveLazyAssets has been canceled");
            });
        });
}
