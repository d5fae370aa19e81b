/*
 * Decodes assets into sized images on a scheduler and delivers each result to its handler at most
 * once. Each request is registered in a map and raced between the worker, which claims it when
 * done, and cancelImageRequest, through one atomic state per request. Results for cropped or
 * fitted targets go through an on-disk thumbnail cache keyed by file version. Cache writes run
 * later on a separate writer queue that destruction drains.
 */
#include "kit/photos/ImageManager.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QBuffer>
#include <QImageReader>
#include <atomic>
#include <cerrno>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "kit/photos/detail/HeifDecode.h"
#include "kit/photos/detail/ImageGeometry.h"
#include "kit/photos/detail/JpegDecode.h"
#include "kit/photos/detail/ThumbnailCache.h"
#include "kit/photos/detail/VideoFrame.h"
#include "kit/services/XdgDirs.h"
#include "rx/SerialQueue.h"
#include "rx/ThreadPoolScheduler.h"

namespace kit::photos {
namespace fs = std::filesystem;
namespace {

// Each request starts pending and leaves it exactly once: claim moves it to delivering and cancel
// moves it to cancelled, both by compare-exchange from pending.
enum State : int { pending = 0, delivering = 1, cancelled = 2 };

struct Pending {
    std::atomic<int> state{pending};
    rx::Disposable work;
};

LibraryError missing(const fs::path& file) {
    return LibraryError::make(LibraryErrorCode::fileMissing,
                              "The file " + file.filename().string() + " cannot be read.");
}

LibraryError undecodable(const fs::path& file) {
    return LibraryError::make(LibraryErrorCode::ioFailure,
                              "The file " + file.filename().string() + " holds no image.");
}

// Whole-file reads in large blocks into `Buffer` (a vector, or raw memory that skips zeroing
// for decodes); a file that changes size meanwhile gives what was there at the end.
template <class Buffer, class Grow>
std::optional<std::size_t> readInto(const fs::path& file, Buffer& buffer, Grow grow,
                                    struct stat* opened = nullptr) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return std::nullopt;
    }
    // One byte past the stat size lets an unchanged file finish with a zero-length read and no
    // regrowth. Example: a 100-byte file gets capacity 101, reads 100, then reads 0, and have is
    // 100.
    std::size_t capacity = static_cast<std::size_t>(st.st_size) + 1;  // one more sees the end
    grow(buffer, capacity);
    std::size_t have = 0;
    for (;;) {
        // Only a file that grew since fstat fills the buffer; capacity then doubles and reading
        // continues.
        if (have == capacity) grow(buffer, capacity *= 2);
        const ssize_t n = ::read(fd, buffer.get() + have, capacity - have);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            ::close(fd);
            return std::nullopt;
        }
        if (n == 0) break;
        have += static_cast<std::size_t>(n);
    }
    ::close(fd);
    // The stat comes from the open descriptor, so it describes the very file whose bytes were
    // read, even if the path is replaced meanwhile.
    if (opened) *opened = st;
    return have;
}

struct RawBytes {
    std::unique_ptr<std::uint8_t[]> bytes;
    std::uint8_t* get() const { return bytes.get(); }
};

std::optional<std::vector<std::uint8_t>> readFile(const fs::path& file) {
    struct VectorBytes {
        std::vector<std::uint8_t> bytes;
        std::uint8_t* get() { return bytes.data(); }
    } buffer;
    const auto size =
        readInto(file, buffer, [](VectorBytes& b, std::size_t n) { b.bytes.resize(n); });
    if (!size) return std::nullopt;
    // Trims the spare end byte and any unused doubled capacity.
    buffer.bytes.resize(*size);
    return std::move(buffer.bytes);
}

detail::FileVersion versionOf(const struct stat& st) {
    return {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino),
            static_cast<std::uint64_t>(st.st_size),
            static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec};
}

std::optional<detail::FileVersion> versionOf(const fs::path& file) {
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    return versionOf(st);
}

