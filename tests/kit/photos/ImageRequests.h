// Pictures to decode and a blocking request for the image manager tests. Any thread.
#pragma once

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <cstdlib>
#include <future>

#include "LibraryFixture.h"
#include "kit/photos/ImageManager.h"

namespace kit::photos::testing {

struct Result {
    std::optional<Image> image;
    ImageRequestInfo info;
};

// The left half one colour, the right half another: shows turns, mirrors and crops.
inline QImage halves(int width, int height, QColor left, QColor right) {
    QImage image(width, height, QImage::Format_RGB888);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) image.setPixelColor(x, y, x < width / 2 ? left : right);
    }
    return image;
}

inline Asset assetAt(const fs::path& file, MediaType type = MediaType::image) {
    Asset asset;
    asset.localIdentifier = "id-" + file.filename().string();
    asset.mediaType = type;
    asset.originalFilename = file.filename().string();
    asset.path = file;
    return asset;
}

// Within what JPEG compression and scaling leave of a flat colour.
inline bool near(QColor actual, QColor expected) {
    return std::abs(actual.red() - expected.red()) < 40 &&
           std::abs(actual.green() - expected.green()) < 40 &&
           std::abs(actual.blue() - expected.blue()) < 40;
}

// Waits for the handler, not a clock; a missing call fails the test instead of hanging it.
inline Result request(ImageManager& manager, const Asset& asset, PixelSize target,
                      ContentMode mode = ContentMode::aspectFill) {
    std::promise<Result> done;
    manager.requestImage(asset, target, mode, {},
                         [&](std::optional<Image> image, const ImageRequestInfo& info) {
                             done.set_value({std::move(image), info});
                         });
    auto result = done.get_future();
    if (result.wait_for(30s) != std::future_status::ready) {
        ADD_FAILURE() << "no handler call";
        return {};
    }
    return result.get();
}

}  // namespace kit::photos::testing
