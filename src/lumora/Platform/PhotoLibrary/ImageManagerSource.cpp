/*
 * Forwards requests to the shared image manager and wraps each delivered image in a shared
 * pointer. Request ids are the manager's own, so cancelling passes straight through.
 */
#include "lumora/Platform/PhotoLibrary/ImageManagerSource.h"

ImageManagerSource::ImageManagerSource(std::shared_ptr<kit::photos::ImageManager> manager)
    : manager_(std::move(manager)) {}

AssetImageSource::RequestId ImageManagerSource::requestImage(const kit::photos::Asset& asset,
                                                             kit::photos::PixelSize targetSize,
                                                             Handler handler) {
    kit::photos::ImageRequestOptions options;
    options.deliveryHighQuality = true;
    options.resizeFast = true;
    return manager_->requestImage(
        asset, targetSize, kit::photos::ContentMode::aspectFill, options,
        [handler = std::move(handler)](std::optional<kit::photos::Image> image,
                                       const kit::photos::ImageRequestInfo&) {
            // A missing image reaches the handler as null, which callers read as failure.
            if (!image) return handler(nullptr);
            handler(std::make_shared<const kit::photos::Image>(std::move(*image)));
        });
}

void ImageManagerSource::cancelImageRequest(RequestId id) {
    manager_->cancelImageRequest(id);
}