struct FileBytes {
    RawBytes buffer;
    std::size_t size = 0;
    detail::FileVersion version;  // of the file the bytes came from
    const std::uint8_t* data() const { return buffer.get(); }
};

std::optional<FileBytes> readForDecoding(const fs::path& file) {
    FileBytes result;
    struct stat opened {};
    const auto size = readInto(
        file, result.buffer,
        [](RawBytes& b, std::size_t n) {
            // Uninitialized memory spares zeroing a buffer the read overwrites anyway.
            auto grown = std::make_unique_for_overwrite<std::uint8_t[]>(n);
            // On a doubling, n / 2 is the old capacity, which was full, so all bytes read so far
            // move across. The first call has no old buffer and copies nothing.
            if (b.bytes) std::copy(b.bytes.get(), b.bytes.get() + n / 2, grown.get());
            b.bytes = std::move(grown);
        },
        &opened);
    if (!size) return std::nullopt;
    result.size = *size;
    result.version = versionOf(opened);
    return result;
}

// Formats Qt reads (PNG, TIFF, WebP, GIF ... as plugins allow), scaled while decoding.
std::optional<QImage> decodeWithQt(const std::uint8_t* bytes, std::size_t size, PixelSize target,
                                   ContentMode mode) {
    QByteArray data =
        QByteArray::fromRawData(reinterpret_cast<const char*>(bytes), static_cast<qsizetype>(size));
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    const QSize stored = reader.size();
    if (stored.isValid() && !target.isFull()) {
        // The target is fitted to the picture as displayed, after rotation, but setScaledSize
        // works on stored pixels. Example: a stored 4000x3000 image rotated 90 degrees is sized as
        // 3000x4000, and the result is transposed back.
        const bool transposed =
            reader.transformation().testFlag(QImageIOHandler::TransformationRotate90);
        QSize needed =
            detail::scaledSizeFor(transposed ? stored.transposed() : stored, target, mode);
        if (transposed) needed.transpose();
        // Scaling happens only when it shrinks both sides; otherwise the full image is read and
        // fitToTarget resizes it.
        if (needed.width() < stored.width() && needed.height() < stored.height()) {
            reader.setScaledSize(needed);
        }
    }
    QImage image = reader.read();
    if (image.isNull()) return std::nullopt;
    return image;
}

QImage fitToTarget(const QImage& image, PixelSize target, ContentMode mode, bool fast) {
    if (target.isFull()) return image;
    const QSize size = detail::scaledSizeFor(image.size(), target, mode);
    const auto transform = fast ? Qt::FastTransformation : Qt::SmoothTransformation;
    // Fill covers the target without cropping: the whole picture comes back, and whoever shows
    // it in a frame of another shape decides what to cut.
    return size == image.size() ? image : image.scaled(size, Qt::IgnoreAspectRatio, transform);
}

Image toImage(const QImage& source) {
    const bool alpha = source.hasAlphaChannel();
    const QImage image =
        source.convertToFormat(alpha ? QImage::Format_RGBA8888 : QImage::Format_RGB888);
    Image out;
    out.width = image.width();
    out.height = image.height();
    out.format = alpha ? Image::Format::rgba8888 : Image::Format::rgb888;
    // Tightly packed rows. QImage pads each scanline to four bytes, hence the copy row by row.
    // Example: width 5 in RGB888 is stride 15 here against 16 per QImage line.
    out.stride = static_cast<std::size_t>(out.width) * (alpha ? 4 : 3);
    out.bytes.resize(out.stride * static_cast<std::size_t>(out.height));
    for (int y = 0; y < out.height; ++y) {
        const auto* line = image.constScanLine(y);
        std::copy(line, line + out.stride,
                  out.bytes.begin() + static_cast<std::ptrdiff_t>(out.stride * y));
    }
    return out;
}

}  // namespace

struct ImageManager::Impl {
    Options options;
    // Declared before the cache, which finishes its writes on it when destroyed.
    rx::SchedulerPtr cacheWriter;
    detail::ThumbnailCache cache;
    std::mutex mutex;
    std::unordered_map<ImageRequestId, std::shared_ptr<Pending>> requests;
    ImageManagerStats counters;
    std::atomic<ImageRequestId> nextId{1};

