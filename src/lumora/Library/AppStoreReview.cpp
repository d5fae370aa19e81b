/*
 * Counts rating-prompt chances in the user defaults; a caller's rule judges each count before the
 * platform is asked for a prompt.
 */
#include "lumora/Library/AppStoreReview.h"

#include "kit/services/StoreReview.h"
#include "kit/services/UserDefaults.h"

AppStoreReview::AppStoreReview(std::shared_ptr<kit::services::UserDefaults> defaults,
                               std::shared_ptr<kit::services::StoreReview> storeReview)
    : defaults_(std::move(defaults)), storeReview_(std::move(storeReview)) {}

void AppStoreReview::requestReview(const std::function<bool(std::int64_t)>& rule) {
    const std::int64_t count = defaults_->integer(kStoredCountKey).value_or(0);
    if (rule && rule(count) && storeReview_) storeReview_->requestReview();
    // Stored whether or not a prompt was asked, so the rule sees 0, 1, 2 and so on across
    // successive calls.
    defaults_->setInteger(kStoredCountKey, count + 1);
}
