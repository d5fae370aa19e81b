// The window's icon when no icon theme supplies one: the copy built into the executable, drawn
// by Qt's own SVG renderer.
#include <gtest/gtest.h>

#include <QColor>
#include <QIcon>
#include <QImage>

#include "AppIcon.h"

namespace {

TEST(AppIconTest, BuiltInIconDrawsAPinOverAPhotoInLumoraBlue) {
    // No theme folders, so an installed copy cannot stand in for the built-in one.
    QIcon::setThemeSearchPaths({});
    QIcon::setFallbackSearchPaths({});
    const QIcon icon = cli::applicationIcon();
    ASSERT_FALSE(icon.isNull());
    const QImage image = icon.pixmap(QSize(128, 128)).toImage();
    ASSERT_EQ(image.size(), QSize(128, 128));

    const struct {
        const char* what;
        QPoint at;
        QColor color;
    } points[] = {
        {"pin", {92, 22}, QColor(0x1F, 0x6F, 0xDB)},
        {"hole of the pin", {92, 41}, Qt::white},
        {"photo frame", {12, 80}, QColor(0x1F, 0x6F, 0xDB)},
        {"mat of the photo", {16, 80}, Qt::white},
        {"sky of the photo", {55, 55}, QColor(0xD5, 0xE5, 0xFB)},
        {"corner outside the drawing", {2, 2}, Qt::transparent},
    };
    for (const auto& point : points) {
        SCOPED_TRACE(point.what);
        const QColor seen = image.pixelColor(point.at);
        EXPECT_EQ(seen.alpha(), point.color.alpha());
        if (point.color.alpha() == 0) continue;
        EXPECT_NEAR(seen.red(), point.color.red(), 4);
        EXPECT_NEAR(seen.green(), point.color.green(), 4);
        EXPECT_NEAR(seen.blue(), point.color.blue(), 4);
    }
}

}  // namespace
