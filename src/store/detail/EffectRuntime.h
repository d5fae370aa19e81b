// What the effects of one store share: its schedulers and the table of running effects by
// cancellation id. Thread-safe, though stores use it from the main thread only.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "rx/Scheduler.h"
#include "store/CancelID.h"

namespace store::detail {

// One running cancellable effect. cancel() runs the effect's stop action once; the flag is what
// the effect checks before it delivers, so nothing gets through once it is set.
class CancelToken {
public:
    explicit CancelToken(std::function<void()> onCancel);

    bool isCancelled() const;
    void cancel();

private:
    mutable std::mutex mutex_;
    bool cancelled_ = false;
    std::function<void()> onCancel_;
};

class EffectRuntime {
public:
    EffectRuntime(rx::SchedulerPtr main, rx::SchedulerPtr effects);
    EffectRuntime(const EffectRuntime&) = delete;
    EffectRuntime& operator=(const EffectRuntime&) = delete;

    const rx::SchedulerPtr& main() const { return main_; }
    const rx::SchedulerPtr& effects() const { return effects_; }

    // Files a started effect under `id` until end() or a cancel() of that id.
    std::shared_ptr<CancelToken> begin(const CancelID& id, std::function<void()> onCancel);
    void end(const CancelID& id, const std::shared_ptr<CancelToken>& token);
    // Cancels every effect running under `id`; the tokens run outside the lock, because a
    // cancelled effect may finish and start others right away.
    void cancel(const CancelID& id);
    void cancelAll();
    bool isRunning(const CancelID& id) const;
    // The ids with effects running, described for failure messages.
    std::vector<std::string> describeRunning() const;

private:
    const rx::SchedulerPtr main_;
    const rx::SchedulerPtr effects_;
    mutable std::mutex mutex_;
    std::unordered_map<CancelID, std::vector<std::shared_ptr<CancelToken>>> running_;
};

}  // namespace store::detail
