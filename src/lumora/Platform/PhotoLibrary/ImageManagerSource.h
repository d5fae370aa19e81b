// The library's image manager as the app's source of asset images: scaled decoding, EXIF
// orientation, HEIC, video poster frames and the thumbnail cache. Thread-safe; handlers run on
// the manager's workers.
#pragma once

#include <memory>

#include "lumora/Platform/PhotoLibrary/AssetImageSource.h"

class ImageManagerSource final : public AssetImageSource {
public:
    explicit ImageManagerSource(std::shared_ptr<kit::photos::ImageManager> manager);

    // Aspect fill with fast resizing, one final image per request.
    RequestId requestImage(const kit::photos::Asset& asset, kit::photos::PixelSize targetSize,
                           Handler handler) override;
    void cancelImageRequest(RequestId id) override;

private:
    std::shared_ptr<kit::photos::ImageManager> manager_;
};
