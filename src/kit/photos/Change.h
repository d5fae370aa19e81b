// What changed in the library, told to change observers on the library's own thread.
// A Change is immutable and may be kept and read on any thread.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kit/photos/FetchResult.h"

namespace kit::photos {

namespace detail {
class Core;
}

struct FetchResultChangeDetails {
    AssetFetchResult fetchResultBeforeChanges;
    AssetFetchResult fetchResultAfterChanges;
    std::vector<std::string> removedIdentifiers;   // in before, not in after
    std::vector<std::string> insertedIdentifiers;  // in after, not in before
    std::vector<std::string> changedIdentifiers;   // in both, their files changed
};

class Change {
public:
    Change(std::shared_ptr<detail::Core> core, std::vector<std::string> inserted,
           std::vector<std::string> removed, std::vector<std::string> changed);

    // Present only when this change touches an asset the fetch would list before or after it;
    // then the fetch is run again against the library as it is now.
    std::optional<FetchResultChangeDetails> changeDetails(const AssetFetchResult& result) const;

    const std::vector<std::string>& insertedIdentifiers() const { return inserted_; }
    const std::vector<std::string>& removedIdentifiers() const { return removed_; }
    const std::vector<std::string>& changedIdentifiers() const { return changed_; }

private:
    std::shared_ptr<detail::Core> core_;
    std::vector<std::string> inserted_;
    std::vector<std::string> removed_;
    std::vector<std::string> changed_;
};

class ChangeObserver {
public:
    virtual ~ChangeObserver();
    // On the library's change thread, one change at a time, in order.
    virtual void photoLibraryDidChange(const Change& change) = 0;
};

}  // namespace kit::photos
