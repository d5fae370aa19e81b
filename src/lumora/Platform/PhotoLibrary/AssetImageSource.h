// Where images of assets come from: asynchronous requests that can be cancelled by id.
// Implementations are thread-safe; the handler may be called on any thread, at most once.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "kit/photos/Asset.h"
#include "kit/photos/ImageManager.h"

// Decoded pixels of an asset at a requested size; shared because screens keep them in caches.
using AssetImagePtr = std::shared_ptr<const kit::photos::Image>;

class AssetImageSource {
public:
    using RequestId = std::int64_t;
    // Null when no image could be made.
    using Handler = std::function<void(AssetImagePtr)>;

    virtual ~AssetImageSource() = default;

    // Aspect-fill at `targetSize`, high quality, network allowed; the handler runs once unless
    // the request is cancelled first.
    virtual RequestId requestImage(const kit::photos::Asset& asset,
                                   kit::photos::PixelSize targetSize, Handler handler) = 0;
    virtual void cancelImageRequest(RequestId id) = 0;
};
