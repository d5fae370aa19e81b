// Images of assets decoded from their files on a background pool, until the library offers its
// own image requests. Thread-safe; handlers run on the pool.
#pragma once

#include <map>
#include <memory>
#include <mutex>

#include "lumora/Platform/PhotoLibrary/AssetImageSource.h"
#include "rx/Scheduler.h"

class FileImageSource : public AssetImageSource,
                        public std::enable_shared_from_this<FileImageSource> {
public:
    explicit FileImageSource(rx::SchedulerPtr scheduler);

    RequestId requestImage(const kit::photos::Asset& asset, PixelSize targetSize,
                           Handler handler) override;
    void cancelImageRequest(RequestId id) override;

    // Scaled so that it covers `targetSize` (aspect-fill), EXIF orientation applied; null when
    // the file is not a readable image.
    static AssetImagePtr decode(const kit::photos::Asset& asset, PixelSize targetSize);

private:
    rx::SchedulerPtr scheduler_;
    std::mutex mutex_;
    RequestId nextId_ = 1;
    std::map<RequestId, rx::Disposable> pending_;
};
