// Scanning a library as it grows and as it is watched: a big first scan is usable while it runs,
// a library whose folders cannot all be watched is read again on a timer, and "recently added"
// counts from each file's own time.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <fstream>
#include <future>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "LibraryFixture.h"
#include "kit/photos/PhotoLibrary.h"
#include "rx/VirtualTimeScheduler.h"

namespace kit::photos::testing {
namespace {

using Status = AuthorizationStatus;

// A plain LibraryTest, because each test builds its own library from the options it needs.
class ScanTest : public LibraryTest {};

// What the library said, in the order it said it.
class Journal {
public:
    // One record per callback. Change entries carry only how many assets were inserted, state
    // entries carry the whole LibraryState, and the unused field stays default.
    struct Entry {
        enum class Kind { change, state } kind;
        std::size_t inserted = 0;
        LibraryState state;
    };

    // Notifies under the lock, so any waitUntil re-checks its predicate after every new entry.
    void add(Entry entry) {
        std::lock_guard lock(mutex_);
        entries_.push_back(std::move(entry));
        changed_.notify_all();
    }

    // Waits up to 120 seconds for done to hold over all entries so far and returns false on
    // timeout. The predicate runs under the lock, so it must not call add.
    bool waitUntil(const std::function<bool(const std::vector<Entry>&)>& done) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, 120s, [&] { return done(entries_); });
    }

