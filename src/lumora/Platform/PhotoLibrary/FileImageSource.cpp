/*
 * Decodes asset files with Qt's image reader as background tasks, keeping each scheduled task's
 * disposable under a mutex, keyed by request id. A task first removes its own id; if the id is
 * already gone, the request was cancelled and the handler is skipped.
 */
#include "lumora/Platform/PhotoLibrary/FileImageSource.h"

#include <QImage>
#include <QImageReader>
#include <QString>
#include <algorithm>
#include <cmath>
#include <cstring>

FileImageSource::FileImageSource(rx::SchedulerPtr scheduler) : scheduler_(std::move(scheduler)) {}

AssetImageSource::RequestId FileImageSource::requestImage(const kit::photos::Asset& asset,
                                                          PixelSize targetSize, Handler handler) {
    std::lock_guard lock(mutex_);
    RequestId id = nextId_++;
    std::weak_ptr<FileImageSource> weak = weak_from_this();
    // The lock is held while scheduling, so a task that starts at once waits on the mutex until
    // its disposable is stored; otherwise it would find no entry and treat itself as cancelled.
    pending_[id] = scheduler_->schedule([weak, id, asset, targetSize, handler] {
        // Once the source is destroyed this check is skipped and the handler still runs.
        if (auto self = weak.lock()) {
            std::lock_guard lock(self->mutex_);
            if (self->pending_.erase(id) == 0) return;  // cancelled
        }
        handler(decode(asset, targetSize));
    });
    return id;
}

void FileImageSource::cancelImageRequest(RequestId id) {
    std::lock_guard lock(mutex_);
    auto found = pending_.find(id);
    if (found == pending_.end()) return;
    found->second.dispose();
    pending_.erase(found);
}

AssetImagePtr FileImageSource::decode(const kit::photos::Asset& asset, PixelSize targetSize) {
    QImageReader reader(QString::fromStdString(asset.path.string()));
    reader.setAutoTransform(true);
    QSize size = reader.size();
    if (!size.isValid() || size.isEmpty()) return nullptr;
    // The reader reports the stored size; a quarter-turn orientation swaps it to the size as
    // shown.
    if (reader.transformation() & QImageIOHandler::TransformationRotate90) size.transpose();
    if (targetSize.width > 0 && targetSize.height > 0) {
        // The larger ratio makes the result cover the target: 4000×3000 into 400×400 gives
        // max(0.1, 0.133) = 0.133, hence 533×400. Only shrinking is done, never enlarging.
        double scale = std::max(double(targetSize.width) / size.width(),
                                double(targetSize.height) / size.height());
        if (scale < 1.0) {
            QSize scaled(std::max(1, int(std::lround(size.width() * scale))),
                         std::max(1, int(std::lround(size.height() * scale))));
            // The scaled size is given to the reader in the stored orientation, so it is swapped
            // back.
            if (reader.transformation() & QImageIOHandler::TransformationRotate90) {
                scaled.transpose();
            }
            reader.setScaledSize(scaled);
        }
    }
    QImage image = reader.read();
    if (image.isNull()) return nullptr;
    image = image.convertToFormat(QImage::Format_ARGB32);
    auto result = std::make_shared<AssetImage>();
    result->width = image.width();
    result->height = image.height();
    // Rows are copied one at a time from each scan line into a packed buffer of width × height
    // 32-bit pixels.
    result->argb.resize(std::size_t(image.width()) * std::size_t(image.height()));
    for (int y = 0; y < image.height(); ++y) {
        std::memcpy(result->argb.data() + std::size_t(y) * std::size_t(image.width()),
                    image.constScanLine(y), std::size_t(image.width()) * sizeof(std::uint32_t));
    }
    return result;
}
