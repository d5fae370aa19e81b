/*
 * Builds a private sandbox for the gallery. The constructor points the XDG config, data and cache
 * variables into a temporary folder and writes 21 JPEG sample photos into two album folders under
 * root(). app() then makes app delegates whose photo library reads that folder and gets a fixed
 * grant at once. Each delegate gets its own index database, numbered by indexes_, and is kept in
 * apps_, so the reference it returns stays valid as long as the SampleLibrary. samplePicture draws
 * the scene for both the photo files and the in-memory thumbnails, so index i shows the same
 * landscape in both, only at a different size.
 */
#include "gallery/SampleLibrary.h"

#include <QColor>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <chrono>
#include <cstdlib>

#include "di/Container.h"
#include "kit/maps/view/TileService.h"
#include "kit/photos/PhotoLibrary.h"
#include "kit/services/UserDefaults.h"
#include "lumora/AppDelegate.h"
#include "lumora/Platform/PhotoLibrary/SmartAlbumTitles.h"

namespace gallery {
namespace {

namespace fs = std::filesystem;
using kit::photos::FolderGrant;

// A landscape in the colours of a time of day: sky, sun and two hills.
QImage samplePicture(int index, QSize size) {
    QImage image(size, QImage::Format_RGB888);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // The hue advances 47 degrees per index and wraps: index 8 gives 376 % 360 = 16. The sky fades
    // from that hue to one 30 degrees further on.
    const int hue = (index * 47) % 360;
    QLinearGradient sky(0, 0, 0, size.height());
    sky.setColorAt(0, QColor::fromHsl(hue, 150, 150));
    sky.setColorAt(1, QColor::fromHsl((hue + 30) % 360, 170, 215));
    painter.fillRect(image.rect(), sky);
    const double w = size.width();
    const double h = size.height();
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(255, 244, 214));
    // The sun moves right in six steps of 8% of the width: index 0 sits at 25%, index 5 at 65%,
    // and index 6 is back at 25%. Both radii are taken from the width, so it stays round.
    painter.drawEllipse(QPointF(w * (0.25 + 0.08 * (index % 6)), h * 0.3), w * 0.09, w * 0.09);
    QPainterPath far;
    far.moveTo(0, h * 0.65);
    // The far hill's crest height repeats every four indices, so neighbouring pictures differ in
    // outline as well as colour.
    far.quadTo(w * 0.35, h * (0.42 + 0.03 * (index % 4)), w, h * 0.6);
    far.lineTo(w, h);
    far.lineTo(0, h);
    painter.setBrush(QColor::fromHsl((hue + 140) % 360, 70, 95));
    painter.drawPath(far);
    QPainterPath near;
    near.moveTo(0, h * 0.82);
    near.quadTo(w * 0.7, h * 0.62, w, h * 0.8);
    near.lineTo(w, h);
    near.lineTo(0, h);
    painter.setBrush(QColor::fromHsl((hue + 120) % 360, 90, 60));
    painter.drawPath(near);
    return image;
}

void writePhoto(const fs::path& file, int index, std::chrono::system_clock::time_point taken) {
    // This overload of create_directories throws filesystem_error when the folder cannot be made.
    fs::create_directories(file.parent_path());
    samplePicture(index, QSize(640, 480)).save(QString::fromStdString(file.string()), "JPEG", 85);
    // Without EXIF the library dates a photo by its file time.
    std::error_code ignored;
    // The age is measured on system_clock and then subtracted from the filesystem clock's now,
    // because the two clocks need not share an epoch. A photo taken 30 h ago gets a file time 30 h
    // before now.
    const auto age = std::chrono::system_clock::now() - taken;
    fs::last_write_time(file,
                        fs::file_time_type::clock::now() -
                            std::chrono::duration_cast<fs::file_time_type::duration>(age),
                        ignored);
}

}  // namespace

