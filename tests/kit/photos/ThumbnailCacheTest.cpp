/*
 * Tests the on-disk thumbnail cache of ImageManager. A file changed in size, in modification time
 * to the nanosecond, or in inode gets a fresh thumbnail, while an unchanged one is a hit. A size
 * bound drops the least recently used entries, with use read from entry file times, including in a
 * later run. Cache writes run on the cache scheduler after the image is delivered, and a manager
 * being destroyed finishes them. The fixture places files in a per-test temporary folder, builds
 * options with a cache folder, byte limit and optional writer scheduler, and lists cache entries
 * by name, so written() can return the single new entry, or an empty name on a hit.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QBuffer>
#include <QColor>
#include <QImage>
#include <fstream>
#include <set>

#include "ImageRequests.h"
#include "LibraryFixture.h"
#include "kit/photos/ImageManager.h"
#include "kit/photos/ImageQt.h"
#include "rx/VirtualTimeScheduler.h"

namespace kit::photos::testing {
namespace {

// 2^30 bytes (1 GiB), a limit no test that uses it comes near, so nothing is evicted.
constexpr std::uintmax_t kRoomy = std::uintmax_t{1} << 30;

// Records a test failure instead of aborting. On failure the returned struct stays zeroed.
struct stat statOf(const fs::path& file) {
    struct stat st {};
    EXPECT_EQ(::stat(file.c_str(), &st), 0) << file;
    return st;
}

// Sets access and modification time to the same second and nanosecond. Flag 0 follows symlinks.
void setTimeNs(const fs::path& file, std::int64_t seconds, long nanoseconds) {
    const struct timespec times[2] = {{seconds, nanoseconds}, {seconds, nanoseconds}};
    ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
}

// BMP, so pictures of one size make files of one size whatever their colours.
std::string bmp(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(image.save(&buffer, "BMP"));
    return bytes.toStdString();
}

class ThumbnailCacheTest : public ::testing::Test {
protected:
    fs::path path(const std::string& name) const { return temp.path() / name; }

    ImageManagerOptions options(const fs::path& folder, std::uintmax_t limit = kRoomy,
                                rx::SchedulerPtr writer = nullptr) const {
        ImageManagerOptions o;
        o.cacheFolder = folder;
        o.cacheLimitBytes = limit;
        o.cacheScheduler = std::move(writer);
        return o;
    }

    // Dot-prefixed names are skipped, so hidden files in the cache folder are not counted as
    // entries. A missing folder sets ec and yields an empty set instead of throwing.
    static std::set<std::string> entries(const fs::path& folder) {
        std::set<std::string> names;
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator(folder, ec)) {
            const std::string name = entry.path().filename().string();
            if (!name.starts_with(".")) names.insert(name);
        }
        return names;
    }

    // Requests `asset` and waits for its entry; the entry's name, empty on a hit.
    static std::string written(ImageManager& manager, const Asset& asset, const fs::path& folder) {
        // The folder is listed before the request, so the new entry is found by difference from
        // this snapshot.
        const auto before = entries(folder);
        EXPECT_TRUE(request(manager, asset, {32, 32}).image);
        // Without this wait the entry might not be on disk yet when the folder is listed again.
        manager.waitForCacheWrites();
        for (const std::string& name : entries(folder)) {
            if (!before.contains(name)) return name;
        }
        return {};
    }

    // Copies of one picture: their thumbnails are the same bytes under different keys.
    std::vector<Asset> copies(int count) {
        const fs::path first = path("copy-0.jpg");
        // Red on the left and blue on the right. The last test samples near both edges to check
        // the cached thumbnail.
        EXPECT_TRUE(halves(200, 150, Qt::red, Qt::blue).save(QString::fromStdString(first), "JPG"));
        std::vector<Asset> assets{assetAt(first)};
        for (int i = 1; i < count; ++i) {
            const fs::path copy = path("copy-" + std::to_string(i) + ".jpg");
            // Byte copies at different paths: the same thumbnail bytes, but a separate cache entry
            // for each.
            fs::copy_file(first, copy);
            assets.push_back(assetAt(copy));
        }
        return assets;
    }

    TempDir temp;
};

TEST_F(ThumbnailCacheTest, EditedOrReplacedFilesGetAFreshThumbnailAndUnchangedOnesHit) {
    const fs::path file = path("photo.bmp");
    writeBytes(file, bmp(halves(64, 48, Qt::red, Qt::red)));
    // A fixed time with 100 ns, so the first edit can differ in nanoseconds alone.
    const std::int64_t seconds = 1'700'000'000;
    setTimeNs(file, seconds, 100);
    const Asset asset = assetAt(file);
    ImageManager manager(options(path("cache")));
    // Samples pixel (16, 12) and checks whether the image came from the cache.
    const auto colourNow = [&](QColor expected, bool fromCache) {
        const Result r = request(manager, asset, {32, 32});
        ASSERT_TRUE(r.image);
        EXPECT_EQ(r.info.fromCache, fromCache);
        EXPECT_TRUE(near(toQImage(*r.image).pixelColor(16, 12), expected));
    };
    // The first request decodes the file, and the second is a hit.
    colourNow(Qt::red, false);
    colourNow(Qt::red, true);

    struct Edit {
        const char* name;
        QColor colour;
        std::function<void()> apply;
        // What each edit keeps the same. It is checked with stat before the cache outcome is
        // trusted.
        bool sameSize, sameTime, sameInode;
    };
    // Each edit changes exactly one of size, nanosecond time or inode, and each change alone must
    // cause a fresh thumbnail.
    const Edit edits[] = {
        {"rewritten in place, only the nanoseconds differ", Qt::blue,
         [&] {
             std::ofstream(file, std::ios::binary | std::ios::trunc)
                 << bmp(halves(64, 48, Qt::blue, Qt::blue));
             setTimeNs(file, seconds, 200);
         },
         true, false, true},
        {"replaced by a rename, same size and time", Qt::green,
         [&] {
             const fs::path next = path("photo.bmp.new");
             writeBytes(next, bmp(halves(64, 48, Qt::green, Qt::green)));
             setTimeNs(next, seconds, 200);
             // The rename puts a different inode at the same path, with size and time unchanged.
             fs::rename(next, file);
         },
         true, true, false},
        {"grown, same time", Qt::yellow,
         [&] {
             std::ofstream(file, std::ios::binary | std::ios::trunc)
                 << bmp(halves(64, 50, Qt::yellow, Qt::yellow));
             setTimeNs(file, seconds, 200);
         },
         false, true, true},
    };
    for (const Edit& edit : edits) {
        SCOPED_TRACE(edit.name);
        const struct stat before = statOf(file);
        edit.apply();
        const struct stat after = statOf(file);
        // Asserted first, so a cache failure cannot come from an edit that changed more than it
        // meant to.
        ASSERT_EQ(before.st_size == after.st_size, edit.sameSize);
        ASSERT_EQ(before.st_mtim.tv_nsec == after.st_mtim.tv_nsec, edit.sameTime);
        ASSERT_EQ(before.st_ino == after.st_ino, edit.sameInode);
        colourNow(edit.colour, false);
        colourNow(edit.colour, true);
    }
}

TEST_F(ThumbnailCacheTest, TheBoundDropsTheLeastRecentlyUsedEntries) {
    const auto assets = copies(4);
    std::uintmax_t entrySize = 0;
    {
        ImageManager measure(options(path("measure")));
        // A separate manager measures one entry. Every copy's thumbnail has the same bytes, so
        // this is every entry's size.
        const std::string name = written(measure, assets[0], path("measure"));
        ASSERT_FALSE(name.empty());
        entrySize = fs::file_size(path("measure") / name);
    }

    const fs::path folder = path("cache");
    // Room for three and a half entries: a fourth trims one.
    ImageManager manager(options(folder, 3 * entrySize + entrySize / 2));
    const std::string a = written(manager, assets[0], folder);
    const std::string b = written(manager, assets[1], folder);
    const std::string c = written(manager, assets[2], folder);
    // Using assets[0] again leaves b as the least recently used entry.
    EXPECT_TRUE(written(manager, assets[0], folder).empty()) << "a hit, and now the newest use";
    const std::string d = written(manager, assets[3], folder);
    // b is the entry dropped.
    EXPECT_EQ(entries(folder), (std::set<std::string>{a, c, d}));
    EXPECT_EQ(manager.stats().cacheEvictions, 1u);
    // Four writes in total, since the hit wrote nothing.
    EXPECT_EQ(manager.stats().cacheWrites, 4u);
}

TEST_F(ThumbnailCacheTest, AnotherRunCountsTheEntriesItFindsAndKeepsTheirUseOrder) {
    const auto assets = copies(4);
    const fs::path folder = path("cache");
    std::vector<std::string> names;
    std::uintmax_t entrySize = 0;
    {
        ImageManager first(options(folder));
        // The first run writes three entries under a roomy limit. The manager is destroyed at the
        // end of the block.
        for (int i = 0; i < 3; ++i) names.push_back(written(first, assets[i], folder));
        entrySize = fs::file_size(folder / names[0]);
    }
    // Last used a day ago, in the order 1, 2, 0.
    const std::int64_t dayAgo = std::chrono::duration_cast<std::chrono::seconds>(
                                    (std::chrono::system_clock::now() - 24h).time_since_epoch())
                                    .count();
    // Times are a day back and 100 seconds apart, so the next run's use order comes only from
    // these modification times.
    setTimeNs(folder / names[1], dayAgo - 300, 0);
    setTimeNs(folder / names[2], dayAgo - 200, 0);
    setTimeNs(folder / names[0], dayAgo - 100, 0);

    // Room for two and a half: the write of a fourth leaves the newest two.
    ImageManager second(options(folder, 2 * entrySize + entrySize / 2));
    const std::string fourth = written(second, assets[3], folder);
    EXPECT_EQ(entries(folder), (std::set<std::string>{names[0], fourth}));
    EXPECT_EQ(second.stats().cacheEvictions, 2u);

    // A hit is a use the next run sees.
    EXPECT_TRUE(written(second, assets[0], folder).empty());
    // The hit moved names[0]'s modification time to about now, well past a day ago plus an hour.
    EXPECT_GT(statOf(folder / names[0]).st_mtim.tv_sec, dayAgo + 3600);
}

TEST_F(ThumbnailCacheTest, TheHandlerComesBeforeTheWriteAndTheEntryFollows) {
    const auto assets = copies(2);
    const fs::path folder = path("cache");
    // Cache writes queue on this virtual scheduler and run only when the test starts it.
    auto writer = std::make_shared<rx::VirtualTimeScheduler>();
    {
        ImageManager manager(options(folder, kRoomy, writer));
        const Result first = request(manager, assets[0], {32, 32});
        ASSERT_TRUE(first.image);
        // The image is delivered before its entry exists: the write is still queued.
        EXPECT_TRUE(entries(folder).empty()) << "written only once the writer runs";
        EXPECT_EQ(manager.stats().cacheWrites, 0u);
        // Meanwhile the same thumbnail comes from memory.
        EXPECT_TRUE(request(manager, assets[0], {32, 32}).info.fromCache);
        // One decode for both requests.
        EXPECT_EQ(manager.stats().sourceDecodes, 1u);

        // Starting the writer runs the queued write.
        writer->start();
        EXPECT_EQ(entries(folder).size(), 1u);
        EXPECT_EQ(manager.stats().cacheWrites, 1u);
    }
    // A manager going away finishes the writes its writer has not got to, even while a request
    // it never ran still holds its state.
    auto work = std::make_shared<rx::VirtualTimeScheduler>();
    {
        auto withWork = options(folder, kRoomy, writer);
        // Requests now run on work, so they advance only when work->start() is called.
        withWork.scheduler = work;
        ImageManager manager(withWork);
        bool delivered = false;
        const auto deliver = [&](std::optional<Image> image, const ImageRequestInfo&) {
            delivered = image.has_value();
        };
        manager.requestImage(assets[1], {32, 32}, ContentMode::aspectFill, {}, deliver);
        // Running work delivers assets[1]'s thumbnail, and its cache write is handed to the
        // writer.
        work->start();
        ASSERT_TRUE(delivered);
        // This second request is queued on work and is never run before the manager is destroyed.
        manager.requestImage(assets[1], {64, 64}, ContentMode::aspectFill, {},
                             [](std::optional<Image>, const ImageRequestInfo&) {});
        // assets[1]'s entry is not on disk yet, since its write is still pending on the writer.
        EXPECT_EQ(entries(folder).size(), 1u);
    }
    // Destroying the manager wrote the pending entry, so two entries are now on disk.
    EXPECT_EQ(entries(folder).size(), 2u);
    work->start();  // lets the last request go, and the state with it

    // A new manager with no writer set finds both entries: hits with no decode, and the two
    // halves' colours intact.
    ImageManager next(options(folder));
    for (const Asset& asset : assets) {
        const Result r = request(next, asset, {32, 32});
        ASSERT_TRUE(r.image);
        EXPECT_TRUE(r.info.fromCache);
        const QImage image = toQImage(*r.image);
        EXPECT_TRUE(near(image.pixelColor(2, image.height() / 2), Qt::red));
        EXPECT_TRUE(near(image.pixelColor(image.width() - 3, image.height() / 2), Qt::blue));
    }
    EXPECT_EQ(next.stats().sourceDecodes, 0u);
}

}  // namespace
}  // namespace kit::photos::testing
