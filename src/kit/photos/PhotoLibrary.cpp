#include "kit/photos/PhotoLibrary.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <QtGlobal>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <future>
#include <mutex>
#include <unordered_map>
#include <utility>
#include <variant>

#include "kit/photos/WriterAdapter.h"
#include "kit/photos/detail/Core.h"
#include "kit/photos/detail/Query.h"
#include "kit/photos/detail/Watcher.h"
#include "kit/photos/detail/WorkQueue.h"
#include "kit/services/XdgDirs.h"
#include "rx/ThreadPoolScheduler.h"

namespace kit::photos {
namespace {

namespace fs = std::filesystem;

bool granted(AuthorizationStatus s) {
    return s == AuthorizationStatus::authorized || s == AuthorizationStatus::limited;
}

AuthorizationStatus forLevel(AuthorizationStatus s, std::optional<AccessLevel> level) {
    if (!level && s == AuthorizationStatus::limited) return AuthorizationStatus::authorized;
    return s;
}

std::vector<fs::path> usableFolders(const std::vector<fs::path>& folders) {
    std::vector<fs::path> result;
    for (const fs::path& folder : folders) {
        std::error_code ec;
        fs::path canonical = fs::canonical(folder, ec);
        if (ec || !fs::is_directory(canonical, ec)) continue;
        if (::access(canonical.c_str(), R_OK | X_OK) != 0) continue;
        if (std::find(result.begin(), result.end(), canonical) == result.end()) {
            result.push_back(std::move(canonical));
        }
    }
    return result;
}

LibraryError ioError(const std::string& what, const fs::path& path) {
    return LibraryError::make(LibraryErrorCode::ioFailure,
                              what + " " + path.string() + ": " + std::strerror(errno));
}

// Builds the file under a hidden name and renames it into the first free name, so a reader (and
// the folder watcher) never meets a half-written file.
std::variant<fs::path, LibraryError> writeNewFile(const fs::path& folder, const std::string& name,
                                                  const std::function<bool(int fd)>& writeContent) {
    std::string tmpl = (folder / ("." + name + ".XXXXXX")).string();
    const int fd = ::mkostemp(tmpl.data(), O_CLOEXEC);
    if (fd < 0) return ioError("cannot create a file in", folder);
    const fs::path temp = tmpl;
    const bool written = writeContent(fd) && ::fsync(fd) == 0;
    ::fchmod(fd, 0644);
    ::close(fd);
    if (!written) {
        LibraryError error = ioError("cannot write", temp);
        ::unlink(temp.c_str());
        return error;
    }
    const fs::path wanted = folder / name;
    for (int n = 1;; ++n) {
        fs::path candidate = wanted;
        if (n > 1) {
            candidate = folder / (wanted.stem().string() + " (" + std::to_string(n) + ")" +
                                  wanted.extension().string());
        }
        if (::renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, candidate.c_str(), RENAME_NOREPLACE) ==
            0) {
            const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            if (dir >= 0) {
                ::fsync(dir);
                ::close(dir);
            }
            return candidate;
        }
        if (errno != EEXIST) {
            LibraryError error = ioError("cannot name", candidate);
            ::unlink(temp.c_str());
            return error;
        }
    }
}

bool writeAll(int fd, const std::uint8_t* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

bool copyFrom(const fs::path& source, int fd) {
    const int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return false;
    std::vector<std::uint8_t> buffer(1 << 16);
    bool ok = true;
    for (;;) {
        const ssize_t n = ::read(in, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) ok = false;
        if (n <= 0) break;
        if (!writeAll(fd, buffer.data(), static_cast<std::size_t>(n))) {
            ok = false;
            break;
        }
    }
    ::close(in);
    return ok;
}

// Network file systems tell inotify only of changes made through this machine.
bool reportsChanges(const fs::path& folder) {
    struct statfs fs {};
    if (::statfs(folder.c_str(), &fs) != 0) return true;
    switch (static_cast<std::uint32_t>(fs.f_type)) {
        case 0x6969:      // NFS
        case 0x517B:      // SMB
        case 0xFF534D42:  // CIFS
        case 0xFE534D42:  // SMB2
        case 0x01021997:  // 9P
        case 0x65735546:  // FUSE (sshfs, rclone and the like)
        case 0x00C36400:  // Ceph
        case 0x5346414F:  // AFS
            return false;
        default:
            return true;
    }
}

// The desktop's trash: $XDG_DATA_HOME/Trash, or .Trash and .Trash-UID at a volume's top.
bool inTrash(const fs::path& path) {
    std::string parent;
    for (const fs::path& part : path) {
        const std::string name = part.string();
        if (name.starts_with(".Trash") || (parent == "Trash" && name == "files")) return true;
        parent = name;
    }
    return false;
}

// A plain file name: no folders, nothing hidden, nothing empty.
std::string safeName(const std::string& name) {
    std::string base = fs::path(name).filename().string();
    while (!base.empty() && base.front() == '.') base.erase(0, 1);
    return base.empty() ? std::string("Untitled") : base;
}

}  // namespace

struct PhotoLibrary::Impl : std::enable_shared_from_this<Impl> {
    struct Waiting {
        std::optional<AccessLevel> level;
        std::function<void(AuthorizationStatus)> handler;
    };

