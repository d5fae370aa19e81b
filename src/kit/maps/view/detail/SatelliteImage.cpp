/*
 * Gives the map a satellite look by resampling an equirectangular world image into the camera's
 * Mercator view. The texture is loaded once per process, from the map data folders or else a fixed
 * system path. It is stored as RGB32 so render() can read its scanlines directly as QRgb. render()
 * fills each target pixel with a bilinear blend of four texture pixels.
 */
#include "kit/maps/view/detail/SatelliteImage.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <vector>

#include "kit/maps/MapData.h"

namespace kit::maps::detail {

namespace {

constexpr const char* kSystemTexture =
    "/usr/share/marble/data/maps/earth/bluemarble/bluemarble.jpg";

// Fixed-point blend with weight f / 256: f 0 gives a, 256 gives b, and 64 gives three quarters a
// and one quarter b.
inline QRgb mix(QRgb a, QRgb b, int f) {  // f in 0..256
    const int g = 256 - f;
    return qRgb((qRed(a) * g + qRed(b) * f) >> 8, (qGreen(a) * g + qGreen(b) * f) >> 8,
                (qBlue(a) * g + qBlue(b) * f) >> 8);
}

}  // namespace

std::shared_ptr<const SatelliteImage> SatelliteImage::open(const std::filesystem::path& file) {
    QImage image(QString::fromStdString(file.string()));
    if (image.isNull()) return nullptr;
    return fromImage(std::move(image));
}

std::shared_ptr<const SatelliteImage> SatelliteImage::shared() {
    static std::once_flag once;
    static std::shared_ptr<const SatelliteImage> image;
    std::call_once(once, [] {
        if (const auto file = mapDataFile("bluemarble.jpg")) image = open(*file);
        // The system path is tried only when the bundled image is missing or unreadable. If both
        // fail, the shared image stays null.
        if (!image) image = open(kSystemTexture);
    });
    return image;
}

std::shared_ptr<const SatelliteImage> SatelliteImage::fromImage(QImage equirectangular) {
    auto image = std::make_shared<SatelliteImage>();
    image->texture_ = equirectangular.convertToFormat(QImage::Format_RGB32);
    return image;
}

void SatelliteImage::render(QImage& target, const MapCamera& camera) const {
    if (target.isNull() || texture_.isNull()) return;
    const int width = target.width();
    const int height = target.height();
    // Target pixels per view point, so a target twice the view width samples at half-point steps.
    const double ratio = width / std::max(camera.viewSize.width(), 1.0);
    const int tw = texture_.width();
    const int th = texture_.height();

    // Longitude is linear in x, so each column's source position is computed once.
    std::vector<int> x0(width), x1(width), fx(width);
    for (int x = 0; x < width; ++x) {
        const MapPoint p = camera.mapPointAt({(x + 0.5) / ratio, 0});
        // Texture x in pixels, shifted half a pixel to sample pixel centres and wrapped around the
        // world. With tw 2048 and p.x 0.25, u is 511.5, so pixels 511 and 512 blend with fx 128;
        // at the seam, pixel tw - 1 blends with pixel 0.
        double u = (p.x - std::floor(p.x)) * tw - 0.5;
        if (u < 0) u += tw;
        const int i = static_cast<int>(std::floor(u));
        x0[x] = i % tw;
        x1[x] = (i + 1) % tw;
        fx[x] = static_cast<int>((u - i) * 256);
    }
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<QRgb*>(target.scanLine(y));
        const MapPoint p = camera.mapPointAt({0, (y + 0.5) / ratio});
        // Mercator rows are not linear in latitude, so each row goes through its latitude to
        // texture row (90 - latitude) / 180 × height. Rows beyond the map are clamped and repeat
        // the polar edge.
        const double latitude = coordinateForMapPoint({0, std::clamp(p.y, 0.0, 1.0)}).latitude;
        const double v = std::clamp((90.0 - latitude) / 180.0 * th - 0.5, 0.0, th - 1.0);
        const int y0 = static_cast<int>(v);
        const int y1 = std::min(y0 + 1, th - 1);
        const int fy = static_cast<int>((v - y0) * 256);
        const auto* top = reinterpret_cast<const QRgb*>(texture_.constScanLine(y0));
        const auto* bottom = reinterpret_cast<const QRgb*>(texture_.constScanLine(y1));
        for (int x = 0; x < width; ++x) {
            row[x] = mix(mix(top[x0[x]], top[x1[x]], fx[x]),
                         mix(bottom[x0[x]], bottom[x1[x]], fx[x]), fy);
        }
    }
}

}  // namespace kit::maps::detail
