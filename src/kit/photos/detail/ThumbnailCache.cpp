/*
 * Stores thumbnails as files named by a hashed key and keeps the folder under a byte limit by
 * deleting the least recently used. All shared state lives in a State held by shared_ptr.
 * storeLater() records the image in `unwritten` and queues a write task, and load() checks that
 * map before the disk. Queued tasks run one at a time, either on the writer scheduler or on the
 * thread that calls finishWrites(). Only tasks touch the Index, which scans the folder on first
 * use, orders entries by modification time and evicts once the total passes the limit.
 */
#include "kit/photos/detail/ThumbnailCache.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QBuffer>
#include <QCryptographicHash>
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <fstream>
#include <functional>
#include <iterator>
#include <list>
#include <mutex>
#include <unordered_map>
#include <utility>
#include <vector>

#include "kit/photos/detail/JpegDecode.h"

namespace kit::photos::detail {
namespace fs = std::filesystem;
namespace {

constexpr int kJpegQuality = 85;
// A trim goes this far below the bound, so the next one waits for an eighth of it to be written.
constexpr std::uintmax_t kTrimSlackDivisor = 8;
// Temporary files this old were left by a writer that died.
constexpr auto kAbandonedAfter = std::chrono::hours(1);

std::optional<std::vector<std::uint8_t>> readAll(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

std::optional<QImage> decodeEntry(const fs::path& file, const std::vector<std::uint8_t>& bytes) {
    // An empty file arrives as an empty vector and counts as corrupt.
    if (bytes.empty()) return std::nullopt;
    // The extension picks the decoder, matching the choice write() makes from the alpha channel.
    if (file.extension() == ".jpg") {
        auto decoded = decodeJpeg(bytes.data(), bytes.size(), {}, ContentMode::aspectFit, false);
        if (!decoded) return std::nullopt;
        return decoded->image;
    }
    QImage image;
    if (!image.loadFromData(bytes.data(), static_cast<int>(bytes.size()), "PNG")) {
        return std::nullopt;
    }
    return image;
}

std::optional<std::vector<std::uint8_t>> encodeEntry(const QImage& image) {
    // Opaque images are encoded as JPEG at quality 85, and any image with an alpha channel as PNG,
    // which keeps the alpha.
    if (!image.hasAlphaChannel()) return encodeJpeg(image, kJpegQuality);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG")) return std::nullopt;
    return std::vector<std::uint8_t>(png.begin(), png.end());
}

bool writeAtomically(const fs::path& folder, const std::string& name,
                     const std::vector<std::uint8_t>& bytes) {
    // Shared by every call, so two writes of one name in this process use different temporary
    // files.
    static std::atomic<unsigned> counter{0};
    std::error_code ec;
    fs::create_directories(folder, ec);
    // The leading dot and the ".tmp" suffix keep temporary files out of isEntryName and let
    // scanOnce find abandoned ones. The process id keeps writers in different processes apart.
    const fs::path temp = folder / ("." + name + "." + std::to_string(::getpid()) + "." +
                                    std::to_string(counter++) + ".tmp");
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
        // A failed flush may leave a short file, so the file is removed rather than renamed into
        // place.
        if (!out.flush()) {
            fs::remove(temp, ec);
            return false;
        }
    }
    // The temporary file sits in the same folder, so the rename replaces any existing entry in one
    // step and a reader sees either the old file or the new one.
    fs::rename(temp, folder / name, ec);
    if (ec) {
        fs::remove(temp, ec);
        return false;
    }
    return true;
}

bool isEntryName(const std::string& name) {
    // Dotfiles are excluded because they are writeAtomically's temporaries.
    return !name.empty() && name[0] != '.' && (name.ends_with(".jpg") || name.ends_with(".png"));
}

// The entries on disk, least recently used first, and their total size. A use touches the
// file's modification time, so the order survives a restart.
class Index {
public:
    void scanOnce(const fs::path& folder) {
        // Only the first call scans; every later one, from any task, returns at once.
        if (scanned_) return;
        scanned_ = true;
        struct Found {
            std::string name;
            std::uintmax_t bytes;
            fs::file_time_type used;
        };
        std::vector<Found> found;
        std::error_code ec;
        // Temporary files last modified before this point are deleted. Newer ones may belong to a
        // live writer and are left alone.
        const auto abandoned = fs::file_time_type::clock::now() - kAbandonedAfter;
        for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
            const std::string name = it->path().filename().string();
            std::error_code statError;
            const auto used = it->last_write_time(statError);
            const auto bytes = it->file_size(statError);
            // Entries that vanish or cannot be stat'ed during the scan are skipped.
            if (statError) continue;
            if (name.starts_with(".") && name.ends_with(".tmp") && used < abandoned) {
                fs::remove(it->path(), statError);
            } else if (isEntryName(name)) {
                found.push_back({name, bytes, used});
            }
        }
        // Sorting by modification time restores the least-recently-used order that used() records
        // on disk.
        std::sort(found.begin(), found.end(),
                  [](const Found& a, const Found& b) { return a.used < b.used; });
        for (const Found& f : found) add(f.name, f.bytes);
    }

