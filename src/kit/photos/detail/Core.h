// The library's state behind every public object: the index, the grant and the scanner.
// Thread-safe: reads take the database lock briefly; scans and re-indexes run one at a time.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "kit/photos/Asset.h"
#include "kit/photos/AssetCollection.h"
#include "kit/photos/Authorization.h"
#include "kit/photos/FetchResult.h"
#include "kit/photos/detail/Index.h"
#include "kit/photos/detail/Query.h"

namespace kit::photos::detail {

struct ChangeSet {
    std::vector<std::string> inserted;
    std::vector<std::string> removed;
    std::vector<std::string> changed;
    std::size_t filesRead = 0;  // files whose metadata had to be read

    bool empty() const { return inserted.empty() && removed.empty() && changed.empty(); }
};

// How far a scan has come: `done` of the `found` files it must read.
struct ScanProgress {
    std::size_t done = 0;
    std::size_t found = 0;
};

class Core : public std::enable_shared_from_this<Core> {
public:
    using Clock = std::function<std::chrono::system_clock::time_point()>;
    using SmartAlbumTitle = std::function<std::optional<std::string>(CollectionSubtype)>;
    // Called after each committed batch of a scan, and once before the first with what the walk
    // found and what vanished.
    using BatchHandler = std::function<void(const ChangeSet& batch, ScanProgress progress)>;

    using FileFilter = std::function<bool(const std::filesystem::path&)>;

    Core(const std::filesystem::path& databaseFile, Clock clock, SmartAlbumTitle smartAlbumTitle);

    // Limits what a walk of the granted folders reads to the files `filter` accepts; empty: every
    // file. Set before the first scan.
    void setFileFilter(FileFilter filter) { fileFilter_ = std::move(filter); }

    std::optional<Asset> asset(const std::string& id);
    std::optional<std::filesystem::path> pathOf(const std::string& id);
    AssetFetchResult fetch(const AssetQuery& query);
    std::vector<AssetCollection> collections(CollectionType type, CollectionSubtype subtype);

    AuthorizationStatus status();
    std::vector<std::filesystem::path> grantedFolders();
    void setGrant(AuthorizationStatus status, const std::vector<std::filesystem::path>& folders);
    bool isGranted(const std::filesystem::path& path);

    // Walks every granted folder; files whose size and times are unchanged are not read again.
    // Rows outside the granted folders go. The files to read are read newest first and committed
    // in batches, so readers see the library fill; a re-index waits for one batch at most.
    // Returns every batch's changes together; stops early once `stop` is set.
    ChangeSet scan(const BatchHandler& onBatch = {}, const std::atomic<bool>* stop = nullptr);
    // Files and folders reported touched. `force` re-reads files even when they look unchanged;
    // `newIds` names the identifier a path gets when it is new to the index.
    ChangeSet reindex(const std::vector<std::filesystem::path>& paths, bool force,
                      const std::unordered_map<std::string, std::string>& newIds = {});

private:
    FileFilter fileFilter_;

    struct Pending {
        FileRecord record;
        bool isNew = false;
        std::optional<std::string> movedFrom;  // the path the file had before a rename or move
        std::int64_t bornMs = 0;               // the file's birth time, else its modification time
    };

    bool accessGranted();  // under state_
    std::int64_t nowMs() const;
    // The file's record when it must be (re)written; std::nullopt when it is unchanged, or not
    // a photo or video at all, which `notMedia` then tells.
    std::optional<Pending> examine(const std::filesystem::path& file,
                                   const std::optional<Fingerprint>& known, bool force,
                                   bool& notMedia);
    void walk(const std::filesystem::path& root,
              const std::function<void(const std::filesystem::path&)>& onFile);
    // Pairs new files with vanished rows of the same file (device, inode, size and time): those
    // were renamed or moved, and keep their identifiers. Matched rows leave `vanished`.
    static void matchMoves(std::vector<Pending>& pending,
                           std::unordered_map<std::string, Fingerprint>& vanished);
    // New rows count as added at the file's own time when `fileTimes`, else now.
    ChangeSet apply(std::vector<Pending>& pending, const std::vector<std::string>& removedPaths,
                    const std::vector<std::string>& removedFolders,
                    const std::unordered_map<std::string, std::string>& newIds, bool fileTimes);

    // Album titles that tell apart folders of the same name.
    static std::vector<std::string> folderAlbumTitles(
        const std::vector<std::filesystem::path>& folders,
        const std::vector<std::filesystem::path>& grants);

    Clock clock_;
    SmartAlbumTitle smartAlbumTitle_;
    std::mutex indexing_;  // one re-index, or one batch of a scan, at a time
    std::mutex db_;        // guards index_, the connection that writes
    Index index_;
    // A connection of its own for fetches and the assets they read, so reading never waits for
    // a batch being written (the file is in WAL mode).
    std::mutex read_;
    Index reader_;
    std::mutex state_;  // guards status_ and grants_
    AuthorizationStatus status_ = AuthorizationStatus::notDetermined;
    std::vector<std::filesystem::path> grants_;
};

}  // namespace kit::photos::detail