    // Returns a copy, so the caller can iterate it without holding the lock.
    std::vector<Entry> entries() {
        std::lock_guard lock(mutex_);
        return entries_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<Entry> entries_;
};

class JournalObserver final : public ChangeObserver {
public:
    explicit JournalObserver(Journal& journal) : journal_(journal) {}
    void photoLibraryDidChange(const Change& change) override {
        // Removals and edits are dropped; only the count of inserted identifiers is kept.
        journal_.add({Journal::Entry::Kind::change, change.insertedIdentifiers().size(), {}});
    }

private:
    Journal& journal_;
};

// State entries add 0. For example, change entries inserting 400 and 19,601 sum to 20,001, the
// total the big-scan test expects.
std::size_t insertedSoFar(const std::vector<Journal::Entry>& entries) {
    std::size_t total = 0;
    for (const auto& e : entries) total += e.inserted;
    return total;
}

TEST_F(ScanTest, AFirstScanOfTwentyThousandFilesIsUsableWhileItRuns) {
    constexpr std::size_t kFiles = 20'000;
    const fs::path big = folder("big");
    writeJpeg(big / "template.jpg", {"2020:01:01 10:00:00", "Z", std::nullopt});
    std::string bytes;
    {
        std::ifstream in(big / "template.jpg", std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    fs::remove(big / "template.jpg");
    // Files are spread 500 per folder, day0 to day39 for 20,000 files. A folder is created at i =
    // 0, 500, 1000 and so on, before its first file is written.
    for (std::size_t i = 0; i < kFiles; ++i) {
        const fs::path sub = big / ("day" + std::to_string(i / 500));
        if (i % 500 == 0) fs::create_directories(sub);
        // Every file is a byte copy of one template, so all share the same EXIF date and size.
        std::ofstream(sub / ("IMG_" + std::to_string(i) + ".jpg"), std::ios::binary) << bytes;
    }
    // The newest file is read in the first batch; it is the one edited during the scan.
    const fs::path newest = folder("today") / "edited.jpg";
    writeJpeg(newest, {"2024:06:01 10:00:00", "Z", std::nullopt});
    // The modification time is set an hour ahead of now, so no other file is newer than
    // edited.jpg.
    setMtime(newest, std::chrono::duration_cast<std::chrono::seconds>(
                         std::chrono::system_clock::now().time_since_epoch())
                             .count() +
                         3600);

    // The scan is held after its second batch until the edit below is done: were the answer to
    // access, or the edit, queued behind the scan, neither would ever come.
    std::promise<void> editDone;
    std::shared_future<void> edited = editDone.get_future().share();
    // Both the big folder and today's folder are granted whole, so found reaches 20,000 + 1.
    PhotoLibraryOptions o = options(whole({big, newest.parent_path()}));
    // Runs after each batch. When done is exactly 400, the scan blocks until the edit below
    // signals, or until 120 seconds pass. The match is exact, so the pause depends on a batch
    // ending at 400.
    o.afterScanBatch = [edited](const IndexingProgress& progress) {
        if (progress.done == 400) {
            EXPECT_EQ(edited.wait_for(120s), std::future_status::ready);
        }
    };
    auto library = openWith(o);
    Journal journal;
    auto observer = std::make_shared<JournalObserver>(journal);
    library->registerChangeObserver(observer);
    auto token = library->observeState([&journal](const LibraryState& state) {
        journal.add({Journal::Entry::Kind::state, 0, state});
    });

    std::promise<Status> answered;
    // Access is asked for while the scan is running, and the answer has to arrive without waiting
    // for the scan to end.
    library->requestAuthorization(AccessLevel::readWrite,
                                  [&](Status status) { answered.set_value(status); });
    auto answer = answered.get_future();
    ASSERT_EQ(answer.wait_for(120s), std::future_status::ready);
    EXPECT_EQ(answer.get(), Status::authorized);

    // After the first insertions arrive, edited.jpg is looked up through its folder's album.
    ASSERT_TRUE(journal.waitUntil([](const auto& entries) { return insertedSoFar(entries) > 0; }));
    const AssetCollection today = folderAlbum(*library, newest.parent_path());
    const auto photo = library->fetchAssets(today).firstObject();
    ASSERT_TRUE(photo);
    std::promise<std::optional<LibraryError>> done;
    library->performChanges(
        [&](ChangeRequests& requests) {
            // The edit is made while the scan may be held at 400 done, so it must not queue behind
            // the scan.
            requests.changeRequest(*photo).setLocation(GeoPoint{48.85, 2.35});
        },
        [&](std::optional<LibraryError> error) { done.set_value(std::move(error)); });
    auto edit = done.get_future();
    ASSERT_EQ(edit.wait_for(120s), std::future_status::ready);
    EXPECT_FALSE(edit.get());
    // Progress is read right after the edit: the scan is still running, with fewer files done than
    // found.
    const IndexingProgress whenEdited = library->state().indexing;
    EXPECT_TRUE(whenEdited.scanning);
    EXPECT_LT(whenEdited.done, whenEdited.found);
    // Releases afterScanBatch, so the scan can run to the end.
    editDone.set_value();

    // Waits until the last entry is a state whose scan has stopped.
    ASSERT_TRUE(journal.waitUntil([](const auto& entries) {
        return !entries.empty() && entries.back().kind == Journal::Entry::Kind::state &&
               !entries.back().state.indexing.scanning;
    }));
    const auto entries = journal.entries();
    // Every file, plus edited.jpg, was announced as inserted: 20,000 + 1.
    EXPECT_EQ(insertedSoFar(entries), kFiles + 1);
    // Assets arrive in batches, each announced before the scan ends, with progress rising to
    // every file found.
    std::size_t firstBatch = 0;
    std::size_t lastDone = 0;
    bool batchBeforeEnd = false;
    // firstBatch takes the size of the first change that inserted anything. Across state entries,
    // done must never fall.
    for (const auto& e : entries) {
        if (e.kind == Journal::Entry::Kind::change && e.inserted > 0 && firstBatch == 0) {
            firstBatch = e.inserted;
        }
        if (e.kind != Journal::Entry::Kind::state) continue;
        const IndexingProgress& p = e.state.indexing;
        EXPECT_GE(p.done, lastDone);
        lastDone = p.done;
        // A state that is still scanning, has found all 20,001 files but done fewer, and comes
        // after a batch was announced, shows that assets could be used before the scan ended.
        if (p.scanning && p.found == kFiles + 1 && p.done < p.found && firstBatch > 0) {
            batchBeforeEnd = true;
        }
    }
    EXPECT_GT(firstBatch, 0u);
    // The first batch is smaller than the whole, so insertions came in more than one announcement.
    EXPECT_LT(firstBatch, kFiles);
    EXPECT_TRUE(batchBeforeEnd);
    // Final progress: not scanning, with 20,001 found and 20,001 done.
    EXPECT_EQ(entries.back().state.indexing, (IndexingProgress{false, kFiles + 1, kFiles + 1}));
    EXPECT_EQ(library->fetchAssets(smartAlbum(*library, CollectionSubtype::smartAlbumUserLibrary))
                  .count(),
              kFiles + 1);
}

TEST_F(ScanTest, FoldersThatCannotBeWatchedAreReadAgainOnATimerLoggedOnce) {
    const fs::path lib = folder("lib");
    fs::create_directories(lib / "one");
    fs::create_directories(lib / "two");
    writeJpeg(lib / "first.jpg");
    auto timers = std::make_shared<rx::VirtualTimeScheduler>();
    std::mutex logMutex;
    std::vector<std::string> logged;
    PhotoLibraryOptions o = options(whole({lib}), true);
    o.timers = timers;
    // Time is driven by the virtual scheduler, so the 60-second rescan fires only when the test
    // advances it.
    o.rescanInterval = std::chrono::seconds(60);
    o.watchLimit = 2;  // the library folder and one of the two below it
    // Lines are gathered under logMutex, because the library may log from its own threads.
    o.log = [&](const std::string& line) {
        std::lock_guard lock(logMutex);
        logged.push_back(line);
    };
    auto library = openWith(o);
    ASSERT_EQ(request(*library), Status::authorized);
    auto observer = std::make_shared<RecordingObserver>();
    library->registerChangeObserver(observer);
    const AssetCollection all = smartAlbum(*library, CollectionSubtype::smartAlbumUserLibrary);
    const auto count = [&] { return library->fetchAssets(all).count(); };

    // The watched folder reports its photo at once; the other's is found by the next timed
    // read, and only then.
    writeJpeg(lib / "one" / "a.jpg");
    writeJpeg(lib / "two" / "a.jpg");
    // The first change comes from the watched folder. waitUntilIndexed then lets any indexing
    // still in flight settle.
    ASSERT_TRUE(observer->waitUntil([](const auto& seen) { return !seen.empty(); }));
    library->waitUntilIndexed();
    // first.jpg plus one/a.jpg make 2. two/a.jpg has not been seen yet.
    EXPECT_EQ(count(), 2u);
    // At 59 seconds no timed read has happened, so the count stays at 2.
    timers->advanceBy(std::chrono::seconds(59));
    library->waitUntilIndexed();
    EXPECT_EQ(count(), 2u);
    // The 60th second fires the timed read, which finds two/a.jpg: 3.
    timers->advanceBy(std::chrono::seconds(1));
    library->waitUntilIndexed();
    EXPECT_EQ(count(), 3u);

    // Every interval again; the fallback is logged once, however often watches run out.
    fs::create_directories(lib / "one" / "deeper");
    // The new deeper folders are not watched, so both b.jpg files are found only by the next timed
    // read: 3 + 2 = 5.
    fs::create_directories(lib / "two" / "deeper");
    writeJpeg(lib / "one" / "deeper" / "b.jpg");
    writeJpeg(lib / "two" / "deeper" / "b.jpg");
    timers->advanceBy(std::chrono::seconds(60));
    library->waitUntilIndexed();
    EXPECT_EQ(count(), 5u);
    std::lock_guard lock(logMutex);
    // The watch limit was short twice, yet exactly one line was logged, and it names the inotify
    // shortage.
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_NE(logged.front().find("out of inotify watches"), std::string::npos) << logged.front();
}

TEST_F(ScanTest, WatchedFoldersNeedNoTimer) {
    const fs::path lib = folder("lib");
    writeJpeg(lib / "a.jpg");
    auto timers = std::make_shared<rx::VirtualTimeScheduler>();
    PhotoLibraryOptions o = options(whole({lib}), true);
    o.timers = timers;
    auto library = openWith(o);
    ASSERT_EQ(request(*library), Status::authorized);
    // Every folder fits within the watch limit, so after authorization no timed rescan is
    // scheduled on the scheduler.
    EXPECT_FALSE(timers->hasPendingWork());
}

// A library made for a few named files reads those and leaves the rest of their folders alone,
// however many files those hold.
TEST_F(ScanTest, ALibraryForSomeFilesReadsOnlyThem) {
    const fs::path lib = folder("lib");
    // Five files on disk, of which onlyFiles lets two through.
    for (const char* name : {"a.jpg", "b.jpg", "c.jpg", "sub/d.jpg", "sub/e.jpg"}) {
        writeJpeg(lib / name);
    }
    PhotoLibraryOptions o = options(whole({lib}));
    // The predicate compares against fs::canonical(lib), the form of path the library passes it.
    o.onlyFiles = [&lib](const fs::path& file) {
        return file == fs::canonical(lib) / "b.jpg" || file == fs::canonical(lib) / "sub/e.jpg";
    };
    auto library = openWith(o);
    ASSERT_EQ(request(*library), Status::authorized);
    library->waitUntilIndexed();
    const AssetCollection all = smartAlbum(*library, CollectionSubtype::smartAlbumUserLibrary);
    EXPECT_EQ(filenames(library->fetchAssets(all)), (std::vector<std::string>{"b.jpg", "e.jpg"}));
    // The rescan reads nothing: the three excluded files are left alone and the two indexed ones
    // are unchanged.
    EXPECT_EQ(library->rescan().filesRead, 0u);
}

TEST_F(ScanTest, RecentlyAddedCountsFromEachFilesOwnTimeNotTheFirstScan) {
    const fs::path lib = folder("lib");
    writeJpeg(lib / "already-there.jpg");
    // The first scan runs ninety days after the file came: it was not added recently.
    std::atomic<std::int64_t> nowSeconds = std::chrono::duration_cast<std::chrono::seconds>(
                                               std::chrono::system_clock::now().time_since_epoch())
                                               .count() +
                                           90 * 24 * 3600;
    PhotoLibraryOptions o = options(whole({lib}), true);
    // Only the library's sense of now moves 90 days ahead; file times stay real, so
    // already-there.jpg is 90 days old to it.
    o.clock = [&nowSeconds] {
        return std::chrono::system_clock::time_point(std::chrono::seconds(nowSeconds.load()));
    };
    auto library = openWith(o);
    ASSERT_EQ(request(*library), Status::authorized);
    auto observer = std::make_shared<RecordingObserver>();
    library->registerChangeObserver(observer);
    const AssetCollection recent = smartAlbum(*library, CollectionSubtype::smartAlbumRecentlyAdded);
    // The first scan dates already-there.jpg by the file's own time, 90 days before the clock, so
    // the album is empty.
    EXPECT_EQ(filenames(library->fetchAssets(recent)), std::vector<std::string>{});

    // A file that arrives while the library watches was added now.
    writeJpeg(lib / "new.jpg");
    ASSERT_TRUE(observer->waitUntil([](const auto& seen) { return !seen.empty(); }));
    // new.jpg's disk time is just as far behind the clock, yet it counts as recent, because an
    // arrival seen while watching takes the clock's now.
    EXPECT_EQ(filenames(library->fetchAssets(recent)), std::vector<std::string>{"new.jpg"});
}

// A program that rewrites a photo in place empties it first; a scan that meets it empty keeps
// the photo as it was, and the rewritten file is the same photo.
TEST_F(ScanTest, APhotoMetWhileItIsRewrittenInPlaceKeepsItsIdentifier) {
    const fs::path lib = folder("lib");
    writeJpeg(lib / "a.jpg", {"2021:03:04 05:06:07", "Z", std::nullopt});
    std::string bytes;
    {
        std::ifstream in(lib / "a.jpg", std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    auto library = open(whole({lib}));
    ASSERT_EQ(request(*library), Status::authorized);
    const AssetCollection all = smartAlbum(*library, CollectionSubtype::smartAlbumUserLibrary);
    const auto before = library->fetchAssets(all).localIdentifiers();
    ASSERT_EQ(before.size(), 1u);

    // Truncated to zero bytes, as a rewriter does first. The rescan keeps the asset with the same
    // identifier.
    std::ofstream(lib / "a.jpg", std::ios::binary | std::ios::trunc).close();
    library->rescan();
    EXPECT_EQ(library->fetchAssets(all).localIdentifiers(), before);
    // The same bytes are written back, and the rescan still sees the same photo.
    std::ofstream(lib / "a.jpg", std::ios::binary | std::ios::trunc) << bytes;
    library->rescan();
    EXPECT_EQ(library->fetchAssets(all).localIdentifiers(), before);
}

TEST_F(ScanTest, ALibraryFolderMovedKeepsItsGrantAndItsPhotosTheirIdentifiers) {
    const fs::path before = folder("Holiday");
    const fs::path inside = folder("Holiday/Beach");
    writeJpeg(before / "a.jpg");
    writeJpeg(inside / "b.jpg");
    const fs::path moved = root() / "Archive" / "Holiday 2024";
    fs::create_directories(moved.parent_path());
    // Only the two folders are granted rather than a whole tree, so authorization comes back
    // limited.
    PhotoLibraryOptions o = options(only({before, inside}), true);
    std::mutex logMutex;
    std::vector<std::string> logged;
    o.log = [&](const std::string& line) {
        std::lock_guard lock(logMutex);
        logged.push_back(line);
    };
    auto library = openWith(o);
    ASSERT_EQ(request(*library), Status::limited);
    const AssetCollection all = smartAlbum(*library, CollectionSubtype::smartAlbumUserLibrary);
    const auto identifiers = library->fetchAssets(all).localIdentifiers();
    ASSERT_EQ(identifiers.size(), 2u);
    std::promise<std::vector<fs::path>> regranted;
    bool told = false;
    // The first time the grant list no longer starts with the old path, the new list is handed to
    // the promise. told limits set_value to one call, since a second call on the promise would
    // throw.
    auto token = library->observeState([&](const LibraryState&) {
        const auto folders = library->grantedFolders();
        if (!told && !folders.empty() && folders.front() != before) {
            told = true;
            regranted.set_value(folders);
        }
    });

    // Moving Holiday also moves Beach inside it, so both grants must follow the move.
    fs::rename(before, moved);

    auto folders = regranted.get_future();
    ASSERT_EQ(folders.wait_for(60s), std::future_status::ready);
    EXPECT_EQ(folders.get(), (std::vector<fs::path>{moved, moved / "Beach"}));
    library->waitUntilIndexed();
    const auto after = library->fetchAssets(all);
    // The identifiers are the same, and in the same order, after the move.
    EXPECT_EQ(after.localIdentifiers(), identifiers);
    std::vector<std::string> paths;
    after.enumerate([&](const Asset& asset, std::size_t) {
        // Paths are made relative to the new location and then sorted, so the comparison does not
        // depend on enumeration order.
        paths.push_back(asset.path.lexically_relative(moved).string());
        return true;
    });
    std::sort(paths.begin(), paths.end());
    EXPECT_EQ(paths, (std::vector<std::string>{"Beach/b.jpg", "a.jpg"}));
    std::lock_guard lock(logMutex);
    ASSERT_FALSE(logged.empty());
    // The first logged line reports the move.
    EXPECT_NE(logged.front().find("moved to"), std::string::npos) << logged.front();
}

TEST_F(ScanTest, ALibraryFolderPutInTheTrashTakesItsPhotosAlong) {
    const fs::path lib = folder("Holiday");
    writeJpeg(lib / "a.jpg");
    // A trash folder under the test root. Moving the library folder there counts as removal, not
    // as a move.
    const fs::path trash = root() / "home" / ".local" / "share" / "Trash" / "files";
    fs::create_directories(trash);
    auto library = open(whole({lib}), true);
    ASSERT_EQ(request(*library), Status::authorized);
    auto observer = std::make_shared<RecordingObserver>();
    library->registerChangeObserver(observer);

    fs::rename(lib, trash / "Holiday");

    ASSERT_TRUE(observer->waitUntil(
        [](const auto& seen) { return !seen.empty() && seen.back().removed.size() == 1; }));
    // The grant keeps the original path, unlike a moved folder, whose grants follow it.
    EXPECT_EQ(library->grantedFolders(), std::vector<fs::path>{lib});
    EXPECT_EQ(library->fetchAssets(smartAlbum(*library, CollectionSubtype::smartAlbumUserLibrary))
                  .count(),
              0u);
}

}  // namespace
}  // namespace kit::photos::testing