    explicit Impl(Options o)
        : options(std::move(o)),
          cacheWriter(options.cacheScheduler
                          ? options.cacheScheduler
                          : std::make_shared<rx::SerialQueue>("kit.photos.thumbnail-cache")),
          cache(options.cacheFolder.empty() ? kit::services::appCacheDir() / "thumbnails"
                                            : options.cacheFolder,
                options.cacheLimitBytes, cacheWriter) {
        // The scheduler is filled in after construction; only the cache writer is needed in the
        // initializer list.
        if (!options.scheduler) options.scheduler = rx::ThreadPoolScheduler::shared();
    }

    // Wins the race against cancelImageRequest, or loses it and stays silent.
    bool claim(ImageRequestId id, const std::shared_ptr<Pending>& request) {
        int expected = pending;
        // Losing the exchange means cancel already won, and the cancelling side removes the map
        // entry.
        if (!request->state.compare_exchange_strong(expected, delivering)) return false;
        std::lock_guard lock(mutex);
        requests.erase(id);
        return true;
    }

    std::optional<QImage> decode(const Asset& asset, const std::uint8_t* bytes, std::size_t size,
                                 PixelSize target, ContentMode mode, bool fast) {
        if (asset.mediaType == MediaType::video) {
            count([](ImageManagerStats& s) { ++s.sourceDecodes; });
            return detail::videoPosterFrame(asset.path);
        }
        count([](ImageManagerStats& s) { ++s.sourceDecodes; });
        // The JPEG signature picks the JPEG decoder. If it fails, the bytes still get the HEIF and
        // Qt attempts.
        if (size >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF) {
            if (auto jpeg = detail::decodeJpeg(bytes, size, target, mode, fast)) {
                count([&](ImageManagerStats& s) {
                    s.lastJpegScaleNum = jpeg->scaleNum;
                    s.lastJpegScaleDenom = jpeg->scaleDenom;
                    if (jpeg->fromPreview) ++s.previewDecodes;
                });
                return std::move(jpeg->image);
            }
        }
        if (detail::looksLikeHeif(bytes, size)) {
            if (auto heif = detail::decodeHeif(bytes, size)) return heif;
        }
        return decodeWithQt(bytes, size, target, mode);
    }

    std::pair<std::optional<Image>, ImageRequestInfo> produce(const Asset& asset, PixelSize target,
                                                              ContentMode mode,
                                                              const ImageRequestOptions& o) {
        const auto version = versionOf(asset.path);
        // A missing or non-regular file fails before the cache is consulted. The boolean is false
        // on every error and true only for a cache hit.
        if (!version) return {std::nullopt, {missing(asset.path), false}};
        // Full-size requests never touch the cache.
        const bool cached = options.useCache && !target.isFull();
        std::string key;
        if (cached) {
            // The key includes the file version, so an edited or replaced file misses instead of
            // returning a stale thumbnail.
            key = detail::ThumbnailCache::keyFor(asset.localIdentifier, asset.path, *version,
                                                 target, mode);
            if (auto hit = cache.load(key)) {
                count([](ImageManagerStats& s) { ++s.cacheHits; });
                return {toImage(*hit), {std::nullopt, true}};
            }
        }
        FileBytes bytes;
        // Videos skip the read: bytes stays empty (null data, size 0), and decode takes the
        // poster-frame path before looking at it.
        if (asset.mediaType != MediaType::video) {
            auto read = readForDecoding(asset.path);
            if (!read) return {std::nullopt, {missing(asset.path), false}};
            bytes = std::move(*read);
        }
        auto decoded = decode(asset, bytes.data(), bytes.size, target, mode, o.resizeFast);
        if (!decoded || decoded->isNull()) {
            return {std::nullopt, {undecodable(asset.path), false}};
        }
        const QImage result = fitToTarget(*decoded, target, mode, o.resizeFast);
        // A file replaced between the look-up and the read would file its new picture under the
        // old version's key.
        const bool sameFile = asset.mediaType == MediaType::video ? versionOf(asset.path) == version
                                                                  : bytes.version == *version;
        if (cached && sameFile) cache.storeLater(key, result);
        return {toImage(result), {}};
    }