    void add(const std::string& name, std::uintmax_t bytes) {
        // Forgetting first means a re-added name replaces its old size and moves to the most
        // recent end instead of being counted twice.
        forget(name);
        order_.push_back(name);
        entries_.emplace(name, Entry{std::prev(order_.end()), bytes});
        total_ += bytes;
    }

    void used(const fs::path& folder, const std::string& name) {
        const auto found = entries_.find(name);
        if (found == entries_.end()) {
            // Written by another process since the scan.
            std::error_code ec;
            const auto bytes = fs::file_size(folder / name, ec);
            if (!ec) add(name, bytes);
        } else {
            // splice moves the node without invalidating the iterator stored in Entry. The
            // utimensat call below, with null times, sets the file's times to now, so the order
            // survives a restart.
            order_.splice(order_.end(), order_, found->second.position);
        }
        ::utimensat(AT_FDCWD, (folder / name).c_str(), nullptr, 0);
    }

    // Removes the least recently used entries until the total is well under `limit`.
    std::size_t trim(const fs::path& folder, std::uintmax_t limit) {
        // Nothing is removed until the total exceeds the limit. The total then falls to limit -
        // limit/8: an 800 MB limit trims to 700 MB, so the next trim waits for 100 MB of writes.
        if (total_ <= limit) return 0;
        const std::uintmax_t goal = limit - limit / kTrimSlackDivisor;
        std::size_t removed = 0;
        // Entries are removed oldest first. A failed removal is ignored, but the entry is still
        // forgotten, so the loop always ends.
        while (total_ > goal && !order_.empty()) {
            const std::string name = order_.front();
            std::error_code ec;
            fs::remove(folder / name, ec);
            forget(name);
            ++removed;
        }
        return removed;
    }

private:
    struct Entry {
        // A std::list iterator stays valid across push_back, splice and the erasure of other
        // nodes, so the map can point into the order.
        std::list<std::string>::iterator position;
        std::uintmax_t bytes;
    };

    void forget(const std::string& name) {
        const auto found = entries_.find(name);
        if (found == entries_.end()) return;
        total_ -= found->second.bytes;
        order_.erase(found->second.position);
        entries_.erase(found);
    }

    bool scanned_ = false;
    std::list<std::string> order_;
    std::unordered_map<std::string, Entry> entries_;
    std::uintmax_t total_ = 0;
};

}  // namespace

// `scheduled` and `running`, both guarded by `mutex`, make drains cooperate: at most one writer
// callback is pending at a time, and only one task runs at a time wherever drain() is called.
struct ThumbnailCache::State {
    const fs::path folder;
    const std::uintmax_t limit;
    const rx::SchedulerPtr writer;

    mutable std::mutex mutex;
    std::condition_variable settled;
    std::deque<std::function<void(State&)>> tasks;
    bool scheduled = false;  // a drain is waiting on the writer
    bool running = false;    // a task is running, so tasks run one at a time
    std::unordered_map<std::string, QImage> unwritten;
    Counters counters;
    Index index;  // only tasks touch it

    void post(std::function<void(State&)> task, const std::shared_ptr<State>& self) {
        bool schedule = false;
        {
            std::lock_guard lock(mutex);
            tasks.push_back(std::move(task));
            // Only the post that flips `scheduled` from false schedules a drain. Later posts join
            // the queue that drain will empty.
            schedule = !std::exchange(scheduled, true);
        }
        // Weak: the writer may keep work it never runs, and the cache's destructor has done it.
        if (schedule) {
            writer->schedule([weak = std::weak_ptr<State>(self)] {
                if (const auto state = weak.lock()) state->drain(false);
            });
        }
    }

    // Runs tasks until none is left. Another thread already running them keeps going, so a
    // drain from the writer leaves them to it; one that must see them done waits its turn.
    void drain(bool waitForOthers) {
        std::unique_lock lock(mutex);
        // Cleared before the queue is checked, so a post that arrives during this drain schedules
        // a fresh one instead of relying on a drain that is about to return.
        if (!waitForOthers) scheduled = false;
        for (;;) {
            if (running) {
                // The writer's drain leaves the queue to the thread already running a task, whose
                // loop picks up whatever remains after that task ends.
                if (!waitForOthers) return;
                settled.wait(lock, [this] { return !running; });
                continue;
            }
            if (tasks.empty()) return;
            auto task = std::move(tasks.front());
            tasks.pop_front();
            running = true;
            // The task runs without the lock, so load() and storeLater() are not held up by disk
            // work. `running` still stops any other drain from starting a second task.
            lock.unlock();
            task(*this);
            lock.lock();
            running = false;
            // Wakes any finishWrites() that is waiting for the current task to end.
            settled.notify_all();
        }
    }

