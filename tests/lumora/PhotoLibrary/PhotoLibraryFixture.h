// A real photo library over temporary folders of small JPEGs, and helpers that wait for results
// delivered on other threads (waiting on those threads, never on a clock).
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "kit/photos/PhotoLibrary.h"
#include "lumora/Platform/PhotoLibrary/PhotoLibraryRepository.h"
#include "rx/Observable.h"
#include "rx/Single.h"
#include "support/PhotoFiles.h"

namespace photo_library_test {

namespace fs = std::filesystem;

// A JPEG of `width` x `height` whose creation date comes from its modification time.
void writeJpeg(const fs::path& file, std::chrono::system_clock::time_point date, int width = 8,
               int height = 6);

// A local wall time, as the library reads file times.
using photo_files::localTime;

// Collects what a stream delivers, from any thread.
template <class T>
class Recorder {
public:
    rx::Observer<T> observer() {
        return {[this](const T& value) {
                    std::lock_guard lock(mutex_);
                    values_.push_back(value);
                    changed_.notify_all();
                },
                [this](rx::Error error) {
                    std::lock_guard lock(mutex_);
                    error_ = error;
                    changed_.notify_all();
                },
                [this] {
                    std::lock_guard lock(mutex_);
                    completed_ = true;
                    changed_.notify_all();
                }};
    }

    // Waits for the delivering thread (I/O, the library's queue), not for a timing rule.
    bool waitForValues(std::size_t count) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(10),
                                 [&] { return values_.size() >= count || error_; });
    }
    // Waits until the values so far satisfy `done`.
    bool waitUntil(const std::function<bool(const std::vector<T>&)>& done) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(10), [&] {
            return done(values_) || error_;
        }) && !error_;
    }
    bool waitForEnd() {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(10),
                                 [&] { return completed_ || error_; });
    }

    std::vector<T> values() {
        std::lock_guard lock(mutex_);
        return values_;
    }
    rx::Error error() {
        std::lock_guard lock(mutex_);
        return error_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<T> values_;
    rx::Error error_;
    bool completed_ = false;
};

// Holds a library's scan after the walk, once it knows how many files it must read, until the
// test opens it. It opens by itself when it goes, so a library never waits on a finished test:
// declare it after the library, whose end waits for its scan.
class HeldScan {
public:
    HeldScan() : opened_(gate_.get_future().share()) {}
    ~HeldScan() { open(); }
    // For PhotoLibraryOptions::afterScanBatch.
    std::function<void(const kit::photos::IndexingProgress&)> hook() const {
        return [opened = opened_](const kit::photos::IndexingProgress& progress) {
            if (progress.done == 0 && progress.found > 0) opened.wait();
        };
    }
    void open() {
        std::lock_guard lock(mutex_);
        if (open_) return;
        open_ = true;
        gate_.set_value();
    }

private:
    std::mutex mutex_;
    bool open_ = false;
    std::promise<void> gate_;
    std::shared_future<void> opened_;
};

// Subscribes and waits for the answer; the error is rethrown.
template <class T>
T await(const rx::Single<T>& single) {
    Recorder<T> recorder;
    auto subscription = single.asObservable().subscribe(recorder.observer());
    if (!recorder.waitForEnd()) throw std::runtime_error("no answer");
    if (recorder.error()) std::rethrow_exception(recorder.error());
    return recorder.values().at(0);
}

class PhotoLibraryTest : public ::testing::Test {
protected:
    PhotoLibraryTest();
    ~PhotoLibraryTest() override;

    fs::path root() const { return root_; }
    fs::path folder(const std::string& name);

    // A library whose prompt answers `grant`, with its own index file and no folder watching;
    // `adjust` may change its options further.
    std::shared_ptr<kit::photos::PhotoLibrary> openLibrary(
        kit::photos::FolderGrant grant, const std::string& database = "library.sqlite",
        const std::function<void(kit::photos::PhotoLibraryOptions&)>& adjust = {});
    kit::photos::FolderGrant whole() const;
    kit::photos::FolderGrant only(const std::vector<fs::path>& folders) const;
    static kit::photos::FolderGrant declined();

    // Returns once everything queued on the library before it, change deliveries included, ran.
    static void drain(kit::photos::PhotoLibrary& library);

    kit::photos::AssetCollection folderAlbum(kit::photos::PhotoLibrary& library,
                                             const fs::path& folder);

    int prompts() const { return *prompts_; }

private:
    fs::path root_;
    std::shared_ptr<int> prompts_ = std::make_shared<int>(0);
};

// Trip holds two photos, Home one; the whole library is granted and indexed.
class TwoAlbumsTest : public PhotoLibraryTest {
protected:
    void SetUp() override;

    fs::path trip, home;
    std::shared_ptr<kit::photos::PhotoLibrary> library;
};

// The assets' file names, in the collection's order.
std::vector<std::string> names(const FetchResultCollection& collection);

// A scene context offering `UseCases` over one photo library repository, as the app's contexts do.
template <class... UseCases>
class RepositoryContext : public UseCases... {
public:
    explicit RepositoryContext(std::shared_ptr<PhotoLibraryRepositoryType> repository)
        : repository_(std::move(repository)) {}
    std::shared_ptr<PhotoLibraryRepositoryType> photoLibraryRepository() const override {
        return repository_;
    }

private:
    std::shared_ptr<PhotoLibraryRepositoryType> repository_;
};

}  // namespace photo_library_test