    template <class F>
    void count(F&& change) {
        std::lock_guard lock(mutex);
        change(counters);
    }

    ImageRequestId enqueue(std::function<void(ImageRequestId, const std::shared_ptr<Pending>&)> run,
                           const std::shared_ptr<Impl>& self) {
        // Ids start at 1 and increase by one per request.
        const ImageRequestId id = nextId++;
        auto request = std::make_shared<Pending>();
        {
            std::lock_guard lock(mutex);
            // The request is registered before it is scheduled, so a cancel issued right after
            // this returns can find it.
            requests.emplace(id, request);
        }
        // The work holds the manager's state, so a request outliving its manager stays safe.
        request->work = options.scheduler->schedule([self, id, request, run = std::move(run)] {
            // Work that starts after a cancel, or after disposal failed to stop it, returns
            // without running.
            if (request->state.load() != pending) return;
            run(id, request);
        });
        return id;
    }
};

ImageManager::ImageManager(Options options) : impl_(std::make_shared<Impl>(std::move(options))) {}

ImageManager::~ImageManager() {
    // The state lives on while requests hold it, so the writes are finished here, not there.
    impl_->cache.finishWrites();
}

ImageRequestId ImageManager::requestImage(const Asset& asset, PixelSize target, ContentMode mode,
                                          const ImageRequestOptions& options,
                                          ImageHandler handler) {
    // The raw pointer stays valid because the closure built in enqueue holds `self`.
    Impl* impl = impl_.get();
    return impl_->enqueue(
        [impl, asset, target, mode, options, handler = std::move(handler)](
            ImageRequestId id, const std::shared_ptr<Pending>& request) {
            // Decoding runs to the end even if a cancel arrives meanwhile. The handler is then
            // skipped, and it runs on the scheduler's thread.
            auto [image, info] = impl->produce(asset, target, mode, options);
            if (impl->claim(id, request)) handler(std::move(image), info);
        },
        impl_);
}

ImageRequestId ImageManager::requestImageData(const Asset& asset, DataHandler handler) {
    Impl* impl = impl_.get();
    return impl_->enqueue(
        [impl, asset, handler = std::move(handler)](ImageRequestId id,
                                                    const std::shared_ptr<Pending>& request) {
            auto bytes = readFile(asset.path);
            // A cancelled data request drops the bytes it read without calling the handler.
            if (!impl->claim(id, request)) return;
            if (bytes) {
                handler(std::move(bytes), std::nullopt);
            } else {
                handler(std::nullopt, missing(asset.path));
            }
        },
        impl_);
}

void ImageManager::cancelImageRequest(ImageRequestId id) {
    std::shared_ptr<Pending> request;
    {
        std::lock_guard lock(impl_->mutex);
        const auto found = impl_->requests.find(id);
        // Unknown ids, and ids already claimed for delivery, are ignored.
        if (found == impl_->requests.end()) return;
        request = found->second;
    }
    int expected = pending;
    if (!request->state.compare_exchange_strong(expected, cancelled)) return;
    // Stops the scheduled work if it has not started; if it is running, the failed claim keeps its
    // handler quiet.
    request->work.dispose();
    std::lock_guard lock(impl_->mutex);
    impl_->requests.erase(id);
}

void ImageManager::waitForCacheWrites() {
    impl_->cache.finishWrites();
}

ImageManagerStats ImageManager::stats() const {
    // Cache counters are read before taking the manager's mutex, so the two locks are never held
    // together here.
    const auto written = impl_->cache.counters();
    std::lock_guard lock(impl_->mutex);
    ImageManagerStats stats = impl_->counters;
    stats.cacheWrites = written.writes;
    stats.cacheEvictions = written.evictions;
    return stats;
}

}  // namespace kit::photos
