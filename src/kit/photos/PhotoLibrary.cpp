/*
 * Indexes granted folders and serves them as a photo library. Impl owns the index (Core) and two
 * work queues: `queue`, the library's thread, runs grants, prompts, deliveries, state
 * announcements and edits, while `scanner` runs the scans. The watcher, the poll timer and the
 * scans post their results to `queue`, so observers hear of changes in order. Edits pile up in a
 * ChangeQueue and are drained into one writer batch, re-indexed, delivered, and only then
 * completed. The public methods forward to Impl, and most of them post to `queue`.
 */
#include "kit/photos/PhotoLibrary.h"

#include <QtGlobal>
#include <algorithm>
#include <atomic>
#include <future>
#include <mutex>
#include <utility>

#include "kit/photos/WriterAdapter.h"
#include "kit/photos/detail/ChangeStaging.h"
#include "kit/photos/detail/Core.h"
#include "kit/photos/detail/Folders.h"
#include "kit/photos/detail/Query.h"
#include "kit/photos/detail/Watcher.h"
#include "kit/photos/detail/WorkQueue.h"
#include "kit/services/XdgDirs.h"
#include "rx/ThreadPoolScheduler.h"

namespace kit::photos {
namespace {

namespace fs = std::filesystem;

// Both a whole and a limited grant give access to scans, edits and the re-reads.
bool granted(AuthorizationStatus s) {
    return s == AuthorizationStatus::authorized || s == AuthorizationStatus::limited;
}

// With no level asked, a limited grant reads as authorized; with a level, the status is returned
// unchanged. For example, limited with nullopt gives authorized, while limited with readWrite
// stays limited.
AuthorizationStatus forLevel(AuthorizationStatus s, std::optional<AccessLevel> level) {
    if (!level && s == AuthorizationStatus::limited) return AuthorizationStatus::authorized;
    return s;
}

}  // namespace

// Held by shared_ptr so that the poll timer and the prompt callback can hold weak pointers and do
// nothing once the library is gone.
struct PhotoLibrary::Impl : std::enable_shared_from_this<Impl> {
    struct Waiting {
        std::optional<AccessLevel> level;
        std::function<void(AuthorizationStatus)> handler;
    };

    Options options;
    std::shared_ptr<detail::Core> core;
    std::mutex observersMutex;
    // The raw address sits beside the weak pointer so that unregisterChangeObserver can match an
    // observer by address alone.
    std::vector<std::pair<const ChangeObserver*, std::weak_ptr<ChangeObserver>>> observers;
    using StateHandler = std::function<void(const LibraryState&)>;
    std::vector<std::weak_ptr<StateHandler>> stateObservers;  // under observersMutex
    std::mutex progressMutex;
    IndexingProgress progress;  // under progressMutex
    // Touched only on the queue.
    bool prompting = false;
    // Every request that arrives while a prompt is open waits here, and one grant answers them
    // all.
    std::vector<Waiting> waiting;
    bool polling = false;
    rx::Disposable pollTimer;
    // Scans run on a thread of their own, so requests and edits never wait for one.
    std::atomic<bool> stopping{false};
    // True from startScan until the scanner picks up the job, so calls made in between fold into
    // that one scan.
    std::atomic<bool> scanQueued{false};
    detail::WorkQueue queue;
    detail::WorkQueue scanner;
    std::unique_ptr<detail::Watcher> watcher;