SampleLibrary::SampleLibrary() {
    // With no temporary folder, the environment is left untouched and nothing is drawn; isValid()
    // reports false.
    if (!directory_.isValid()) return;
    const fs::path base = directory_.path().toStdString();
    // The third argument of setenv (1) overwrites any value the user had, so settings, indexes and
    // caches land in the temporary folder. This is done before app() can be called on this object.
    for (const auto& [variable, name] :
         {std::pair{"XDG_CONFIG_HOME", "config"}, std::pair{"XDG_DATA_HOME", "data"},
          std::pair{"XDG_CACHE_HOME", "cache"}}) {
        ::setenv(variable, (base / name).c_str(), 1);
    }
    ::unsetenv("LUMORA_LIBRARY_DIR");
    const auto now = std::chrono::system_clock::now();
    // 14 + 7 = 21 photos. index runs across both albums, so Trips holds IMG_1040 to IMG_1053 and
    // Garden holds IMG_1054 to IMG_1060.
    const std::pair<const char*, int> albums[] = {{"Trips", 14}, {"Garden", 7}};
    int index = 0;
    for (const auto& [album, count] : albums) {
        for (int i = 0; i < count; ++i, ++index) {
            // Each photo is 30 h older than the one before: index 0 is 30 h old and index 20 is
            // 630 h old, so lower numbers are newer.
            writePhoto(folder(album) / ("IMG_" + std::to_string(1040 + index) + ".jpg"), index,
                       now - std::chrono::hours(30 * (index + 1)));
        }
    }
}

SampleLibrary::~SampleLibrary() = default;

fs::path SampleLibrary::root() const {
    return fs::path(directory_.path().toStdString()) / "Pictures";
}

fs::path SampleLibrary::folder(const char* name) const {
    return root() / name;
}

// folders is used only for Access::limited. Access::declined keeps the default-constructed
// FolderGrant.
AppDelegate& SampleLibrary::app(Access access, std::vector<fs::path> folders) {
    auto delegate = std::make_unique<AppDelegate>();
    FolderGrant grant;
    if (access == Access::whole) grant = {FolderGrant::Scope::wholeLibrary, {root()}};
    if (access == Access::limited)
        grant = {FolderGrant::Scope::selectedFolders, std::move(folders)};
    kit::photos::PhotoLibraryOptions options;
    // The pre-increment gives index-1.sqlite, index-2.sqlite and so on, so no two apps share an
    // index.
    options.databaseFile = fs::path(directory_.path().toStdString()) /
                           ("index-" + std::to_string(++indexes_) + ".sqlite");
    options.picturesFolder = root();
    options.watchFolders = false;
    // The prompt replies at once with its own copy of grant, so no dialog waits for an answer.
    options.prompt = [grant](std::function<void(FolderGrant)> reply) { reply(grant); };
    options.smartAlbumTitle = localizedSmartAlbumTitle;
    delegate->dependencyContainer()->registerFactory<kit::photos::PhotoLibrary>(
        di::Scope::container,
        [options](di::Resolver&) { return std::make_shared<kit::photos::PhotoLibrary>(options); });
    // The pictures show the offline map alone, the same on every machine, online or not.
    if (auto defaults = delegate->dependencyContainer()->resolve<kit::services::UserDefaults>()) {
        for (auto type : {kit::maps::MapType::standard, kit::maps::MapType::satellite,
                          kit::maps::MapType::hybrid})
            defaults.value()->setString(kit::maps::tileSettingsKey(type), {});
    }
    // The delegate is owned through a unique_ptr, so its address stays put when apps_ grows and
    // the returned reference remains valid.
    apps_.push_back(std::move(delegate));
    return *apps_.back();
}

std::vector<AssetImagePtr> SampleLibrary::thumbnails(std::size_t count) {
    std::vector<AssetImagePtr> images;
    for (std::size_t i = 0; i < count; ++i) {
        const QImage picture = samplePicture(static_cast<int>(i), QSize(300, 300))
                                   .convertToFormat(QImage::Format_RGB888);
        auto image = std::make_shared<kit::photos::Image>();
        image->width = picture.width();
        image->height = picture.height();
        // Rows are packed tightly at 3 bytes per pixel: 300 × 3 = 900 bytes per row and 270000
        // bytes in all. Copying row by row drops any padding QImage adds to align its scanlines.
        image->stride = static_cast<std::size_t>(picture.width()) * 3;
        image->format = kit::photos::Image::Format::rgb888;
        image->bytes.resize(image->stride * static_cast<std::size_t>(picture.height()));
        for (int y = 0; y < picture.height(); ++y) {
            std::copy_n(picture.constScanLine(y), image->stride,
                        image->bytes.begin() + static_cast<std::ptrdiff_t>(image->stride * y));
        }
        images.push_back(std::move(image));
    }
    return images;
}

}  // namespace gallery
