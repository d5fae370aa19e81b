// Watches the fetch of one album's assets and signals when a library change touches it,
// including a change that arrived while the fetch was still running. Registered with the library
// for exactly its own lifetime. Any thread: the library calls in on its own thread, the fetching
// thread calls beginFetch() and watch().
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "kit/photos/PhotoLibrary.h"
#include "rx/Observable.h"
#include "rx/PublishSubject.h"
#include "rx/Scheduler.h"

namespace photo_library_detail {

class AlbumChangeObserver final : public kit::photos::ChangeObserver {
public:
    // Changes the library announces before this call are not heard.
    static std::shared_ptr<AlbumChangeObserver> make(
        const std::shared_ptr<kit::photos::PhotoLibrary>& library,
        const rx::SchedulerPtr& background);
    ~AlbumChangeObserver() override;

    // Fires on `background` when the watched fetch is out of date.
    const rx::Observable<rx::Unit>& didChange() const { return didChange_; }

    // Called right before a fetch runs; what it returns goes to watch() with that fetch's result.
    std::uint64_t beginFetch();
    // From now on changes are checked against `result`. The changes heard since its fetch began
    // may or may not be in it, so those are checked against it now.
    void watch(kit::photos::AssetFetchResult result, std::uint64_t fetchBegan);

    void photoLibraryDidChange(const kit::photos::Change& change) override;

private:
    explicit AlbumChangeObserver(const std::shared_ptr<kit::photos::PhotoLibrary>& library);

    // Weak: the library's thread may drop the last reference to this observer.
    std::weak_ptr<kit::photos::PhotoLibrary> library_;
    rx::PublishSubject<rx::Unit> subject_;
    rx::Observable<rx::Unit> didChange_;

    std::mutex mutex_;
    std::optional<kit::photos::AssetFetchResult> watched_;
    std::uint64_t heard_ = 0;
    // While a fetch runs: the changes heard since, numbered by heard_.
    bool fetching_ = false;
    std::vector<std::pair<std::uint64_t, kit::photos::Change>> duringFetch_;
};

}  // namespace photo_library_detail