    explicit Impl(Options o) : options(std::move(o)) {
        if (options.databaseFile.empty()) {
            options.databaseFile = kit::services::appDataDir() / "library.sqlite";
        }
        if (options.picturesFolder.empty()) options.picturesFolder = picturesFolder();
        if (!options.prompt) options.prompt = headlessFolderPrompt();
        if (!options.writer) options.writer = makeMetadataFileWriter();
        if (!options.clock) options.clock = [] { return std::chrono::system_clock::now(); };
        if (!options.smartAlbumTitle) options.smartAlbumTitle = smartAlbumTitle;
        if (!options.timers) options.timers = rx::ThreadPoolScheduler::shared();
        if (!options.log) {
            options.log = [](const std::string& line) { qInfo("%s", line.c_str()); };
        }
        // Created only after the defaults above are filled in, because it is given the clock and
        // the album titles.
        core = std::make_shared<detail::Core>(options.databaseFile, options.clock,
                                              options.smartAlbumTitle);
        core->setFileFilter(options.onlyFiles);
        if (options.watchFolders) {
            // Callbacks in order: re-index the touched paths on the queue, run a full scan, or
            // fall back to polling once the watches run out.
            watcher = std::make_unique<detail::Watcher>(
                [this](std::vector<fs::path> touched) {
                    queue.post([this, touched = std::move(touched)] {
                        deliver(core->reindex(touched, false));
                    });
                },
                [this] { startScan(); },
                [this] {
                    queue.post([this] {
                        pollEvery("out of inotify watches (fs.inotify.max_user_watches)");
                    });
                },
                options.watchLimit);
            watcher->onRootMoved([this](const fs::path& from, const fs::path& to) {
                queue.post([this, from, to] { grantedFolderMoved(from, to); });
            });
        }
        // A grant from an earlier run is already in the database, so indexing starts at once.
        if (granted(core->status())) {
            // Whoever looks before the scan starts must already see one coming.
            progress.scanning = true;
            // Watching first, so nothing that changes during the scan goes unseen.
            queue.post([this] {
                watchGrants();
                startScan();
            });
        }
    }

    // Setting `stopping` first makes running scans and poll ticks end early. The watcher goes
    // before the queues, so it no longer posts work. The scanner stops before `queue` because a
    // scan posts its batches there.
    ~Impl() {
        stopping = true;
        watcher.reset();
        scanner.stop();
        queue.stop();
        pollTimer.dispose();
    }

    // On the queue.
    void watchGrants() {
        // Without a watcher, nothing polls either, even on file systems that report no changes.
        if (!watcher) return;
        for (const fs::path& folder : core->grantedFolders()) {
            watcher->watchRoot(folder);
            if (!detail::reportsChanges(folder)) {
                pollEvery(folder.string() + " is on a file system that reports no changes");
            }
        }
    }

    // On the queue. A granted folder renamed or moved keeps its grant at its new place, and its
    // photos keep their identifiers; one deleted or put in the trash takes its photos along.
    void grantedFolderMoved(const fs::path& from, const fs::path& to) {
        // An empty destination or one in the trash counts as deleted: the grant is kept, and the
        // scan below drops the folder's photos.
        if (to.empty() || detail::inTrash(to)) {
            options.log("kit::photos: the library folder " + from.string() + " was deleted");
        } else {
            std::vector<fs::path> grants = core->grantedFolders();
            for (fs::path& grant : grants) {
                // Example: grant /p/a/b with from /p/a gives "b", so it becomes to/b. Grant /p/x
                // gives "../x" and stays where it is. A grant equal to `from` is caught by the
                // first branch.
                const fs::path below = grant.lexically_relative(from);
                if (grant == from) {
                    grant = to;
                } else if (!below.empty() && *below.begin() != "..") {
                    grant = to / below;  // a grant inside the one that moved went along
                }
            }
            options.log("kit::photos: the library folder " + from.string() + " moved to " +
                        to.string());
            // regrant already scans and announces, so the return skips doing it twice.
            regrant(core->status(), grants);
            return;
        }
        startScan();
        announceState();
    }

    // On the queue. Records the grant, watches its folders and reads them again; the scan,
    // which also drops what a narrower grant no longer covers, starts before the new grant is
    // announced, so whoever hears of it sees the scan coming.
    void regrant(AuthorizationStatus status, const std::vector<fs::path>& folders) {
        core->setGrant(status, folders);
        watchGrants();
        startScan();
        announceState();
    }