    void write(const std::string& key, const QImage& image) {
        // Scanning before add makes the entries of earlier runs count toward the bound before this
        // file's size is added.
        index.scanOnce(folder);
        const auto bytes = encodeEntry(image);
        // The suffix uses the same alpha test as encodeEntry, so the extension matches the
        // encoding that load() will decode.
        const std::string name = key + (image.hasAlphaChannel() ? ".png" : ".jpg");
        const bool written = bytes && writeAtomically(folder, name, *bytes);
        if (written) index.add(name, bytes->size());
        // Trimming runs even when the write failed, since the total may already be over the limit.
        const std::size_t evicted = index.trim(folder, limit);
        std::lock_guard lock(mutex);
        // A newer image for the key waits for its own write.
        if (const auto found = unwritten.find(key);
            found != unwritten.end() && found->second.cacheKey() == image.cacheKey()) {
            // Compared by cacheKey, so this task removes only the image it wrote itself.
            unwritten.erase(found);
        }
        if (written) ++counters.writes;
        counters.evictions += evicted;
    }
};

ThumbnailCache::ThumbnailCache(fs::path folder, std::uintmax_t limitBytes, rx::SchedulerPtr writer)
    : state_(std::make_shared<State>(std::move(folder), limitBytes, std::move(writer))) {}

ThumbnailCache::~ThumbnailCache() {
    // Runs every still-queued task on this thread, so each stored image is written or has failed
    // before the State can go away. A writer callback that fires after the State is gone finds its
    // weak pointer expired and does nothing.
    finishWrites();
}

std::string ThumbnailCache::keyFor(const std::string& identifier, const fs::path& file,
                                   const FileVersion& version, PixelSize target, ContentMode mode) {
    // Each field is appended as '|', its length, ':' and the text, so "a|b" becomes "|3:a|b". Any
    // change to the path, device, inode, size, modification time, target size or mode gives a
    // different key, and the old file is left for eviction.
    std::string material = identifier;
    for (const std::string& field :
         {file.string(), std::to_string(version.device), std::to_string(version.inode),
          std::to_string(version.size), std::to_string(version.modifiedNs),
          std::to_string(target.width) + 'x' + std::to_string(target.height),
          std::string(mode == ContentMode::aspectFill ? "cover" : "fit")}) {
        // The length keeps "ab|c" and "a|bc" apart when a name holds the separator.
        material += '|' + std::to_string(field.size()) + ':' + field;
    }
    const QByteArray hash = QCryptographicHash::hash(
        QByteArray(material.data(), static_cast<qsizetype>(material.size())),
        QCryptographicHash::Sha256);
    // The SHA-256 hex digest has 64 characters; the first 40 form the file name stem.
    return hash.toHex().left(40).toStdString();
}

std::optional<QImage> ThumbnailCache::load(const std::string& key) {
    {
        std::lock_guard lock(state_->mutex);
        // An image still waiting for its write is served from memory, so a load() right after
        // storeLater() hits.
        if (const auto found = state_->unwritten.find(key); found != state_->unwritten.end()) {
            return found->second;
        }
    }
    // JPEG is tried first, then PNG. A missing file falls through to the next extension.
    for (const char* extension : {".jpg", ".png"}) {
        const std::string name = key + extension;
        const fs::path file = state_->folder / name;
        const auto bytes = readAll(file);
        if (!bytes) continue;
        if (auto image = decodeEntry(file, *bytes)) {
            // The use is recorded through the task queue because only tasks may touch the Index.
            state_->post(
                [name](State& s) {
                    s.index.scanOnce(s.folder);
                    s.index.used(s.folder, name);
                },
                state_);
            return image;
        }
        // The file exists but did not decode, so it is deleted and the next extension is tried.
        std::error_code ec;
        fs::remove(file, ec);
    }
    return std::nullopt;
}

void ThumbnailCache::storeLater(const std::string& key, QImage image) {
    {
        std::lock_guard lock(state_->mutex);
        // Set before posting so load() sees the image at once. A second store for the same key
        // replaces the first here, and the first task's write then leaves the newer image in the
        // map.
        state_->unwritten[key] = image;
    }
    state_->post([key, image = std::move(image)](State& s) { s.write(key, image); }, state_);
}

void ThumbnailCache::finishWrites() {
    state_->drain(true);
}

ThumbnailCache::Counters ThumbnailCache::counters() const {
    std::lock_guard lock(state_->mutex);
    return state_->counters;
}

const fs::path& ThumbnailCache::folder() const {
    return state_->folder;
}

}  // namespace kit::photos::detail
