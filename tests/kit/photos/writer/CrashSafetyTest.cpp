#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <future>
#include <map>
#include <optional>
#include <random>
#include <stdexcept>

#include "HeifFiles.h"
#include "Tools.h"
#include "kit/photos/PhotoLibrary.h"

namespace {

namespace fs = std::filesystem;
using writer_test::TempFolder;

constexpr int kPhotos = 200;
constexpr int kHeics = 40;

fs::path photoAt(const fs::path& folder, int i) {
    char name[32];
    std::snprintf(name, sizeof name, "photo_%03d.jpg", i);
    return folder / name;
}

// `jpegs` copies of a tagged JPEG, then `heics` HEIC files made from it, numbered after them.
std::vector<fs::path> makePhotos(const fs::path& folder, int jpegs, int heics) {
    const fs::path original = folder / ".original.jpg";
    writer_test::makeMedia(original);
    writer_test::tagLikeACamera(original);
    std::vector<fs::path> photos;
    for (int i = 0; i < jpegs; ++i) {
        photos.push_back(photoAt(folder, i));
        fs::copy_file(original, photos.back());
    }
    if (heics == 0) return photos;
    const fs::path heic = folder / ".original.heic";
    writer_test::makeHeif(original, heic, writer_test::HeifKind::heic);
    for (int i = jpegs; i < jpegs + heics; ++i) {
        photos.push_back(photoAt(folder, i).replace_extension(".heic"));
        fs::copy_file(heic, photos.back());
    }
    return photos;
}

// The decoded pixels of the HEIC photos, which ffmpeg does not read.
std::vector<std::string> heicPixels(const std::vector<fs::path>& photos) {
    std::vector<std::string> pixels;
    for (const auto& photo : photos) {
        if (photo.extension() == ".heic") pixels.push_back(writer_test::heifPixels(photo));
    }
    return pixels;
}

// Starts the writer child and reads its progress; kill() ends it wherever it is.
class WriterChild {
public:
    // `batch` files are made durable together; with `killAt`, the child kills itself before
    // that rename of its first batch.
    WriterChild(const fs::path& folder, double latitude, int photos = kPhotos, int batch = 1,
                std::optional<int> killAt = std::nullopt) {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
        const std::string count = std::to_string(photos);
        const std::string batchSize = std::to_string(batch);
        const std::string kill = killAt ? std::to_string(*killAt) : std::string();
        char lat[32];
        std::snprintf(lat, sizeof lat, "%.9f", latitude);
        pid_ = ::fork();
        if (pid_ == 0) {
            ::dup2(fds[1], STDOUT_FILENO);
            ::execl(LUMORA_WRITER_CRASH_CHILD, LUMORA_WRITER_CRASH_CHILD, folder.c_str(),
                    count.c_str(), lat, "7.25", batchSize.c_str(),
                    killAt ? kill.c_str() : static_cast<char*>(nullptr),
                    static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(fds[1]);
        out_ = ::fdopen(fds[0], "r");
    }
    ~WriterChild() {
        if (out_) std::fclose(out_);
    }

    // The number of photos the child reports done, once it has reported `lines` of them or
    // stopped.
    int readProgress(int lines) {
        char line[64];
        while (done_ < lines && std::fgets(line, sizeof line, out_)) ++done_;
        return done_;
    }

    int kill() {
        ::kill(pid_, SIGKILL);
        return wait();
    }

    int wait() {
        int status = 0;
        ::waitpid(pid_, &status, 0);
        return status;
    }

private:
    pid_t pid_ = -1;
    FILE* out_ = nullptr;
    int done_ = 0;
};

// Decodes every photo in one ffmpeg run and returns one checksum per frame, in file order.
std::vector<std::string> frameChecksums(const fs::path& folder) {
    const auto run =
        writer_test::run({"ffmpeg", "-v", "error", "-i", (folder / "photo_%03d.jpg").string(), "-f",
                          "framemd5", "-"});
    std::vector<std::string> sums;
    std::size_t start = 0;
    while (start < run.out.size()) {
        const std::size_t end = run.out.find('\n', start);
        const std::string line = run.out.substr(start, end - start);
        if (!line.empty() && line[0] != '#') sums.push_back(line.substr(line.rfind(',') + 1));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return sums;
}

// A library over the photos' folder, indexed before the writer ever runs, so that what it knows
// afterwards comes from its incremental re-scan (size and modification time) alone.
class FolderLibrary {
public:
    explicit FolderLibrary(const fs::path& folder) {
        kit::photos::PhotoLibraryOptions options;
        options.databaseFile = index_.path() / "library.sqlite";
        options.picturesFolder = folder;
        options.watchFolders = false;
        const kit::photos::FolderGrant grant{kit::photos::FolderGrant::Scope::wholeLibrary,
                                             {folder}};
        options.prompt = [grant](std::function<void(kit::photos::FolderGrant)> reply) {
            reply(grant);
        };
        library_ = std::make_unique<kit::photos::PhotoLibrary>(std::move(options));
        std::promise<kit::photos::AuthorizationStatus> answered;
        library_->requestAuthorization(
            [&](kit::photos::AuthorizationStatus status) { answered.set_value(status); });
        EXPECT_EQ(answered.get_future().get(), kit::photos::AuthorizationStatus::authorized);
        library_->waitUntilIndexed();
    }

    kit::photos::PhotoLibrary& operator*() { return *library_; }
    kit::photos::PhotoLibrary* operator->() { return library_.get(); }

    // Every asset by file name.
    std::map<std::string, kit::photos::Asset> assets() const {
        std::map<std::string, kit::photos::Asset> byName;
        const kit::photos::CreationDateRange everything{
            std::chrono::system_clock::from_time_t(0),
            std::chrono::system_clock::from_time_t(std::time_t{4'000'000'000})};
        library_->fetchAssets(everything)
            .enumerate([&](const kit::photos::Asset& asset, std::size_t) {
                byName[asset.originalFilename] = asset;
                return true;
            });
        return byName;
    }

private:
    TempFolder index_;
    std::unique_ptr<kit::photos::PhotoLibrary> library_;
};

// The instant of an EXIF wall time "YYYY:MM:DD hh:mm:ss" at an offset "+hh:mm".
std::chrono::sys_seconds exifInstant(const std::string& wallTime, const std::string& offset) {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, offsetHours = 0,
        offsetMinutes = 0;
    char sign = '+';
    if (std::sscanf(wallTime.c_str(), "%d:%d:%d %d:%d:%d", &year, &month, &day, &hour, &minute,
                    &second) != 6 ||
        std::sscanf(offset.c_str(), "%c%d:%d", &sign, &offsetHours, &offsetMinutes) != 3) {
        throw std::runtime_error("not an EXIF date: " + wallTime + " " + offset);
    }
    using namespace std::chrono;
    const auto wall = sys_days{std::chrono::year{year} / month / day} + hours{hour} +
                      minutes{minute} + seconds{second};
    const minutes shift = hours{offsetHours} + minutes{offsetMinutes};
    return wall - (sign == '-' ? -shift : shift);
}

// The child is killed at a point its own progress picks, several times over the same photos,
// writing one photo at a time or batches made durable together; each photo must then be its
// previous version or the new one, whole, no half-written file may be visible under a photo's
// name, and the library's re-scan must see what the files hold.
TEST(CrashSafetyTest, KilledWriterLeavesEveryPhotoOldOrNew) {
    TempFolder folder;
    const int heics = writer_test::canMakeHeif(writer_test::HeifKind::heic) ? kHeics : 0;
    const int total = kPhotos + heics;
    const std::vector<fs::path> photos = makePhotos(folder.path(), kPhotos, heics);
    const std::string pixels = frameChecksums(folder.path()).at(0);
    const std::vector<std::string> heicsDecoded = heicPixels(photos);
    std::vector<double> latitudeOf(total, 10.5);
    FolderLibrary library(folder.path());
    ASSERT_EQ(library.assets().size(), std::size_t(total));

    const unsigned seed = std::random_device{}();
    std::mt19937 random(seed);
    SCOPED_TRACE("seed " + std::to_string(seed));
    const std::vector<int> batchOfRound = {1, 40, 1, 40, 40};
    const int rounds = static_cast<int>(batchOfRound.size());
    for (int round = 1; round <= rounds; ++round) {
        const int batch = batchOfRound[round - 1];
        SCOPED_TRACE("round " + std::to_string(round) + ", batches of " + std::to_string(batch));
        const double latitude = 40.0 + round + 0.1234567;
        WriterChild child(folder.path(), latitude, total, batch);
        const bool last = round == rounds;
        if (last) {
            EXPECT_EQ(child.readProgress(total), total);
            const int status = child.wait();
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        } else {
            child.readProgress(std::uniform_int_distribution<int>(0, total - 1)(random));
            child.kill();
        }

        const auto tags = writer_test::tagsOfAll(photos);
        ASSERT_EQ(tags.size(), photos.size());
        for (int i = 0; i < total; ++i) {
            SCOPED_TRACE(photos[i].filename().string());
            EXPECT_FALSE(tags[i].contains("ExifTool:Error"));
            EXPECT_FALSE(tags[i].contains("ExifTool:Warning"));
            EXPECT_EQ(tags[i].value("EXIF:Make", ""), "LumoraCam");
            const double found = tags[i].value("Composite:GPSLatitude", -1.0);
            const bool old = std::fabs(found - latitudeOf[i]) < 1e-7;
            const bool updated = std::fabs(found - latitude) < 1e-7;
            EXPECT_TRUE(old || updated) << found;
            if (last) {
                EXPECT_TRUE(updated) << found;
            }
            latitudeOf[i] = found;
        }
        EXPECT_EQ(frameChecksums(folder.path()), std::vector<std::string>(kPhotos, pixels));
        EXPECT_EQ(heicPixels(photos), heicsDecoded);
        int visible = 0;
        for (const auto& name : writer_test::namesIn(folder.path())) {
            if (name[0] == '.') continue;
            ++visible;
            EXPECT_EQ(name.rfind("photo_", 0), 0u) << name;
            EXPECT_FALSE(name.ends_with(".xmp")) << name;
        }
        EXPECT_EQ(visible, total);

        // The index agrees with the files once it has looked again.
        library->rescan();
        const auto indexed = library.assets();
        EXPECT_EQ(indexed.size(), std::size_t(total));
        for (int i = 0; i < total; ++i) {
            const std::string name = photos[i].filename().string();
            SCOPED_TRACE(name);
            const auto found = indexed.find(name);
            ASSERT_NE(found, indexed.end());
            const kit::photos::Asset& asset = found->second;
            EXPECT_EQ(asset.mediaType, kit::photos::MediaType::image);
            ASSERT_TRUE(asset.location);
            EXPECT_NEAR(asset.location->latitude, tags[i].at("Composite:GPSLatitude").get<double>(),
                        1e-7);
            EXPECT_NEAR(asset.location->longitude,
                        tags[i].at("Composite:GPSLongitude").get<double>(), 1e-7);
            EXPECT_EQ(std::chrono::floor<std::chrono::seconds>(asset.creationDate),
                      exifInstant(tags[i].at("EXIF:DateTimeOriginal").get<std::string>(),
                                  tags[i].at("EXIF:OffsetTimeOriginal").get<std::string>()));
        }
    }
}

// A batch flushes every new version before it renames the first one into place: killed
// between the two, or halfway through the renames, each photo is its old version or the new
// one, whole, and the photos renamed so far are exactly the new ones.
TEST(CrashSafetyTest, ABatchKilledBetweenItsFlushAndItsRenamesLeavesEveryPhotoOldOrNew) {
    constexpr int kJpegs = 12;
    const int heics = writer_test::canMakeHeif(writer_test::HeifKind::heic) ? 4 : 0;
    const int kBatch = kJpegs + heics;
    // The last kill falls among the HEIC files, the first two among the JPEGs.
    for (const int killAt : {0, 5, kBatch - 2}) {
        SCOPED_TRACE("killed before rename " + std::to_string(killAt));
        TempFolder folder;
        const std::vector<fs::path> photos = makePhotos(folder.path(), kJpegs, heics);
        const double before = writer_test::tagsOf(photos[0]).value("Composite:GPSLatitude", -1.0);
        const std::string pixels = frameChecksums(folder.path()).at(0);
        const std::vector<std::string> heicsDecoded = heicPixels(photos);

        const double latitude = 12.3456789;
        WriterChild child(folder.path(), latitude, kBatch, kBatch, killAt);
        EXPECT_EQ(child.readProgress(kBatch), 0);
        const int status = child.wait();
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);

        const auto tags = writer_test::tagsOfAll(photos);
        ASSERT_EQ(tags.size(), photos.size());
        for (int i = 0; i < kBatch; ++i) {
            SCOPED_TRACE(photos[i].filename().string());
            EXPECT_FALSE(tags[i].contains("ExifTool:Error"));
            EXPECT_EQ(tags[i].value("EXIF:Make", ""), "LumoraCam");
            EXPECT_NEAR(tags[i].value("Composite:GPSLatitude", -1.0),
                        i < killAt ? latitude : before, 1e-7);
        }
        EXPECT_EQ(frameChecksums(folder.path()), std::vector<std::string>(kJpegs, pixels));
        EXPECT_EQ(heicPixels(photos), heicsDecoded);
        int visible = 0;
        for (const auto& name : writer_test::namesIn(folder.path())) {
            if (name[0] != '.') ++visible;
        }
        EXPECT_EQ(visible, kBatch);
    }
}

}  // namespace
