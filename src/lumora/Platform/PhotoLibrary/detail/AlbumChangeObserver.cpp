/*
 * Numbers each library change as it is heard and, while a fetch runs, keeps those changes so the
 * result can be checked against them once it arrives; after that, each change is checked against
 * the watched result as it comes. A detected touch emits on the subject, which subscribers see on
 * the background scheduler. The counter, the flag and the lists are guarded by one mutex, and
 * change checks run outside it.
 */
#include "lumora/Platform/PhotoLibrary/detail/AlbumChangeObserver.h"

#include <algorithm>

namespace photo_library_detail {

using kit::photos::AssetFetchResult;
using kit::photos::Change;

std::shared_ptr<AlbumChangeObserver> AlbumChangeObserver::make(
    const std::shared_ptr<kit::photos::PhotoLibrary>& library, const rx::SchedulerPtr& background) {
    // Plain new because the constructor is private and make_shared cannot reach it; didChange_ is
    // set before registering, so it is ready when the library first calls in.
    auto observer = std::shared_ptr<AlbumChangeObserver>(new AlbumChangeObserver(library));
    observer->didChange_ = observer->subject_.asObservable().observeOn(background);
    library->registerChangeObserver(observer);
    return observer;
}

AlbumChangeObserver::AlbumChangeObserver(const std::shared_ptr<kit::photos::PhotoLibrary>& library)
    : library_(library) {}

AlbumChangeObserver::~AlbumChangeObserver() {
    // The library may already be gone; then there is nothing to unregister from.
    if (auto library = library_.lock()) library->unregisterChangeObserver(this);
}

std::uint64_t AlbumChangeObserver::beginFetch() {
    std::lock_guard lock(mutex_);
    fetching_ = true;
    // Example: with 3 changes heard, a fetch begins and gets 3; changes 4 and 5, heard during it,
    // are later checked in watch(), while 1 to 3 were never recorded for it.
    return heard_;
}

void AlbumChangeObserver::watch(AssetFetchResult result, std::uint64_t fetchBegan) {
    std::vector<Change> unchecked;
    {
        std::lock_guard lock(mutex_);
        watched_ = result;
        fetching_ = false;
        for (auto& [number, change] : duringFetch_) {
            // Changes numbered at or before fetchBegan were recorded for an earlier fetch that
            // began sooner, and are dropped.
            if (number > fetchBegan) unchecked.push_back(std::move(change));
        }
        duringFetch_.clear();
    }
    // Outside the lock: checking runs the fetch again, and the emission may start a new one.
    const bool outdated =
        std::any_of(unchecked.begin(), unchecked.end(),
                    [&](const Change& change) { return change.changeDetails(result).has_value(); });
    // A single emission even when several changes touch the result.
    if (outdated) subject_.onNext(rx::Unit{});
}

void AlbumChangeObserver::photoLibraryDidChange(const Change& change) {
    std::optional<AssetFetchResult> watched;
    {
        std::lock_guard lock(mutex_);
        ++heard_;
        // Recorded only while a fetch runs; watch() then decides which of them the new result may
        // lack.
        if (fetching_) duringFetch_.emplace_back(heard_, change);
        watched = watched_;
    }
    if (!watched || !change.changeDetails(*watched)) return;
    subject_.onNext(rx::Unit{});
}

}  // namespace photo_library_detail
