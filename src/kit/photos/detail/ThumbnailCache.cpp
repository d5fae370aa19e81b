#include "kit/photos/detail/ThumbnailCache.h"

#include <unistd.h>

#include <QBuffer>
#include <QCryptographicHash>
#include <QImageReader>
#include <atomic>
#include <fstream>
#include <iterator>
#include <vector>

#include "kit/photos/detail/JpegDecode.h"

namespace kit::photos::detail {
namespace fs = std::filesystem;
namespace {

constexpr int kJpegQuality = 85;

std::optional<std::vector<std::uint8_t>> readAll(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

std::optional<QImage> decodeEntry(const fs::path& file) {
    const auto bytes = readAll(file);
    if (!bytes || bytes->empty()) return std::nullopt;
    if (file.extension() == ".jpg") {
        auto decoded = decodeJpeg(bytes->data(), bytes->size(), {}, ContentMode::aspectFit, false);
        if (!decoded) return std::nullopt;
        return decoded->image;
    }
    QImage image;
    if (!image.loadFromData(bytes->data(), static_cast<int>(bytes->size()), "PNG")) {
        return std::nullopt;
    }
    return image;
}

}  // namespace

ThumbnailCache::ThumbnailCache(fs::path folder) : folder_(std::move(folder)) {}

std::string ThumbnailCache::keyFor(const std::string& identifier, PixelSize target,
                                   ContentMode mode, std::uintmax_t fileSize,
                                   fs::file_time_type modified) {
    const std::string material =
        identifier + '|' + std::to_string(target.width) + 'x' + std::to_string(target.height) +
        '|' + (mode == ContentMode::aspectFill ? "cover" : "fit") + '|' + std::to_string(fileSize) +
        '|' + std::to_string(modified.time_since_epoch().count());
    const QByteArray hash = QCryptographicHash::hash(
        QByteArray(material.data(), static_cast<qsizetype>(material.size())),
        QCryptographicHash::Sha256);
    return hash.toHex().left(40).toStdString();
}

std::optional<QImage> ThumbnailCache::load(const std::string& key) const {
    for (const char* extension : {".jpg", ".png"}) {
        const fs::path file = folder_ / (key + extension);
        std::error_code ec;
        if (!fs::exists(file, ec)) continue;
        if (auto image = decodeEntry(file)) return image;
        fs::remove(file, ec);
    }
    return std::nullopt;
}

bool ThumbnailCache::store(const std::string& key, const QImage& image) const {
    std::vector<std::uint8_t> bytes;
    const bool alpha = image.hasAlphaChannel();
    if (alpha) {
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        if (!image.save(&buffer, "PNG")) return false;
        bytes.assign(png.begin(), png.end());
    } else {
        auto jpeg = encodeJpeg(image, kJpegQuality);
        if (!jpeg) return false;
        bytes = std::move(*jpeg);
    }
    std::error_code ec;
    fs::create_directories(folder_, ec);
    static std::atomic<unsigned> counter{0};
    const fs::path final = folder_ / (key + (alpha ? ".png" : ".jpg"));
    const fs::path temp = folder_ / ("." + key + "." + std::to_string(::getpid()) + "." +
                                     std::to_string(counter++) + ".tmp");
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
        if (!out.flush()) {
            fs::remove(temp, ec);
            return false;
        }
    }
    fs::rename(temp, final, ec);
    if (ec) {
        fs::remove(temp, ec);
        return false;
    }
    return true;
}

}  // namespace kit::photos::detail
