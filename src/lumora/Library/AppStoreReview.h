// Asks the desktop for a rating prompt after a screen's rule approves the count of earlier asks,
// kept in the defaults under "storedCount". Main thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

namespace kit::services {
class StoreReview;
class UserDefaults;
}  // namespace kit::services

class AppStoreReview {
public:
    AppStoreReview(std::shared_ptr<kit::services::UserDefaults> defaults,
                   std::shared_ptr<kit::services::StoreReview> storeReview);

    // Reads the count (0 when absent), asks for a prompt when `rule` holds for it, then stores
    // the count plus one. The platform decides whether a prompt actually shows.
    void requestReview(const std::function<bool(std::int64_t storedCount)>& rule);

    static constexpr const char* kStoredCountKey = "storedCount";

private:
    std::shared_ptr<kit::services::UserDefaults> defaults_;
    std::shared_ptr<kit::services::StoreReview> storeReview_;
};
