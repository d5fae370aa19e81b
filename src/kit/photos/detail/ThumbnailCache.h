// Thumbnails on disk, one file per key: JPEG for opaque images, PNG with alpha, kept under a size
// bound by dropping the least recently used. load() may be called from any thread. Stores go to
// a background scheduler that runs them one at a time; each file appears atomically (temporary
// file, then rename), so readers never see half a file, and a stored image is served from memory
// until it is on disk. Destroying the cache finishes the writes handed to it first.
#pragma once

#include <QImage>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "kit/photos/ImageManager.h"
#include "rx/Scheduler.h"

namespace kit::photos::detail {

// What tells one version of a file from another: a replacement (new inode) or an edit (size or
// modification time, to the nanosecond) changes it.
struct FileVersion {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::uint64_t size = 0;
    std::int64_t modifiedNs = 0;
    friend bool operator==(const FileVersion&, const FileVersion&) = default;
};

class ThumbnailCache {
public:
    struct Counters {
        std::size_t writes = 0;
        std::size_t evictions = 0;
    };

    // `writer` runs the writes and the bookkeeping of the bound; the first of them reads the
    // folder once to learn what earlier runs left.
    ThumbnailCache(std::filesystem::path folder, std::uintmax_t limitBytes,
                   rx::SchedulerPtr writer);
    ~ThumbnailCache();
    ThumbnailCache(const ThumbnailCache&) = delete;
    ThumbnailCache& operator=(const ThumbnailCache&) = delete;

    static std::string keyFor(const std::string& identifier, const std::filesystem::path& file,
                              const FileVersion& version, PixelSize target, ContentMode mode);

    // A corrupt entry is removed and reads as missing. A hit counts as a use for the bound.
    std::optional<QImage> load(const std::string& key);
    void storeLater(const std::string& key, QImage image);
    // Runs the pending writes on the calling thread alongside the writer until none is left.
    void finishWrites();

    Counters counters() const;
    const std::filesystem::path& folder() const;

private:
    struct State;
    std::shared_ptr<State> state_;
};

}  // namespace kit::photos::detail
