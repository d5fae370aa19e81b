/*
 * Tracks the cancel tokens of running effects by cancellation id. begin() files a token under its
 * id, and end() drops that one token when its effect finishes. cancel() and cancelAll() take
 * tokens out of the table under the mutex, then cancel them with no runtime lock held. A token
 * runs its stop action at most once, whichever call reaches it first.
 */
#include "store/detail/EffectRuntime.h"

#include <algorithm>
#include <utility>

namespace store::detail {

CancelToken::CancelToken(std::function<void()> onCancel) : onCancel_(std::move(onCancel)) {}

bool CancelToken::isCancelled() const {
    std::lock_guard lock(mutex_);
    return cancelled_;
}

void CancelToken::cancel() {
    std::function<void()> action;
    {
        std::lock_guard lock(mutex_);
        if (cancelled_) return;
        cancelled_ = true;
        action = std::exchange(onCancel_, nullptr);
    }
    // The stop action is moved out under the lock and run after the lock is released, so it may
    // call isCancelled() on this token without blocking on the non-recursive mutex.
    if (action) action();
}

EffectRuntime::EffectRuntime(rx::SchedulerPtr main, rx::SchedulerPtr effects)
    : main_(std::move(main)), effects_(std::move(effects)) {}

std::shared_ptr<CancelToken> EffectRuntime::begin(const CancelID& id,
                                                  std::function<void()> onCancel) {
    auto token = std::make_shared<CancelToken>(std::move(onCancel));
    std::lock_guard lock(mutex_);
    running_[id].push_back(token);
    return token;
}

void EffectRuntime::end(const CancelID& id, const std::shared_ptr<CancelToken>& token) {
    std::lock_guard lock(mutex_);
    auto found = running_.find(id);
    if (found == running_.end()) return;
    auto& tokens = found->second;
    // Removes only this token, so others under the same id keep running; an id that cancel()
    // already took out is ignored.
    tokens.erase(std::remove(tokens.begin(), tokens.end(), token), tokens.end());
    if (tokens.empty()) running_.erase(found);
}

void EffectRuntime::cancel(const CancelID& id) {
    std::vector<std::shared_ptr<CancelToken>> tokens;
    {
        std::lock_guard lock(mutex_);
        auto found = running_.find(id);
        if (found == running_.end()) return;
        tokens = std::move(found->second);
        running_.erase(found);
    }
    for (const auto& token : tokens) token->cancel();
}

void EffectRuntime::cancelAll() {
    std::unordered_map<CancelID, std::vector<std::shared_ptr<CancelToken>>> all;
    {
        std::lock_guard lock(mutex_);
        all.swap(running_);
    }
    for (const auto& [id, tokens] : all) {
        for (const auto& token : tokens) token->cancel();
    }
}

bool EffectRuntime::isRunning(const CancelID& id) const {
    std::lock_guard lock(mutex_);
    return running_.contains(id);
}

std::vector<std::string> EffectRuntime::describeRunning() const {
    std::vector<std::string> ids;
    std::lock_guard lock(mutex_);
    for (const auto& [id, tokens] : running_) ids.push_back(id.describe());
    // Sorted because unordered_map order is unspecified, which keeps failure messages stable.
    std::sort(ids.begin(), ids.end());
    return ids;
}

}  // namespace store::detail
