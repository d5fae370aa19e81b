// The desktop's "rate Lumora" prompt: the app may ask at any time, this policy decides whether
// anything is shown — at most three prompts in any 365 days and never two within 120 days — and
// remembers when it showed one. Thread-safe; the presenter runs on the caller's thread.
#pragma once

#include <chrono>
#include <functional>
#include <memory>

namespace kit::services {

class UserDefaults;

class StoreReview {
public:
    using Clock = std::chrono::system_clock;
    using Presenter = std::function<void()>;

    // Without a presenter the policy still counts what it would have shown.
    StoreReview(std::shared_ptr<UserDefaults> defaults, Presenter presenter,
                std::function<Clock::time_point()> now = Clock::now);

    // True when the prompt was shown.
    bool requestReview();

    // Where the times of shown prompts are kept (seconds since the epoch).
    static constexpr const char* kPromptTimesKey = "storeReviewPromptTimes";

private:
    std::shared_ptr<UserDefaults> defaults_;
    Presenter presenter_;
    std::function<Clock::time_point()> now_;
};

}  // namespace kit::services
