// The photo library over granted folders: authorization, albums, fetches, change observation
// and edits. Every method may be called from any thread; handlers, completions and change
// observers are called on the library's own thread, never the caller's.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kit/photos/Asset.h"
#include "kit/photos/AssetCollection.h"
#include "kit/photos/AssetFileWriter.h"
#include "kit/photos/Authorization.h"
#include "kit/photos/Change.h"
#include "kit/photos/ChangeRequest.h"
#include "kit/photos/FetchResult.h"
#include "kit/photos/LibraryError.h"
#include "rx/Scheduler.h"

namespace kit::photos {

// Half-open: from <= creationDate < to.
struct CreationDateRange {
    std::chrono::system_clock::time_point from;
    std::chrono::system_clock::time_point to;
};

// What a scan found; filesRead counts files whose metadata had to be read.
struct ScanSummary {
    std::size_t inserted = 0;
    std::size_t removed = 0;
    std::size_t changed = 0;
    std::size_t filesRead = 0;
};

// How far indexing of the granted folders has come. While `scanning`, `found` counts the files
// that must be read (known once the folders were walked, zero before) and `done` those read.
struct IndexingProgress {
    bool scanning = false;
    std::size_t done = 0;
    std::size_t found = 0;

    bool operator==(const IndexingProgress&) const = default;
};

// What the screens follow. The authorization tells a limited grant apart from a whole one.
struct LibraryState {
    AuthorizationStatus authorization = AuthorizationStatus::notDetermined;
    IndexingProgress indexing;

    bool operator==(const LibraryState&) const = default;
};

struct PhotoLibraryOptions {
    std::filesystem::path databaseFile;       // empty: appDataDir()/"library.sqlite"
    std::filesystem::path picturesFolder;     // empty: picturesFolder()
    FolderPrompt prompt;                      // empty: headlessFolderPrompt()
    std::shared_ptr<AssetFileWriter> writer;  // empty: makeMetadataFileWriter()
    bool watchFolders = true;                 // follow the granted folders with inotify
    // Only the files it accepts are read when the granted folders are walked; empty: every file.
    // For a library made for a few named files in folders that hold many more.
    std::function<bool(const std::filesystem::path&)> onlyFiles;
    // Where inotify cannot follow the folders (its watches ran out, or a network file system
    // that reports no changes), the library is read again this often instead.
    std::chrono::seconds rescanInterval{120};
    rx::SchedulerPtr timers;     // times those re-reads; empty: a thread pool in real time
    std::size_t watchLimit = 0;  // runs out of watches after this many, as a small kernel limit
                                 // would; 0: the kernel's limit
    std::function<void(const std::string&)> log;  // notable events; empty: the Qt log
    // For tests: called on the scanning thread after each batch of a scan was committed and
    // announced, with the progress so far; a test may hold the scan there.
    std::function<void(const IndexingProgress&)> afterScanBatch;
    std::function<std::chrono::system_clock::time_point()> clock;  // for "recently added"
    // The smart albums' titles in the user's language; empty: smartAlbumTitle()'s English.
    std::function<std::optional<std::string>(CollectionSubtype)> smartAlbumTitle;
};

class PhotoLibrary {
public:
    using Options = PhotoLibraryOptions;

    explicit PhotoLibrary(Options options = {});
    // Waits for queued work (completions included) to finish.
    ~PhotoLibrary();
    PhotoLibrary(const PhotoLibrary&) = delete;
    PhotoLibrary& operator=(const PhotoLibrary&) = delete;

    // A limited grant reads as authorized here; ask with AccessLevel::readWrite to tell them apart.
    AuthorizationStatus authorizationStatus() const;
    AuthorizationStatus authorizationStatus(AccessLevel level) const;
    // Prompts only while not determined; otherwise answers the current status. The handler gets
    // the status as soon as the grant is recorded; indexing goes on in the background, and its
    // assets arrive as changes batch by batch.
    void requestAuthorization(std::function<void(AuthorizationStatus)> handler);
    void requestAuthorization(AccessLevel level, std::function<void(AuthorizationStatus)> handler);
    // Widens a limited grant (the limited-library picker); ignored for any other status.
    void addLimitedFolders(std::vector<std::filesystem::path> folders,
                           std::function<void(AuthorizationStatus)> completion = {});
    // The settings page's choice of library folders: replaces the grant (and the status it
    // gives) without a prompt; assets outside the new folders leave the index.
    void changeFolderGrant(FolderGrant grant,
                           std::function<void(AuthorizationStatus)> completion = {});
    std::vector<std::filesystem::path> grantedFolders() const;

    LibraryState state() const;
    // Calls `handler` on the library's thread after every change of the grant or of indexing
    // progress, for as long as the returned token is held.
    [[nodiscard]] std::shared_ptr<void> observeState(
        std::function<void(const LibraryState&)> handler);

    CollectionFetchResult fetchAssetCollections(CollectionType type,
                                                CollectionSubtype subtype) const;
    AssetFetchResult fetchAssets(const AssetCollection& collection,
                                 const FetchOptions& options = {}) const;
    // In the order given (unless sorted); unknown identifiers are left out.
    AssetFetchResult fetchAssets(const std::vector<std::string>& localIdentifiers,
                                 const FetchOptions& options = {}) const;
    AssetFetchResult fetchAssets(const CreationDateRange& range,
                                 const FetchOptions& options = {}) const;
    // The original first; none once the file is gone.
    std::vector<AssetResource> assetResources(const Asset& asset) const;

    // Held weakly: an observer that is destroyed simply stops hearing.
    void registerChangeObserver(const std::shared_ptr<ChangeObserver>& observer);
    void unregisterChangeObserver(const ChangeObserver* observer);

    // Runs `block` on the library's thread to record requests, carries them out in order
    // (stopping at the first request that cannot be made), re-indexes the files touched, tells
    // the observers, then calls `completion` with the first failure or std::nullopt. Changes
    // asked for while others are being carried out are written with them as one batch, made
    // durable together.
    void performChanges(std::function<void(ChangeRequests&)> block,
                        std::function<void(std::optional<LibraryError>)> completion);

    // Re-reads the granted folders now, blocking the caller; observers hear of what changed.
    ScanSummary rescan();
    // Blocks until the scans started so far have finished and their changes were delivered.
    void waitUntilIndexed() const;

private:
    struct Impl;
    std::shared_ptr<Impl> impl_;
};

}  // namespace kit::photos
