// Real files for photo library tests: temporary folders, JPEGs with EXIF written by Exiv2, PNGs,
// XMP sidecars, videos made by ffmpeg, and an observer that tests can wait on.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "kit/photos/PhotoLibrary.h"

namespace kit::photos::testing {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class TempDir {
public:
    TempDir();
    ~TempDir();
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

struct JpegMeta {
    std::optional<std::string> dateTimeOriginal;  // "YYYY:MM:DD HH:MM:SS"
    std::optional<std::string> offsetTimeOriginal;
    std::optional<GeoPoint> gps;
};

void writeJpeg(const fs::path& file, const JpegMeta& meta = {});
void writePng(const fs::path& file);
void writeBytes(const fs::path& file, const std::string& bytes);
void writeSidecar(const fs::path& file, const std::string& latitude, const std::string& longitude);
// False when ffmpeg is missing.
bool makeVideo(const fs::path& file, const std::string& creationTime, const std::string& iso6709);
void setMtime(const fs::path& file, std::int64_t secondsSinceEpoch);

std::chrono::system_clock::time_point utc(int year, int month, int day, int hour = 0,
                                          int minute = 0, int second = 0);

// Records, for each change, the details it has for the watched fetch results.
class RecordingObserver final : public ChangeObserver {
public:
    struct Seen {
        std::vector<std::optional<FetchResultChangeDetails>> details;  // one per watched result
        std::vector<std::string> inserted, removed, changed;
    };

    explicit RecordingObserver(std::vector<AssetFetchResult> watched = {});
    void photoLibraryDidChange(const Change& change) override;

    // Waits (for the library's thread, not a clock) until `done` holds for what has been seen.
    bool waitUntil(const std::function<bool(const std::vector<Seen>&)>& done,
                   std::chrono::milliseconds timeout = 10s);
    std::vector<Seen> seen();

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<AssetFetchResult> watched_;
    std::vector<Seen> seen_;
};

// A library over folders of a temporary directory, with its own index file.
class LibraryTest : public ::testing::Test {
protected:
    fs::path root() const { return temp_.path(); }
    fs::path folder(const std::string& name);

    PhotoLibraryOptions options(FolderGrant grant, bool watch = false);
    std::unique_ptr<PhotoLibrary> open(FolderGrant grant, bool watch = false);
    std::unique_ptr<PhotoLibrary> openWith(PhotoLibraryOptions options);
    // A library whose clock (for "recently added") reads `nowSeconds` since the epoch.
    std::unique_ptr<PhotoLibrary> openAt(FolderGrant grant,
                                         const std::atomic<std::int64_t>& nowSeconds);
    // Asks for access and waits for the handler.
    static AuthorizationStatus request(PhotoLibrary& library,
                                       std::optional<AccessLevel> level = AccessLevel::readWrite);

    static FolderGrant whole(std::vector<fs::path> folders) {
        return {FolderGrant::Scope::wholeLibrary, std::move(folders)};
    }
    static FolderGrant only(std::vector<fs::path> folders) {
        return {FolderGrant::Scope::selectedFolders, std::move(folders)};
    }

    AssetCollection smartAlbum(PhotoLibrary& library, CollectionSubtype subtype);
    AssetCollection folderAlbum(PhotoLibrary& library, const fs::path& folder);
    std::vector<std::string> filenames(const AssetFetchResult& result);

private:
    TempDir temp_;
};

}  // namespace kit::photos::testing