    // On the queue. Once for the library's life: the re-reads cover every folder.
    void pollEvery(const std::string& reason) {
        // One polling chain covers every folder, so later reasons are ignored.
        if (polling || stopping) return;
        polling = true;
        options.log("kit::photos: " + reason + "; reading the library again every " +
                    std::to_string(options.rescanInterval.count()) + " s");
        schedulePoll();
    }

    // On the queue.
    void schedulePoll() {
        if (stopping) return;
        std::weak_ptr<Impl> weak = weak_from_this();
        // Each tick posts a scan and then schedules the next one, which makes a repeating chain.
        // Only the latest Disposable is kept, and the destructor disposes of it.
        pollTimer = options.timers->scheduleAfter(options.rescanInterval, [weak] {
            if (auto self = weak.lock()) {
                Impl* raw = self.get();
                raw->queue.post([raw] {
                    raw->startScan();
                    raw->schedulePoll();
                });
            }
        });
    }

    // Any thread. A scan already waiting to start covers every later request.
    void startScan() {
        // If a scan is already waiting, exchange returns true and this call adds nothing.
        if (stopping || scanQueued.exchange(true)) return;
        {
            // A running scan goes on showing its own progress.
            std::lock_guard lock(progressMutex);
            // The progress resets to {true, 0, 0} only when no scan is showing, and it is
            // announced on the queue.
            if (!progress.scanning) {
                progress = {true, 0, 0};
                queue.post([this] { announceState(); });
            }
        }
        scanner.post([this] {
            // Cleared before scanning, so a request that arrives during this scan queues another
            // one.
            scanQueued = false;
            if (stopping) return;
            // Updated by each batch callback and read after scan returns, to give the final
            // counts.
            IndexingProgress last{true, 0, 0};
            core->scan(
                [this, &last](const detail::ChangeSet& batch, detail::ScanProgress p) {
                    // The batch is copied into the post. Deliveries reach the queue before the
                    // announcement that setProgress posts after them.
                    queue.post([this, batch] { deliver(batch); });
                    last = {true, p.done, p.found};
                    setProgress(last);
                    if (options.afterScanBatch) options.afterScanBatch(last);
                },
                &stopping);
            // When another scan is already waiting, `scanning` stays true, so observers do not see
            // a short false between the two scans.
            if (!scanQueued) setProgress({false, last.done, last.found});
        });
    }

    // Any thread; observers hear of it on the queue, after the changes posted before it.
    void setProgress(const IndexingProgress& now) {
        {
            std::lock_guard lock(progressMutex);
            // An unchanged progress posts no announcement.
            if (progress == now) return;
            progress = now;
        }
        queue.post([this] { announceState(); });
    }

    // On the queue.
    void deliver(const detail::ChangeSet& changes) {
        if (changes.empty()) return;
        // Change holds the core, so observers can look up what changed.
        const Change change(core, changes.inserted, changes.removed, changes.changed);
        std::vector<std::shared_ptr<ChangeObserver>> live;
        {
            std::lock_guard lock(observersMutex);
            // Live observers are copied under the lock and called outside it, so an observer may
            // register or unregister from its callback without deadlock. Expired entries stay
            // until unregisterChangeObserver sweeps them.
            for (const auto& [raw, weak] : observers) {
                if (auto strong = weak.lock()) live.push_back(std::move(strong));
            }
        }
        for (const auto& observer : live) observer->photoLibraryDidChange(change);
    }

    LibraryState state() {
        LibraryState s;
        s.authorization = core->status();
        std::lock_guard lock(progressMutex);
        s.indexing = progress;
        return s;
    }

    // On the queue.
    void announceState() {
        const LibraryState current = state();
        std::vector<std::shared_ptr<StateHandler>> live;
        {
            std::lock_guard lock(observersMutex);
            // Dropped tokens are pruned here, which is the only place stateObservers shrinks.
            std::erase_if(stateObservers, [](const auto& weak) { return weak.expired(); });
            for (const auto& weak : stateObservers) {
                if (auto strong = weak.lock()) live.push_back(std::move(strong));
            }
        }
        for (const auto& handler : live) (*handler)(current);
    }

