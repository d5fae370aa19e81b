/*
 * Checks that renderMapGallery writes a readable PNG into the gallery directory for each map type
 * at city and country zoom, plus an 80-point snapshot, and returns each path it wrote.
 */
#include <gtest/gtest.h>

#include <QFileInfo>
#include <QImage>

#include "kit/maps/view/MapGallery.h"

namespace kit::maps {
namespace {

TEST(MapGalleryTest, WritesEveryMapTypeAtBothZoomsAndTheSnapshots) {
    const QStringList files = renderMapGallery(QStringLiteral(LUMORA_MAP_GALLERY_DIR));
    for (const char* name :
         {"map-standard-city", "map-satellite-city", "map-hybrid-city", "map-standard-country",
          "map-satellite-country", "map-hybrid-country", "snapshot-80"}) {
        const QString path = QStringLiteral(LUMORA_MAP_GALLERY_DIR "/") +
                             QString::fromLatin1(name) + QStringLiteral(".png");
        EXPECT_TRUE(files.contains(path)) << name;
        const QImage image(path);
        ASSERT_FALSE(image.isNull()) << name;
        EXPECT_GT(image.width(), 0);
    }
    // The snapshot is 80 points drawn at scale 2, so its pixel size doubles to 160 by 160.
    EXPECT_EQ(QImage(QStringLiteral(LUMORA_MAP_GALLERY_DIR "/snapshot-80.png")).size(),
              QSize(160, 160));
}

}  // namespace
}  // namespace kit::maps
