/*
 * Decides, under one process-wide lock, whether a review prompt may be shown: it reads the stored
 * prompt times, drops entries that are unparseable or too old, refuses when too many remain or the
 * newest is too recent, and otherwise saves the list with the current time before calling the
 * presenter.
 */
#include "kit/services/StoreReview.h"

#include <algorithm>
#include <exception>
#include <mutex>
#include <string>
#include <vector>

#include "kit/services/UserDefaults.h"

namespace kit::services {

namespace {

constexpr std::chrono::hours kDay{24};
constexpr auto kWindow = 365 * kDay;
constexpr auto kQuietPeriod = 120 * kDay;
constexpr std::size_t kPromptsPerWindow = 3;

// A function-local static, so every StoreReview instance shares this one lock and two of them
// cannot both pass the check at once.
std::mutex& policyMutex() {
    static std::mutex mutex;
    return mutex;
}

}  // namespace

StoreReview::StoreReview(std::shared_ptr<UserDefaults> defaults, Presenter presenter,
                         std::function<Clock::time_point()> now)
    : defaults_(std::move(defaults)), presenter_(std::move(presenter)), now_(std::move(now)) {}

bool StoreReview::requestReview() {
    {
        std::lock_guard lock(policyMutex());
        const auto now = now_();
        std::vector<std::string> kept;
        Clock::time_point latest{};
        for (const std::string& entry :
             defaults_->stringList(kPromptTimesKey).value_or(std::vector<std::string>{})) {
            Clock::time_point shown;
            try {
                shown = Clock::time_point(std::chrono::seconds(std::stoll(entry)));
            } catch (const std::exception&) {
                continue;  // a damaged entry counts as no prompt
            }
            // An entry exactly one window old or older is dropped and is not written back, so a
            // prompt shown 365 days ago no longer counts.
            if (now - shown >= kWindow) continue;
            latest = std::max(latest, shown);
            kept.push_back(entry);
        }
        if (kept.size() >= kPromptsPerWindow) return false;
        // latest stays at the epoch only when kept is empty, and this check skips that case.
        if (!kept.empty() && now - latest < kQuietPeriod) return false;
        kept.push_back(std::to_string(
            std::chrono::duration_cast<std::chrono::seconds>(now.time_since_epoch()).count()));
        defaults_->setStringList(kPromptTimesKey, std::move(kept));
    }
    // The presenter runs after the lock is released, so a slow presenter does not block other
    // callers, and one that calls requestReview again does not deadlock.
    if (presenter_) presenter_();
    return true;
}

}  // namespace kit::services
