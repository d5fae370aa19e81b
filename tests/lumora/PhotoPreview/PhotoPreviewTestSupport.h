// Shared by the photo preview suites: requests at the edge of the machine that the test answers
// by hand (a photo, a map snapshot, an address), with what each was asked and whether it was
// dropped, and a photo drawn in code. Test thread only.
#pragma once

#include <QColor>
#include <QImage>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "kit/photos/ImageManager.h"
#include "lumora/Models/Address.h"
#include "lumora/Platform/PhotoLibrary/AssetImageSource.h"
#include "rx/Disposable.h"
#include "rx/Single.h"

namespace photo_preview_testing {

// One request in flight: answered by succeed() or fail(); `disposed` once its taker let go.
template <class T>
struct Pending {
    std::function<void(T)> onSuccess;
    std::function<void(rx::Error)> onError;
    std::shared_ptr<bool> disposed = std::make_shared<bool>(false);

    void succeed(T value) const { onSuccess(std::move(value)); }
    void fail(rx::Error error) const { onError(std::move(error)); }
};

// Requests in the order they were made; each stays unanswered until the test answers it.
template <class T>
class Requests {
public:
    rx::Single<T> make() {
        return rx::Single<T>::create(
            [this](std::function<void(T)> onSuccess, std::function<void(rx::Error)> onError) {
                Pending<T> pending{std::move(onSuccess), std::move(onError)};
                items_.push_back(pending);
                return rx::Disposable([disposed = pending.disposed] { *disposed = true; });
            });
    }
    std::size_t size() const { return items_.size(); }
    bool empty() const { return items_.empty(); }
    const Pending<T>& operator[](std::size_t i) const { return items_.at(i); }
    const Pending<T>& back() const { return items_.back(); }

private:
    std::vector<Pending<T>> items_;
};

// A photo of `width` by `height` pixels: `color` with a one-pixel black and white checkerboard
// in its top-left quarter, so scaling that blurs shows.
inline AssetImagePtr drawnPhoto(int width, int height, QColor color = QColor(40, 140, 90)) {
    auto image = std::make_shared<kit::photos::Image>();
    image->width = width;
    image->height = height;
    image->stride = std::size_t(width) * 3;
    image->format = kit::photos::Image::Format::rgb888;
    image->bytes.resize(image->stride * std::size_t(height));
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            QColor c = color;
            if (x < width / 2 && y < height / 2) c = (x + y) % 2 ? Qt::black : Qt::white;
            auto* p = &image->bytes[std::size_t(y) * image->stride + std::size_t(x) * 3];
            p[0] = std::uint8_t(c.red());
            p[1] = std::uint8_t(c.green());
            p[2] = std::uint8_t(c.blue());
        }
    }
    return image;
}

inline QImage solidImage(QSize size, QColor color) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(color);
    return image;
}

inline const Address kTowerAddress{"Paris", "France", "Avenue Anatole France", "5", "75007"};

}  // namespace photo_preview_testing