    void request(std::optional<AccessLevel> level,
                 std::function<void(AuthorizationStatus)> handler) {
        queue.post([this, level, handler = std::move(handler)]() mutable {
            const AuthorizationStatus status = core->status();
            // Once the status is determined, every request is answered at once, without a prompt.
            if (status != AuthorizationStatus::notDetermined) {
                if (handler) handler(forLevel(status, level));
                return;
            }
            waiting.push_back({level, std::move(handler)});
            // Only one prompt is open at a time; applyGrant answers everyone in `waiting`.
            if (prompting) return;
            prompting = true;
            std::weak_ptr<Impl> weak = weak_from_this();
            // The prompt may answer on any thread, and possibly after the library is gone, hence
            // the weak pointer and the post back to the queue.
            options.prompt([weak](FolderGrant grant) {
                if (auto self = weak.lock()) {
                    Impl* raw = self.get();
                    raw->queue.post([raw, grant = std::move(grant)] { raw->applyGrant(grant); });
                }
            });
        });
    }

    // On the queue.
    AuthorizationStatus grantFolders(const FolderGrant& grant) {
        // Declined, or no usable folder left, gives denied with an empty folder list. regrant
        // still runs, and its scan empties the index.
        AuthorizationStatus status = AuthorizationStatus::denied;
        std::vector<fs::path> folders;
        if (grant.scope != FolderGrant::Scope::declined) {
            std::vector<fs::path> asked = grant.folders;
            // A whole-library grant that names no folders means the pictures folder.
            if (grant.scope == FolderGrant::Scope::wholeLibrary && asked.empty()) {
                asked.push_back(options.picturesFolder);
            }
            folders = detail::usableFolders(asked);
            if (!folders.empty()) {
                status = grant.scope == FolderGrant::Scope::wholeLibrary
                             ? AuthorizationStatus::authorized
                             : AuthorizationStatus::limited;
            }
        }
        regrant(status, folders);
        return status;
    }

    // On the queue.
    void applyGrant(const FolderGrant& grant) {
        prompting = false;
        const AuthorizationStatus status = grantFolders(grant);
        // waiting is emptied before the handlers run, and each handler gets the status for the
        // level it asked for.
        for (Waiting& w : std::exchange(waiting, {})) {
            if (w.handler) w.handler(forLevel(status, w.level));
        }
    }

    detail::ChangeQueue changeQueue;

    void queueChange(detail::ChangeJob job) {
        // A drain is posted only when add returns true; jobs added otherwise are picked up by the
        // drain already queued, which keeps taking until the queue is empty.
        if (changeQueue.add(std::move(job))) queue.post([this] { carryOutQueuedChanges(); });
    }

