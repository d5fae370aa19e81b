// Kept whole: Core's members share one grant, index and scan lock; its helpers live in detail/.
#include "kit/photos/detail/Core.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <algorithm>
#include <array>
#include <map>
#include <set>
#include <unordered_set>

#include "kit/photos/detail/MediaProbe.h"
#include "kit/photos/detail/Sqlite.h"
#include "kit/text/Uuid.h"

namespace kit::photos::detail {
namespace {

namespace fs = std::filesystem;

// A name starting with a dot. An empty file name, as for a path ending in a separator, does not
// count as hidden.
bool hidden(const fs::path& p) {
    const std::string name = p.filename().string();
    return !name.empty() && name.front() == '.';
}

// Only the exact spellings ".xmp" and ".XMP" count; ".Xmp" does not.
bool isSidecar(const fs::path& p) {
    return p.extension() == ".xmp" || p.extension() == ".XMP";
}

// A string prefix test that must end on a separator: "/a/b" is under "/a" but "/ab" is not, and
// equal paths count. Nothing is normalised, so a folder written as "/a/" matches only itself:
// "/a/b" fails because its next character is 'b'.
bool under(const fs::path& path, const fs::path& folder) {
    const std::string p = path.string();
    const std::string f = folder.string();
    return p == f || (p.size() > f.size() && p.compare(0, f.size(), f) == 0 && p[f.size()] == '/');
}

// Combines seconds and nanoseconds into one signed 64-bit count, which overflows around the year
// 2262.
std::int64_t nanos(const struct timespec& t) {
    return static_cast<std::int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

std::int64_t nanos(const struct statx_timestamp& t) {
    return static_cast<std::int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

fs::path sidecarOf(const fs::path& file) {
    fs::path sidecar = file;
    sidecar += ".xmp";
    return sidecar;
}

// Zero for a file that is not there.
std::int64_t mtimeOrZero(const fs::path& file) {
    struct stat st {};
    return ::stat(file.c_str(), &st) == 0 ? nanos(st.st_mtim) : 0;
}

// One file whatever its name: a rename or move keeps all four.
std::string fileKey(std::int64_t device, std::int64_t inode, std::int64_t size,
                    std::int64_t mtime) {
    return std::to_string(device) + ":" + std::to_string(inode) + ":" + std::to_string(size) + ":" +
           std::to_string(mtime);
}

// collections() lists the smart albums in this order.
constexpr std::array<CollectionSubtype, 5> kSmartAlbums{
    CollectionSubtype::smartAlbumUserLibrary, CollectionSubtype::smartAlbumRecentlyAdded,
    CollectionSubtype::smartAlbumVideos, CollectionSubtype::smartAlbumScreenshots,
    CollectionSubtype::smartAlbumRAW};

// creationMs is milliseconds since the epoch, converted straight to a time point.
Asset toAsset(const FileRecord& r) {
    Asset a;
    a.localIdentifier = r.id;
    a.mediaType = r.type;
    a.creationDate = std::chrono::system_clock::time_point(std::chrono::milliseconds(r.creationMs));
    a.location = r.location;
    a.originalFilename = r.filename;
    a.path = r.path;
    return a;
}

}  // namespace

// index_ and reader_ open the same database file: reads go through reader_ under read_, and writes
// through index_ under db_. The stored authorization is the enum's integer value; std::stoll
// throws on text that is not a number.
Core::Core(const fs::path& databaseFile, Clock clock, SmartAlbumTitle smartAlbumTitle)
    : clock_(std::move(clock)),
      smartAlbumTitle_(std::move(smartAlbumTitle)),
      index_(databaseFile),
      reader_(databaseFile, false) {
    if (auto stored = index_.setting("authorization")) {
        status_ = static_cast<AuthorizationStatus>(std::stoll(*stored));
    }
    for (const std::string& folder : index_.grants()) grants_.emplace_back(folder);
}

// Milliseconds since the epoch by the injected clock. These feed addedMs and the "recent" cut in
// queries.
std::int64_t Core::nowMs() const {
    return std::chrono::duration_cast<std::chrono::milliseconds>(clock_().time_since_epoch())
        .count();
}

// Reads status_ without locking, so callers must already hold state_.
bool Core::accessGranted() {
    return status_ == AuthorizationStatus::authorized || status_ == AuthorizationStatus::limited;
}

AuthorizationStatus Core::status() {
    std::lock_guard lock(state_);
    return status_;
}

std::vector<fs::path> Core::grantedFolders() {
    std::lock_guard lock(state_);
    return grants_;
}

// The database is written under db_ first and the in-memory state under state_ second, and the two
// locks are never held together. Between the two steps, other threads still see the old grant.
void Core::setGrant(AuthorizationStatus status, const std::vector<fs::path>& folders) {
    std::vector<std::string> names;
    for (const auto& f : folders) names.push_back(f.string());
    {
        std::lock_guard lock(db_);
        index_.setGrants(names);
        index_.setSetting("authorization", std::to_string(static_cast<std::int64_t>(status)));
    }
    std::lock_guard lock(state_);
    status_ = status;
    grants_ = folders;
}

// Requires both an authorized or limited status and a path under some granted folder.
bool Core::isGranted(const fs::path& path) {
    std::lock_guard lock(state_);
    return accessGranted() && std::any_of(grants_.begin(), grants_.end(),
                                          [&](const fs::path& g) { return under(path, g); });
}

// state_ is released before read_ is taken, so the two locks never nest.
std::optional<Asset> Core::asset(const std::string& id) {
    {
        std::lock_guard lock(state_);
        if (!accessGranted()) return std::nullopt;
    }
    std::lock_guard lock(read_);
    auto record = reader_.record(id);
    if (!record) return std::nullopt;
    return toAsset(*record);
}

// Unlike asset(), this does no access check; stageChanges follows it with isGranted.
std::optional<fs::path> Core::pathOf(const std::string& id) {
    std::lock_guard lock(read_);
    auto record = reader_.record(id);
    if (!record) return std::nullopt;
    return fs::path(record->path);
}

// Without access, the result has no identifiers. The state holds shared_from_this(), so Core must
// be owned by a shared_ptr and stays alive as long as any fetch result.
AssetFetchResult Core::fetch(const AssetQuery& query) {
    auto state = std::make_shared<FetchState>();
    state->query = query;
    state->core = shared_from_this();
    bool granted = false;
    {
        std::lock_guard lock(state_);
        granted = accessGranted();
    }
    if (granted) {
        std::lock_guard lock(read_);
        state->identifiers = reader_.query(query, nowMs());
    }
    return AssetFetchResult(std::move(state));
}

std::vector<AssetCollection> Core::collections(CollectionType type, CollectionSubtype subtype) {
    std::vector<fs::path> grants;
    {
        std::lock_guard lock(state_);
        if (!accessGranted()) return {};
        grants = grants_;
    }
    std::vector<AssetCollection> result;
    const bool any = subtype == CollectionSubtype::any;
    if (type == CollectionType::smartAlbum) {
        for (CollectionSubtype smart : kSmartAlbums) {
            if (!any && smart != subtype) continue;
            AssetCollection c;
            // "SMARTALBUM-" plus the subtype's integer value and a fixed suffix, so each smart
            // album's identifier is stable across runs.
            c.localIdentifier =
                "SMARTALBUM-" + std::to_string(static_cast<std::int64_t>(smart)) + "/L0/040";
            c.type = CollectionType::smartAlbum;
            c.subtype = smart;
            c.localizedTitle = smartAlbumTitle_(smart);
            result.push_back(std::move(c));
        }
    } else if (type == CollectionType::album &&
               (any || subtype == CollectionSubtype::albumRegular)) {
        // Pairs of folder path and album identifier; titles[i] below belongs to albums[i].
        std::vector<std::pair<std::string, std::string>> albums;
        {
            // Writes: a folder seen for the first time gets its album identifier here.
            std::lock_guard lock(db_);
            albums = index_.folderAlbums();
        }
        std::vector<fs::path> folders;
        for (const auto& album : albums) folders.emplace_back(album.first);
        const std::vector<std::string> titles = folderAlbumTitles(folders, grants);
        for (std::size_t i = 0; i < albums.size(); ++i) {
            AssetCollection c;
            c.localIdentifier = albums[i].second;
            c.type = CollectionType::album;
            c.subtype = CollectionSubtype::albumRegular;
            c.folder = folders[i];
            c.localizedTitle = titles[i];
            result.push_back(std::move(c));
        }
    }
    return result;
}

std::vector<std::string> Core::folderAlbumTitles(const std::vector<fs::path>& folders,
                                                 const std::vector<fs::path>& grants) {
    // The granted folder an album lies in (the innermost, when grants nest).
    const auto grantOf = [&grants](const fs::path& folder) {
        fs::path best;
        for (const fs::path& grant : grants) {
            if (under(folder, grant) && grant.string().size() > best.string().size()) best = grant;
        }
        return best;
    };
    // A folder's own name, unless another album has it too: then the path below the granted
    // folder ("2023/June"), and with the granted folder's name in front when even that repeats.
    const auto spelled = [&](const fs::path& folder, int detail) -> std::string {
        // A folder outside every grant, or one that is itself a granted folder, always uses its
        // own name, whatever its detail level.
        const fs::path grant = grantOf(folder);
        if (detail == 0 || grant.empty() || folder == grant) return folder.filename().string();
        const fs::path below = folder.lexically_relative(grant);
        return (detail == 2 ? grant.filename() / below : below).string();
    };
    // Example: with grant /p, the folders /p/2023/June and /p/2024/June are both "June" in round
    // 0. They move to detail 1, "2023/June" and "2024/June", and the next round finds no clash.
    std::vector<int> detail(folders.size(), 0);
    std::vector<std::string> titles(folders.size());
    for (int round = 0; round < 4; ++round) {
        std::map<std::string, int> uses;
        for (std::size_t i = 0; i < folders.size(); ++i) {
            titles[i] = spelled(folders[i], detail[i]);
            ++uses[titles[i]];
        }
        bool clash = false;
        for (std::size_t i = 0; i < folders.size(); ++i) {
            // Only clashing titles gain detail, so unique ones stay short. Detail stops at 2, and
            // a round with no increase ends the loop even when duplicates remain, as for two
            // grants both named "p" holding folders named "a".
            if (uses[titles[i]] > 1 && detail[i] < 2) {
                ++detail[i];
                clash = true;
            }
        }
        if (!clash) break;
    }
    return titles;
}

// Returns nothing for a file to skip. notMedia is set only when a readable, non-empty, changed
// file proves not to be an image or video, so the caller can drop its row.
std::optional<Core::Pending> Core::examine(const fs::path& file,
                                           const std::optional<Fingerprint>& known, bool force,
                                           bool& notMedia) {
    notMedia = false;
    struct statx st {};
    // statx follows symbolic links here. Birth time is asked for but may not be supplied; stx_mask
    // is checked before it is used.
    if (::statx(AT_FDCWD, file.c_str(), 0, STATX_BASIC_STATS | STATX_BTIME, &st) != 0 ||
        !S_ISREG(st.stx_mode)) {
        return std::nullopt;
    }
    const fs::path sidecar = sidecarOf(file);
    const std::int64_t sidecarMtime = mtimeOrZero(sidecar);
    const std::int64_t mtime = nanos(st.stx_mtime);
    const auto size = static_cast<std::int64_t>(st.stx_size);
    // An empty file is one being written (a program rewriting a photo in place truncates it
    // first): it is decided on once it has content, and a photo it was keeps its identity.
    if (size == 0) return std::nullopt;
    // An unchanged size, mtime and sidecar mtime skip the costly probe unless `force` is set.
    if (known && !force && known->size == size && known->mtimeNs == mtime &&
        known->sidecarMtimeNs == sidecarMtime) {
        return std::nullopt;
    }

    const ProbeResult probed = probe(file, sidecar);
    // Music, documents and anything else a folder holds are no assets and make no album.
    if (probed.kind.type != MediaType::image && probed.kind.type != MediaType::video) {
        notMedia = true;
        return std::nullopt;
    }
    Pending p;
    p.isNew = !known;
    FileRecord& r = p.record;
    r.path = file.string();
    r.folder = file.parent_path().string();
    r.filename = file.filename().string();
    r.type = probed.kind.type;
    r.raw = probed.kind.raw;
    // Counts as a screenshot: an image whose name starts with "Screenshot", or a PNG in a folder
    // named "Screenshots".
    r.screenshot = r.type == MediaType::image &&
                   (r.filename.starts_with("Screenshot") ||
                    (probed.kind.png && file.parent_path().filename() == "Screenshots"));
    // Without a date inside the file, the mtime is used in milliseconds: 1,700,000,000,123,456,789
    // ns gives 1,700,000,000,123.
    r.creationMs = probed.creationMs.value_or(mtime / 1'000'000);
    r.location = probed.location;
    r.size = size;
    r.mtimeNs = mtime;
    r.sidecarMtimeNs = sidecarMtime;
    // The device number is rebuilt from major and minor so it equals the st_dev that scan() puts
    // in its file keys.
    r.device = static_cast<std::int64_t>(makedev(st.stx_dev_major, st.stx_dev_minor));
    r.inode = static_cast<std::int64_t>(st.stx_ino);
    // Birth time when the filesystem reports it, otherwise the mtime, both in milliseconds.
    p.bornMs =
        (st.stx_mask & STATX_BTIME) != 0 ? nanos(st.stx_btime) / 1'000'000 : mtime / 1'000'000;
    return p;
}

// Folders that are hidden are skipped whole, as are unreadable ones. Sidecars, non-regular files
// and files rejected by fileFilter_ are never handed on. A failed step of the iterator ends the
// walk quietly.
void Core::walk(const fs::path& root, const std::function<void(const fs::path&)>& onFile) {
    std::error_code ec;
    fs::recursive_directory_iterator it(root, fs::directory_options::skip_permission_denied, ec);
    for (; !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        const fs::path& p = it->path();
        if (hidden(p)) {
            if (it->is_directory(ec)) it.disable_recursion_pending();
            continue;
        }
        if (it->is_regular_file(ec) && !isSidecar(p) && (!fileFilter_ || fileFilter_(p))) {
            onFile(p);
        }
    }
}

// Pairs new pending files with vanished rows by file key. Each row is used at most once. A match
// turns the file into a move and leaves the row out of `vanished`.
void Core::matchMoves(std::vector<Pending>& pending,
                      std::unordered_map<std::string, Fingerprint>& vanished) {
    std::unordered_map<std::string, std::string> byFile;
    for (const auto& [path, f] : vanished) {
        // Rows from before files were known by inode cannot be matched.
        if (f.inode != 0) byFile.emplace(fileKey(f.device, f.inode, f.size, f.mtimeNs), path);
    }
    if (byFile.empty()) return;
    for (Pending& p : pending) {
        if (!p.isNew) continue;
        const FileRecord& r = p.record;
        const auto found = byFile.find(fileKey(r.device, r.inode, r.size, r.mtimeNs));
        if (found == byFile.end()) continue;
        p.isNew = false;
        p.movedFrom = found->second;
        vanished.erase(found->second);
        byFile.erase(found);
    }
}

ChangeSet Core::apply(std::vector<Pending>& pending, const std::vector<std::string>& removedPaths,
                      const std::vector<std::string>& removedFolders,
                      const std::unordered_map<std::string, std::string>& newIds, bool fileTimes) {
    // All moves, upserts, removals and folder-album moves are made in one transaction under db_.
    ChangeSet changes;
    changes.filesRead = pending.size();
    std::lock_guard lock(db_);
    Transaction transaction(index_.db());
    const std::int64_t now = nowMs();
    std::set<std::pair<std::string, std::string>> movedFolders;
    for (Pending& p : pending) {
        if (p.movedFrom) {
            // move() returns nothing when the old row is gone; the file then falls through as a
            // new asset.
            if (auto id = index_.move(*p.movedFrom, p.record)) {
                changes.changed.push_back(*id);
                const std::string from = fs::path(*p.movedFrom).parent_path().string();
                // Only a move between different folders is noted, so its album can follow.
                if (from != p.record.folder) movedFolders.emplace(from, p.record.folder);
                continue;
            }
            p.isNew = true;  // its row went meanwhile: a new asset after all
        }
        if (p.isNew) {
            const auto named = newIds.find(p.record.path);
            // The placeholder staged for this path if there is one, else a random UUID with the
            // "/L0/001" suffix.
            p.record.id =
                named != newIds.end() ? named->second : kit::text::randomUuid() + "/L0/001";
            // A file from the future would stay "recently added" for ever.
            p.record.addedMs = fileTimes ? std::min(p.bornMs, now) : now;
        }
        const std::string id = index_.upsert(p.record);
        // A row that appeared since the file was examined keeps its identifier: a change.
        (p.isNew && id == p.record.id ? changes.inserted : changes.changed).push_back(id);
    }
    for (const std::string& path : removedPaths) {
        if (auto id = index_.remove(path)) changes.removed.push_back(*id);
    }
    for (const std::string& folder : removedFolders) {
        for (std::string& id : index_.removeUnder(folder)) changes.removed.push_back(std::move(id));
    }
    // A renamed folder keeps its album.
    for (const auto& [from, to] : movedFolders) index_.moveFolderAlbum(from, to);
    transaction.commit();
    return changes;
}

namespace {

// Files examined and committed per hold of the indexing lock.
constexpr std::size_t kScanBatch = 200;

void append(ChangeSet& to, const ChangeSet& from) {
    to.inserted.insert(to.inserted.end(), from.inserted.begin(), from.inserted.end());
    to.removed.insert(to.removed.end(), from.removed.begin(), from.removed.end());
    to.changed.insert(to.changed.end(), from.changed.begin(), from.changed.end());
    to.filesRead += from.filesRead;
}

}  // namespace

ChangeSet Core::scan(const BatchHandler& onBatch, const std::atomic<bool>* stop) {
    // `stop` may be null, meaning the scan is never stopped.
    const auto stopped = [stop] { return stop && stop->load(); };
    std::vector<fs::path> roots;
    {
        std::lock_guard lock(state_);
        if (accessGranted()) roots = grants_;
    }
    std::unordered_map<std::string, Fingerprint> existing;
    {
        std::lock_guard lock(db_);
        // A snapshot of every known row, path to fingerprint, taken before the walk.
        existing = index_.allFingerprints();
    }

    // First the walk, which only looks at names and times: what is unchanged is done with, and
    // what vanished is known before any file is read.
    struct ToRead {
        fs::path path;
        std::int64_t mtimeNs = 0;
        std::optional<Fingerprint> known;
        std::optional<std::string> movedFrom;
    };
    std::unordered_set<std::string> seen;
    std::vector<ToRead> toRead;
    std::unordered_map<std::string, std::size_t> newFiles;  // file key -> index in toRead
    for (const fs::path& root : roots) {
        if (stopped()) return {};
        walk(root, [&](const fs::path& file) {
            const std::string key = file.string();
            if (!seen.insert(key).second) return;  // nested grants meet the same file twice
            struct stat st {};
            if (::stat(file.c_str(), &st) != 0) return;
            const std::int64_t sidecarMtime = mtimeOrZero(sidecarOf(file));
            const std::int64_t mtime = nanos(st.st_mtim);
            const auto known = existing.find(key);
            if (known != existing.end()) {
                const Fingerprint& f = known->second;
                // The same quick test as in examine(), done here without probing, so unchanged
                // files never reach the read phase.
                if (f.size == st.st_size && f.mtimeNs == mtime && f.sidecarMtimeNs == sidecarMtime)
                    return;
                toRead.push_back({file, mtime, f, std::nullopt});
                return;
            }
            // New files are keyed by file key. When two share a key, as hard links do, emplace
            // keeps the first.
            newFiles.emplace(fileKey(static_cast<std::int64_t>(st.st_dev),
                                     static_cast<std::int64_t>(st.st_ino), st.st_size, mtime),
                             toRead.size());
            toRead.push_back({file, mtime, std::nullopt, std::nullopt});
        });
    }
    // What vanished and appeared again under another name was renamed or moved. Rows from before
    // files were known by inode cannot be matched.
    std::vector<std::string> removed;
    for (const auto& [path, f] : existing) {
        if (seen.count(path) != 0) continue;
        // Rows with inode 0 cannot be matched and are removed.
        const auto moved = f.inode == 0
                               ? newFiles.end()
                               : newFiles.find(fileKey(f.device, f.inode, f.size, f.mtimeNs));
        if (moved != newFiles.end()) {
            toRead[moved->second].movedFrom = path;
            newFiles.erase(moved);
        } else {
            removed.push_back(path);
        }
    }
    // Freed before the long read phase.
    existing.clear();
    // Newest first, so the top of the grid fills before the rest.
    std::stable_sort(toRead.begin(), toRead.end(),
                     [](const ToRead& a, const ToRead& b) { return a.mtimeNs > b.mtimeNs; });

    ChangeSet all;
    ScanProgress progress{0, toRead.size()};
    // Reads and commits under the indexing lock; the batch is announced after it is let go.
    const auto commit = [&](std::vector<Pending>& pending, const std::vector<std::string>& gone,
                            std::unique_lock<std::mutex>& indexing) {
        // A scan passes no removed folders and no new identifiers, and takes addedMs from file
        // times.
        const ChangeSet batch = apply(pending, gone, {}, {}, true);
        indexing.unlock();
        append(all, batch);
        if (onBatch) onBatch(batch, progress);
    };
    {
        // Removals are committed first, as a batch with no files, before any file is read. onBatch
        // hears of this batch even when nothing was removed.
        std::unique_lock indexing(indexing_);
        std::vector<Pending> none;
        commit(none, removed, indexing);
    }
    // Each batch holds indexing_ only while it examines and commits its files, so reindex() waits
    // for at most one batch.
    for (std::size_t first = 0; first < toRead.size(); first += kScanBatch) {
        if (stopped()) break;
        const std::size_t last = std::min(toRead.size(), first + kScanBatch);
        std::unique_lock indexing(indexing_);
        std::vector<Pending> pending;
        std::vector<std::string> gone;
        std::size_t i = first;
        // A stop mid-batch still commits what was examined, and progress.done counts the files
        // looked at so far.
        for (; i < last && !stopped(); ++i) {
            ToRead& file = toRead[i];
            bool notMedia = false;
            auto p = examine(file.path, file.known, false, notMedia);
            if (p) {
                // examine() sees no fingerprint for a new path, so the move found by the walk is
                // set here.
                if (file.movedFrom) {
                    p->isNew = false;
                    p->movedFrom = file.movedFrom;
                }
                pending.push_back(std::move(*p));
                continue;
            }
            // A photo that is no longer one, or a moved file that went again, leaves its row.
            if (notMedia && file.known) gone.push_back(file.path.string());
            if (file.movedFrom) gone.push_back(*file.movedFrom);
        }
        progress.done = i;
        commit(pending, gone, indexing);
    }
    return all;
}

ChangeSet Core::reindex(const std::vector<fs::path>& paths, bool force,
                        const std::unordered_map<std::string, std::string>& newIds) {
    std::lock_guard indexing(indexing_);
    std::set<fs::path> unique;
    for (fs::path p : paths) {
        // A sidecar stands for its media file: "a.jpg.xmp" becomes "a.jpg".
        if (isSidecar(p)) p.replace_extension();
        if (!hidden(p) && isGranted(p)) unique.insert(std::move(p));
    }
    // Each lookup takes db_ on its own; indexing_ stays held for the whole reindex.
    auto known = [this](const fs::path& file) {
        std::lock_guard lock(db_);
        return index_.fingerprint(file.string());
    };
    std::vector<Pending> pending;
    std::vector<std::string> removed;
    std::vector<std::string> removedFolders;
    for (const fs::path& p : unique) {
        std::error_code ec;
        const auto status = fs::status(p, ec);
        const auto examineOne = [&](const fs::path& file) {
            const auto fingerprint = known(file);
            bool notMedia = false;
            if (auto e = examine(file, fingerprint, force, notMedia)) {
                pending.push_back(std::move(*e));
            } else if (notMedia && fingerprint) {
                removed.push_back(file.string());
            }
        };
        if (fs::is_directory(status)) {
            walk(p, examineOne);
        } else if (fs::is_regular_file(status)) {
            examineOne(p);
        } else {
            removed.push_back(p.string());
            removedFolders.push_back(p.string());
        }
    }
    // What vanished in this change set and appeared elsewhere in it was renamed or moved.
    std::unordered_map<std::string, Fingerprint> vanished;
    {
        std::lock_guard lock(db_);
        for (const std::string& gone : removedFolders)
            vanished.merge(index_.fingerprintsUnder(gone));
    }
    matchMoves(pending, vanished);
    // A reindex passes fileTimes false, so new assets get now as addedMs.
    return apply(pending, removed, removedFolders, newIds, false);
}

}  // namespace kit::photos::detail