    Options options;
    std::shared_ptr<detail::Core> core;
    std::mutex observersMutex;
    std::vector<std::pair<const ChangeObserver*, std::weak_ptr<ChangeObserver>>> observers;
    using StateHandler = std::function<void(const LibraryState&)>;
    std::vector<std::weak_ptr<StateHandler>> stateObservers;  // under observersMutex
    std::mutex progressMutex;
    IndexingProgress progress;  // under progressMutex
    // Touched only on the queue.
    bool prompting = false;
    std::vector<Waiting> waiting;
    bool polling = false;
    rx::Disposable pollTimer;
    // Scans run on a thread of their own, so requests and edits never wait for one.
    std::atomic<bool> stopping{false};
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
        core = std::make_shared<detail::Core>(options.databaseFile, options.clock,
                                              options.smartAlbumTitle);
        core->setFileFilter(options.onlyFiles);
        if (options.watchFolders) {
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

    ~Impl() {
        stopping = true;
        watcher.reset();
        scanner.stop();
        queue.stop();
        pollTimer.dispose();
    }

    // On the queue.
    void watchGrants() {
        if (!watcher) return;
        for (const fs::path& folder : core->grantedFolders()) {
            watcher->watchRoot(folder);
            if (!reportsChanges(folder)) {
                pollEvery(folder.string() + " is on a file system that reports no changes");
            }
        }
    }

    // On the queue. A granted folder renamed or moved keeps its grant at its new place, and its
    // photos keep their identifiers; one deleted or put in the trash takes its photos along.
    void grantedFolderMoved(const fs::path& from, const fs::path& to) {
        if (to.empty() || inTrash(to)) {
            options.log("kit::photos: the library folder " + from.string() + " was deleted");
        } else {
            std::vector<fs::path> grants = core->grantedFolders();
            for (fs::path& grant : grants) {
                const fs::path below = grant.lexically_relative(from);
                if (grant == from) {
                    grant = to;
                } else if (!below.empty() && *below.begin() != "..") {
                    grant = to / below;  // a grant inside the one that moved went along
                }
            }
            options.log("kit::photos: the library folder " + from.string() + " moved to " +
                        to.string());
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
        if (stopping || scanQueued.exchange(true)) return;
        {
            // A running scan goes on showing its own progress.
            std::lock_guard lock(progressMutex);
            if (!progress.scanning) {
                progress = {true, 0, 0};
                queue.post([this] { announceState(); });
            }
        }
        scanner.post([this] {
            scanQueued = false;
            if (stopping) return;
            IndexingProgress last{true, 0, 0};
            core->scan(
                [this, &last](const detail::ChangeSet& batch, detail::ScanProgress p) {
                    queue.post([this, batch] { deliver(batch); });
                    last = {true, p.done, p.found};
                    setProgress(last);
                    if (options.afterScanBatch) options.afterScanBatch(last);
                },
                &stopping);
            if (!scanQueued) setProgress({false, last.done, last.found});
        });
    }

    // Any thread; observers hear of it on the queue, after the changes posted before it.
    void setProgress(const IndexingProgress& now) {
        {
            std::lock_guard lock(progressMutex);
            if (progress == now) return;
            progress = now;
        }
        queue.post([this] { announceState(); });
    }

    // On the queue.
    void deliver(const detail::ChangeSet& changes) {
        if (changes.empty()) return;
        const Change change(core, changes.inserted, changes.removed, changes.changed);
        std::vector<std::shared_ptr<ChangeObserver>> live;
        {
            std::lock_guard lock(observersMutex);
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
            if (status != AuthorizationStatus::notDetermined) {
                if (handler) handler(forLevel(status, level));
                return;
            }
            waiting.push_back({level, std::move(handler)});
            if (prompting) return;
            prompting = true;
            std::weak_ptr<Impl> weak = weak_from_this();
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
        AuthorizationStatus status = AuthorizationStatus::denied;
        std::vector<fs::path> folders;
        if (grant.scope != FolderGrant::Scope::declined) {
            std::vector<fs::path> asked = grant.folders;
            if (grant.scope == FolderGrant::Scope::wholeLibrary && asked.empty()) {
                asked.push_back(options.picturesFolder);
            }
            folders = usableFolders(asked);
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
        for (Waiting& w : std::exchange(waiting, {})) {
            if (w.handler) w.handler(forLevel(status, w.level));
        }
    }

    // Edits asked for while others are being prepared join them, so that a stream of
    // one-photo edits is written as a batch and made durable together.
    struct ChangeJob {
        std::function<void(ChangeRequests&)> block;
        std::function<void(std::optional<LibraryError>)> completion;
        std::optional<LibraryError> error;
        std::vector<std::size_t> writes;  // places among the batch's results
    };
    struct NewFile {
        std::size_t write;  // place among the batch's results
        std::string placeholder;
    };
    std::mutex changesMutex;
    std::vector<ChangeJob> queuedChanges;  // under changesMutex
    bool changesPosted = false;            // under changesMutex

    void queueChange(ChangeJob job) {
        {
            const std::lock_guard lock(changesMutex);
            queuedChanges.push_back(std::move(job));
            if (std::exchange(changesPosted, true)) return;
        }
        queue.post([this] { carryOutQueuedChanges(); });
    }

    std::vector<ChangeJob> takeQueuedChanges() {
        const std::lock_guard lock(changesMutex);
        if (queuedChanges.empty()) changesPosted = false;
        return std::exchange(queuedChanges, {});
    }

    // On the queue.
    void carryOutQueuedChanges() {
        std::vector<ChangeJob> jobs;
        std::vector<fs::path> touched;
        std::unordered_map<std::string, std::string> newIds;
        std::vector<NewFile> newFiles;
        const auto batch = options.writer->beginBatch();
        // Those that arrive while the batch is prepared go with it.
        for (auto more = takeQueuedChanges(); !more.empty(); more = takeQueuedChanges()) {
            for (ChangeJob& job : more) {
                if (!granted(core->status())) {
                    job.error = LibraryError::make(LibraryErrorCode::accessDenied,
                                                   "The photo library has not been granted.");
                } else {
                    ChangeRequests requests;
                    if (job.block) job.block(requests);
                    job.error = prepare(requests, *batch, job.writes, touched, newFiles, newIds);
                }
                jobs.push_back(std::move(job));
            }
        }
        const auto written = batch->commit();
        for (ChangeJob& job : jobs) {
            for (const std::size_t write : job.writes) {
                const auto& result = written.at(write);
                if (result.error) {
                    if (!job.error) job.error = result.error;
                } else {
                    touched.push_back(result.path);
                }
            }
        }
        for (const NewFile& file : newFiles) {
            const auto& result = written.at(file.write);
            if (!result.error) newIds[result.path.string()] = file.placeholder;
        }
        deliver(core->reindex(touched, true, newIds));
        for (ChangeJob& job : jobs) {
            if (job.completion) job.completion(job.error);
        }
    }

    // Hands the requests' edits to `batch`, noting their places in `writes`; files made at once
    // go to `touched`. The first request that cannot be made ends the job's list.
    std::optional<LibraryError> prepare(const ChangeRequests& requests,
                                        AssetFileWriter::Batch& batch,
                                        std::vector<std::size_t>& writes,
                                        std::vector<fs::path>& touched,
                                        std::vector<NewFile>& newFiles,
                                        std::unordered_map<std::string, std::string>& newIds) {
        for (const AssetChangeRequest& change : requests.changes()) {
            const auto path = core->pathOf(change.asset().localIdentifier);
            if (!path || !core->isGranted(*path)) {
                return LibraryError::make(LibraryErrorCode::assetNotFound,
                                          "No asset " + change.asset().localIdentifier);
            }
            if (change.location()) {
                writes.push_back(batch.setLocation(*path, *change.location()));
                if (auto error = batch.failure(writes.back())) return error;
            }
            if (change.creationDate()) {
                writes.push_back(batch.setCreationDate(*path, *change.creationDate()));
                if (auto error = batch.failure(writes.back())) return error;
            }
        }
        for (const AssetCreationRequest& creation : requests.creations()) {
            const std::string& placeholder = creation.placeholderForCreatedAsset().localIdentifier;
            if (creation.source() == AssetCreationRequest::Source::copyWithoutLocation) {
                if (!core->isGranted(creation.file)) {
                    return LibraryError::make(LibraryErrorCode::assetNotFound,
                                              "Not in the library: " + creation.file.string());
                }
                writes.push_back(batch.createCopyWithoutLocation(creation.file));
                if (auto error = batch.failure(writes.back())) return error;
                newFiles.push_back({writes.back(), placeholder});
                continue;
            }
            fs::path folder = creation.folder;
            if (folder.empty()) {
                const auto grants = core->grantedFolders();
                if (!grants.empty()) folder = grants.front();
            } else {
                std::error_code ec;
                folder = fs::weakly_canonical(folder, ec);
            }
            if (folder.empty() || !core->isGranted(folder)) {
                return LibraryError::make(LibraryErrorCode::accessDenied,
                                          "The folder is not part of the library.");
            }
            std::variant<fs::path, LibraryError> made;
            if (creation.source() == AssetCreationRequest::Source::data) {
                made = writeNewFile(folder, safeName(creation.filename), [&](int fd) {
                    return writeAll(fd, creation.data.data(), creation.data.size());
                });
            } else {
                made = writeNewFile(folder, safeName(creation.file.filename().string()),
                                    [&](int fd) { return copyFrom(creation.file, fd); });
            }
            if (auto* e = std::get_if<LibraryError>(&made)) return *e;
            const fs::path& path = std::get<fs::path>(made);
            newIds[path.string()] = placeholder;
            touched.push_back(path);
        }
        return std::nullopt;
    }
};

PhotoLibrary::PhotoLibrary(Options options) : impl_(std::make_shared<Impl>(std::move(options))) {}

PhotoLibrary::~PhotoLibrary() = default;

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
    impl->queue.post([impl, folders = std::move(folders), completion = std::move(completion)] {
        const AuthorizationStatus status = impl->core->status();
        if (status == AuthorizationStatus::limited) {
            std::vector<fs::path> all = impl->core->grantedFolders();
            for (fs::path& folder : usableFolders(folders)) {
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
    if (!path || !impl_->core->isGranted(*path) || !fs::is_regular_file(*path, ec)) return {};
    return {AssetResource{path->filename().string(), *path}};
}

void PhotoLibrary::registerChangeObserver(const std::shared_ptr<ChangeObserver>& observer) {
    if (!observer) return;
    std::lock_guard lock(impl_->observersMutex);
    impl_->observers.emplace_back(observer.get(), observer);
}

void PhotoLibrary::unregisterChangeObserver(const ChangeObserver* observer) {
    std::lock_guard lock(impl_->observersMutex);
    std::erase_if(impl_->observers, [observer](const auto& entry) {
        return entry.first == observer || entry.second.expired();
    });
}

void PhotoLibrary::performChanges(std::function<void(ChangeRequests&)> block,
                                  std::function<void(std::optional<LibraryError>)> completion) {
    impl_->queueChange({std::move(block), std::move(completion), std::nullopt, {}});
}

ScanSummary PhotoLibrary::rescan() {
    Impl* impl = impl_.get();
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
        queue->post([&done] { done.set_value(); });
        done.get_future().wait();
    }
}

}  // namespace kit::photos