    // On the queue.
    void carryOutQueuedChanges() {
        std::vector<detail::ChangeJob> jobs;
        detail::StagedChanges staged;
        // One writer batch for every job in this drain, committed once below.
        const auto batch = options.writer->beginBatch();
        // Those that arrive while the batch is prepared go with it.
        for (auto more = changeQueue.take(); !more.empty(); more = changeQueue.take()) {
            for (detail::ChangeJob& job : more) {
                // Checked per job, because the grant can change between drains.
                if (!granted(core->status())) {
                    job.error = LibraryError::make(LibraryErrorCode::accessDenied,
                                                   "The photo library has not been granted.");
                } else {
                    ChangeRequests requests;
                    if (job.block) job.block(requests);
                    // Staging records the indices of the job's writes in job.writes and collects
                    // the new files and touched paths in `staged`.
                    job.error = detail::stageChanges(*core, requests, *batch, job.writes, staged);
                }
                jobs.push_back(std::move(job));
            }
        }
        const auto written = batch->commit();
        for (detail::ChangeJob& job : jobs) {
            for (const std::size_t write : job.writes) {
                // The commit results are indexed by the write numbers handed out during staging.
                const auto& result = written.at(write);
                if (result.error) {
                    // A job keeps its first error. Successful writes are re-indexed even when
                    // another write of the same job failed.
                    if (!job.error) job.error = result.error;
                } else {
                    staged.touched.push_back(result.path);
                }
            }
        }
        for (const detail::NewFile& file : staged.newFiles) {
            const auto& result = written.at(file.write);
            // Each new file's written path is mapped to the placeholder handed out while staging,
            // so the re-index gives it that identifier.
            if (!result.error) staged.newIds[result.path.string()] = file.placeholder;
        }
        // Observers hear of the changes before any completion runs.
        deliver(core->reindex(staged.touched, true, staged.newIds));
        for (detail::ChangeJob& job : jobs) {
            if (job.completion) job.completion(job.error);
        }
    }
};

PhotoLibrary::PhotoLibrary(Options options) : impl_(std::make_shared<Impl>(std::move(options))) {}

PhotoLibrary::~PhotoLibrary() = default;

// With no level given, forLevel reports limited as authorized.
AuthorizationStatus PhotoLibrary::authorizationStatus() const {
    return forLevel(impl_->core->status(), std::nullopt);
}

AuthorizationStatus PhotoLibrary::authorizationStatus(AccessLevel level) const {
    return forLevel(impl_->core->status(), level);
}

void PhotoLibrary::requestAuthorization(std::function<void(AuthorizationStatus)> handler) {
    impl_->request(std::nullopt, std::move(handler));
}

void PhotoLibrary::requestAuthorization(AccessLevel level,
                                        std::function<void(AuthorizationStatus)> handler) {
    impl_->request(level, std::move(handler));
}

void PhotoLibrary::addLimitedFolders(std::vector<fs::path> folders,
                                     std::function<void(AuthorizationStatus)> completion) {
    Impl* impl = impl_.get();
    // Raw Impl pointer: the work runs on Impl's own queue, which the destructor stops.
    impl->queue.post([impl, folders = std::move(folders), completion = std::move(completion)] {
        const AuthorizationStatus status = impl->core->status();
        // Only a limited grant is widened; unusable folders and ones already granted are skipped.
        // The completion gets the status in every case.
        if (status == AuthorizationStatus::limited) {
            std::vector<fs::path> all = impl->core->grantedFolders();
            for (fs::path& folder : detail::usableFolders(folders)) {
                if (std::find(all.begin(), all.end(), folder) == all.end()) {
                    all.push_back(std::move(folder));
                }
            }
            impl->regrant(status, all);
        }
        if (completion) completion(status);
    });
}

void PhotoLibrary::changeFolderGrant(FolderGrant grant,
                                     std::function<void(AuthorizationStatus)> completion) {
    Impl* impl = impl_.get();
    impl->queue.post([impl, grant = std::move(grant), completion = std::move(completion)] {
        const AuthorizationStatus status = impl->grantFolders(grant);
        if (completion) completion(status);
    });
}

std::vector<fs::path> PhotoLibrary::grantedFolders() const {
    return impl_->core->grantedFolders();
}

LibraryState PhotoLibrary::state() const {
    return impl_->state();
}

std::shared_ptr<void> PhotoLibrary::observeState(std::function<void(const LibraryState&)> handler) {
    // The returned pointer is the only strong owner, so dropping it expires the entry, which is
    // pruned at the next announcement.
    auto owned = std::make_shared<Impl::StateHandler>(std::move(handler));
    std::lock_guard lock(impl_->observersMutex);
    impl_->stateObservers.push_back(owned);
    return owned;
}

CollectionFetchResult PhotoLibrary::fetchAssetCollections(CollectionType type,
                                                          CollectionSubtype subtype) const {
    return CollectionFetchResult(impl_->core->collections(type, subtype));
}

AssetFetchResult PhotoLibrary::fetchAssets(const AssetCollection& collection,
                                           const FetchOptions& options) const {
    detail::AssetQuery query;
    query.kind = detail::AssetQuery::Kind::collection;
    query.collection = collection;
    query.options = options;
    return impl_->core->fetch(query);
}

AssetFetchResult PhotoLibrary::fetchAssets(const std::vector<std::string>& localIdentifiers,
                                           const FetchOptions& options) const {
    detail::AssetQuery query;
    query.kind = detail::AssetQuery::Kind::identifiers;
    query.identifiers = localIdentifiers;
    query.options = options;
    return impl_->core->fetch(query);
}

AssetFetchResult PhotoLibrary::fetchAssets(const CreationDateRange& range,
                                           const FetchOptions& options) const {
    using std::chrono::duration_cast;
    using std::chrono::milliseconds;
    detail::AssetQuery query;
    query.kind = detail::AssetQuery::Kind::creationInterval;
    query.fromMs = duration_cast<milliseconds>(range.from.time_since_epoch()).count();
    query.toMs = duration_cast<milliseconds>(range.to.time_since_epoch()).count();
    query.options = options;
    return impl_->core->fetch(query);
}

std::vector<AssetResource> PhotoLibrary::assetResources(const Asset& asset) const {
    const auto path = impl_->core->pathOf(asset.localIdentifier);
    std::error_code ec;
    // Empty unless the identifier is known, its path lies inside a granted folder and it is still
    // a regular file; the error_code overload keeps file system errors from throwing.
    if (!path || !impl_->core->isGranted(*path) || !fs::is_regular_file(*path, ec)) return {};
    return {AssetResource{path->filename().string(), *path}};
}

void PhotoLibrary::registerChangeObserver(const std::shared_ptr<ChangeObserver>& observer) {
    if (!observer) return;
    std::lock_guard lock(impl_->observersMutex);
    // The raw address is stored beside the weak pointer so unregistering can find the entry.
    impl_->observers.emplace_back(observer.get(), observer);
}

void PhotoLibrary::unregisterChangeObserver(const ChangeObserver* observer) {
    std::lock_guard lock(impl_->observersMutex);
    // Also sweeps out every observer that has already been destroyed.
    std::erase_if(impl_->observers, [observer](const auto& entry) {
        return entry.first == observer || entry.second.expired();
    });
}

void PhotoLibrary::performChanges(std::function<void(ChangeRequests&)> block,
                                  std::function<void(std::optional<LibraryError>)> completion) {
    // A new job with no error yet and no writes; carryOutQueuedChanges fills both in.
    impl_->queueChange({std::move(block), std::move(completion), std::nullopt, {}});
}

ScanSummary PhotoLibrary::rescan() {
    Impl* impl = impl_.get();
    // Scans on the caller's thread, outside `scanner`, and does not touch the indexing progress.
    // Batches still reach observers through the queue, possibly after this returns.
    const detail::ChangeSet changes =
        impl->core->scan([impl](const detail::ChangeSet& batch, detail::ScanProgress) {
            impl->queue.post([impl, batch] { impl->deliver(batch); });
        });
    return ScanSummary{changes.inserted.size(), changes.removed.size(), changes.changed.size(),
                       changes.filesRead};
}

void PhotoLibrary::waitUntilIndexed() const {
    // Work queued before a marker is done when the marker runs: what the library's thread has
    // to start, the scans, then the deliveries and announcements they queued.
    for (detail::WorkQueue* queue : {&impl_->queue, &impl_->scanner, &impl_->queue}) {
        std::promise<void> done;
        // `done` lives on this stack frame; the wait below keeps it alive until the marker has
        // run.
        queue->post([&done] { done.set_value(); });
        done.get_future().wait();
    }
}

}  // namespace kit::photos
