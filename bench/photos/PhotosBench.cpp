// The Lumora side of scripts/bench-photos: one timed run of the library's real paths over a
// folder of files, printed as "key=value" words on one line.
//   photos_bench index DIR DBDIR             index DIR as a granted library into a fresh index
//   photos_bench write DIR THREADS           write a location into every file of DIR, one batch
//                                            per thread
//   photos_bench write-library DIR DBDIR     the same through the photo library: every file an
//                                            edit of its own, asked for at once (not timed:
//                                            indexing DIR first)
//   photos_bench thumbs DIR THREADS SIZE CACHEDIR   SIZE px thumbnails, cold disk cache
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "BenchClock.h"
#include "ThumbnailPass.h"
#include "kit/photos/PhotoLibrary.h"
#include "kit/photos/writer/MetadataWriter.h"
#include "kit/photos/writer/WriteBatch.h"

namespace {

namespace fs = std::filesystem;
namespace photos = kit::photos;
using bench::Clock;
using bench::cpuSeconds;
using bench::secondsSince;

// Wall and CPU time since construction, as the words the script reads.
struct Stopwatch {
    // Captured when the Stopwatch is constructed, so declaring one just before the work times
    // exactly what follows it.
    Clock::time_point start = Clock::now();
    double cpuStart = cpuSeconds();

