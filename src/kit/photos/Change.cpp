/*
 * Builds the before/after diff of one fetch result for a library change. It re-runs the fetch's
 * query on the current index and compares identifier sets, classifying only the identifiers this
 * change touched. The Change keeps the Core alive so the re-fetch can happen later, on any thread.
 */
#include "kit/photos/Change.h"

#include <algorithm>
#include <unordered_set>

#include "kit/photos/detail/Core.h"
#include "kit/photos/detail/Query.h"

namespace kit::photos {

ChangeObserver::~ChangeObserver() = default;

Change::Change(std::shared_ptr<detail::Core> core, std::vector<std::string> inserted,
               std::vector<std::string> removed, std::vector<std::string> changed)
    : core_(std::move(core)),
      inserted_(std::move(inserted)),
      removed_(std::move(removed)),
      changed_(std::move(changed)) {}

std::optional<FetchResultChangeDetails> Change::changeDetails(
    const AssetFetchResult& result) const {
    const auto& before = result.state();
    // An empty AssetFetchResult, or a Change built without a core, has nothing to re-run against.
    if (!core_ || !before->core) return std::nullopt;
    std::unordered_set<std::string> touched(inserted_.begin(), inserted_.end());
    touched.insert(removed_.begin(), removed_.end());
    touched.insert(changed_.begin(), changed_.end());

    AssetFetchResult after = core_->fetch(before->query);
    const std::unordered_set<std::string> beforeIds(before->identifiers.begin(),
                                                    before->identifiers.end());
    const std::unordered_set<std::string> afterIds(after.localIdentifiers().begin(),
                                                   after.localIdentifiers().end());
    // The change is reported only if a touched identifier appears in the old or new listing.
    // Changes to assets the query never saw give no details.
    const bool relevant = std::any_of(touched.begin(), touched.end(), [&](const std::string& id) {
        return beforeIds.count(id) != 0 || afterIds.count(id) != 0;
    });
    if (!relevant) return std::nullopt;

    FetchResultChangeDetails details;
    details.fetchResultBeforeChanges = result;
    // Removed and changed follow the old result's order, and inserted follows the new one's.
    // Example: before [a, b], after [b, c], touched {a, c} gives removed [a], inserted [c], and b
    // is not changed because it is untouched.
    for (const std::string& id : before->identifiers) {
        if (afterIds.count(id) == 0) {
            details.removedIdentifiers.push_back(id);
        } else if (touched.count(id) != 0) {
            details.changedIdentifiers.push_back(id);
        }
    }
    for (const std::string& id : after.localIdentifiers()) {
        if (beforeIds.count(id) == 0) details.insertedIdentifiers.push_back(id);
    }
    details.fetchResultAfterChanges = std::move(after);
    return details;
}

}  // namespace kit::photos