    // Reads both clocks when called, not at destruction, so a caller that calls words() before
    // doing more work leaves that work out of the timing; both figures print with four decimals.
    std::string words() const {
        char text[96];
        std::snprintf(text, sizeof text, "seconds=%.4f cpu=%.4f", secondsSince(start),
                      cpuSeconds() - cpuStart);
        return text;
    }
};

// Recursive, so subfolders such as album folders are included, and sorted, so the write
// benchmark's stride split gives each thread the same files on every run.
std::vector<fs::path> filesIn(const fs::path& dir) {
    std::vector<fs::path> files;
    for (const auto& entry : fs::recursive_directory_iterator(dir)) {
        if (entry.is_regular_file()) files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    return files;
}

// A library of DIR alone in a fresh index, granted; indexing goes on in the background.
std::unique_ptr<photos::PhotoLibrary> openGranted(const fs::path& dir, const fs::path& dbDir,
                                                  photos::AuthorizationStatus& status) {
    // The database lives inside dbDir, which callers delete first, so each call indexes from
    // scratch.
    photos::PhotoLibraryOptions options;
    options.databaseFile = dbDir / "library.sqlite";
    options.picturesFolder = dir;
    // Answers the permission prompt at once with whole-library scope for dir alone, so
    // authorization finishes without anyone being asked.
    options.prompt = [dir](std::function<void(photos::FolderGrant)> reply) {
        reply({photos::FolderGrant::Scope::wholeLibrary, {dir}});
    };
    options.watchFolders = false;
    auto library = std::make_unique<photos::PhotoLibrary>(options);
    // The promise turns the authorization callback into a blocking wait, so status is filled in
    // before the library is returned.
    std::promise<photos::AuthorizationStatus> granted;
    library->requestAuthorization(
        [&granted](photos::AuthorizationStatus status) { granted.set_value(status); });
    status = granted.get_future().get();
    return library;
}

int index(const fs::path& dir, const fs::path& dbDir) {
    // Deleting dbDir gives a fresh index, so the timing covers a full first index rather than an
    // update.
    fs::remove_all(dbDir);
    // Started before opening, so the time covers authorization, opening and the background
    // indexing up to waitUntilIndexed.
    const Stopwatch watch;
    auto status = photos::AuthorizationStatus::notDetermined;
    const auto opened = openGranted(dir, dbDir, status);
    photos::PhotoLibrary& library = *opened;
    library.waitUntilIndexed();
    // Taken before the fetches, so counting the indexed assets is not part of the time.
    const std::string timing = watch.words();

    const auto all = library.fetchAssetCollections(
        photos::CollectionType::smartAlbum, photos::CollectionSubtype::smartAlbumUserLibrary);
    // With no user-library smart album, nothing is printed and the run fails.
    if (all.count() == 0) return 1;
    const auto assets = library.fetchAssets(all.object(0));
    const std::size_t indexed = assets.count();
    // authorized is 1 only for the authorized status; the exit code depends on the asset count
    // alone.
    std::printf("files=%zu %s authorized=%d\n", indexed, timing.c_str(),
                status == photos::AuthorizationStatus::authorized ? 1 : 0);
    return indexed > 0 ? 0 : 1;
}

int write(const fs::path& dir, int threads) {
    const auto files = filesIn(dir);
    // Atomic because every worker thread increments it concurrently.
    std::atomic<std::size_t> failures{0};
    // Started after the directory walk, so listing files is not timed.
    const Stopwatch watch;
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([&, t] {
            photos::WriteBatch batch;
            // Holds the files in the order they were queued, so results[i] is reported against the
            // file queued at position i.
            std::vector<fs::path> batched;
            // Thread t takes files t, t+threads, t+2*threads and so on; with 10 files and 3
            // threads, thread 0 gets 0,3,6,9, thread 1 gets 1,4,7 and thread 2 gets 2,5,8.
            for (std::size_t i = t; i < files.size(); i += threads) {
                batch.setLocation(files[i], photos::GeoPoint{48.858222, 2.2945});
                batched.push_back(files[i]);
            }
            const auto results = batch.commit();
            for (std::size_t i = 0; i < results.size(); ++i) {
                if (const auto* error = std::get_if<photos::WriteError>(&results[i])) {
                    std::fprintf(stderr, "%s: %s\n", batched[i].c_str(),
                                 error->localizedDescription.c_str());
                    ++failures;
                }
            }
        });
    }
    // All workers must finish before failures is read and the stopwatch stops.
    for (auto& w : workers) w.join();
    std::printf("files=%zu %s failures=%zu\n", files.size(), watch.words().c_str(),
                failures.load());
    return failures == 0 ? 0 : 1;
}

int writeThroughLibrary(const fs::path& dir, const fs::path& dbDir) {
    fs::remove_all(dbDir);
    // Same fresh, granted index as the index benchmark, but none of this setup is timed; the
    // stopwatch starts only after assets are collected.
    auto status = photos::AuthorizationStatus::notDetermined;
    const auto opened = openGranted(dir, dbDir, status);
    photos::PhotoLibrary& library = *opened;
    library.waitUntilIndexed();
    const auto all = library.fetchAssetCollections(
        photos::CollectionType::smartAlbum, photos::CollectionSubtype::smartAlbumUserLibrary);
    if (all.count() == 0) return 1;
    std::vector<photos::Asset> assets;
    // Copies every asset out of the fetch result before any change is requested.
    library.fetchAssets(all.object(0)).enumerate([&](const photos::Asset& asset, std::size_t) {
        assets.push_back(asset);
        return true;
    });

    std::mutex mutex;
    std::condition_variable done;
    std::size_t finished = 0;
    std::size_t failures = 0;
    const Stopwatch watch;
    // One performChanges call per asset, all issued before waiting, so the library receives every
    // edit at once; the change block captures its asset by value.
    for (const photos::Asset& asset : assets) {
        library.performChanges(
            [asset](photos::ChangeRequests& requests) {
                requests.changeRequest(asset).setLocation(photos::GeoPoint{48.858222, 2.2945});
            },
            [&](std::optional<photos::LibraryError> error) {
                // Completion handlers may run on other threads, so the mutex guards finished and
                // failures, which the waiting thread reads.
                std::lock_guard lock(mutex);
                if (error) {
                    std::fprintf(stderr, "%s\n", error->localizedDescription.c_str());
                    ++failures;
                }
                ++finished;
                done.notify_one();
            });
    }
    {
        std::unique_lock lock(mutex);
        // Waits for one completion per asset; with no assets the predicate already holds, and the
        // return below then reports failure.
        done.wait(lock, [&] { return finished == assets.size(); });
    }
    std::printf("files=%zu %s failures=%zu\n", assets.size(), watch.words().c_str(), failures);
    return failures == 0 && !assets.empty() ? 0 : 1;
}

int thumbs(const fs::path& dir, int threads, int size, const fs::path& cacheDir) {
    const auto files = filesIn(dir);
    // Clearing the cache makes this a cold pass; the printed seconds include waiting for cache
    // writes, not just delivery.
    fs::remove_all(cacheDir);
    const auto pass = bench::runThumbnailPass(files, size, cacheDir, threads);
    std::printf("files=%zu seconds=%.4f cpu=%.4f failures=%zu cache_writes=%zu dct_scale=%d/%d\n",
                files.size(), pass.seconds, pass.cpu, pass.failures, pass.stats.cacheWrites,
                pass.stats.lastJpegScaleNum, pass.stats.lastJpegScaleDenom);
    return pass.failures == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    // Drops the program name, so args[0] is the subcommand; each subcommand is matched on its
    // exact argument count.
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 3 && args[0] == "index") return index(args[1], args[2]);
    if (args.size() == 3 && args[0] == "write") return write(args[1], std::stoi(args[2]));
    if (args.size() == 3 && args[0] == "write-library") {
        return writeThroughLibrary(args[1], args[2]);
    }
    if (args.size() == 5 && args[0] == "thumbs") {
        return thumbs(args[1], std::stoi(args[2]), std::stoi(args[3]), args[4]);
    }
    std::fprintf(stderr,
                 "usage: photos_bench index DIR DBDIR | write DIR THREADS |"
                 " write-library DIR DBDIR | thumbs DIR THREADS SIZE CACHEDIR\n");
    return 2;
}
