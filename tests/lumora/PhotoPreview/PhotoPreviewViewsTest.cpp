// The preview's small views as they draw: the map snapshot with its red pin, the photo fitted,
// rounded and sharp on a high-density screen, and the place summary's own line for a place
// without an address.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>

#include "PhotoPreview/PhotoPreviewTestSupport.h"
#include "kit/photos/ImageQt.h"
#include "kit/ui/ActivityIndicator.h"
#include "kit/ui/Colors.h"
#include "kit/ui/Strings.h"
#include "lumora/Scenes/Location/LocationView.h"
#include "lumora/Scenes/Location/Photos/Preview/MapSnapshot.h"
#include "lumora/Scenes/Location/Photos/Preview/PreviewImage.h"

namespace {

using namespace photo_preview_testing;

// What `widget` draws at `ratio` device pixels per point.
QImage rendered(QWidget& widget, qreal ratio) {
    QImage image(widget.size() * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

bool reddish(QColor c) {
    return c.red() > 180 && c.green() < 110 && c.blue() < 110;
}

TEST(PhotoPreviewViewsTest, TheMapSnapshotFillsItsSquareWithARedPinOverItsCentre) {
    MapSnapshot view;
    view.resize(50, 50);
    view.setCornerRadius(4);
    view.setImage(solidImage({100, 80}, Qt::darkGreen));
    const QRect pin = view.pinFrame();
    EXPECT_EQ(pin.size(), QSize(20, 20));
    EXPECT_EQ(pin.center(), view.rect().center());

    for (qreal ratio : {1.0, 2.0}) {
        SCOPED_TRACE(ratio);
        const QImage image = rendered(view, ratio);
        const auto at = [&](int x, int y) {
            return image.pixelColor(int(x * ratio), int(y * ratio));
        };
        // The picture covers the square (its wider aspect cropped), the pin stands in the middle.
        EXPECT_EQ(at(5, 25), QColor(Qt::darkGreen));
        EXPECT_EQ(at(25, 5), QColor(Qt::darkGreen));
        int red = 0;
        for (int y = pin.top(); y <= pin.bottom(); ++y)
            for (int x = pin.left(); x <= pin.right(); ++x) red += reddish(at(x, y));
        EXPECT_GT(red, 20);
        for (int y = 0; y < 50; ++y) {
            EXPECT_FALSE(reddish(at(2, y)));
            EXPECT_FALSE(reddish(at(47, y)));
        }
        // Rounded corners leave the very corner undrawn.
        EXPECT_EQ(image.pixelColor(0, 0).alpha(), 0);
    }
}

TEST(PhotoPreviewViewsTest, ThePhotoIsFittedCentredRoundedAndSharpOnADenseScreen) {
    const QImage photo = kit::photos::toQImage(*drawnPhoto(800, 600));
    PreviewImage view;
    view.setImage(photo);
    // A wider view: the photo keeps its aspect, the sides stay empty.
    view.resize(500, 300);
    EXPECT_EQ(view.imageRect(), QRect(50, 0, 400, 300));

    const QImage image = rendered(view, 2);
    EXPECT_EQ(image.pixelColor(40, 300).alpha(), 0);
    EXPECT_EQ(image.pixelColor(960, 300).alpha(), 0);
    // The corner is rounded off; the green part is the photo's.
    EXPECT_EQ(image.pixelColor(101, 1).alpha(), 0);
    EXPECT_EQ(image.pixelColor(700, 500), QColor(40, 140, 90));
    // 400 by 300 points on a screen of two pixels per point are the photo's own pixels: its
    // one-pixel checkerboard stays black and white instead of blurring into grey.
    int sharp = 0;
    for (int x = 200; x < 400; ++x) {
        const int a = qGray(image.pixel(x, 200));
        const int b = qGray(image.pixel(x + 1, 200));
        sharp += std::abs(a - b) > 200;
    }
    EXPECT_GT(sharp, 190);
}

TEST(PhotoPreviewViewsTest, ThePhotoKeepsClicksOnItAndLetsOthersPass) {
    PreviewImage view;
    view.setImage(solidImage({400, 400}, Qt::gray));
    view.resize(300, 100);
    const struct {
        QPoint at;
        bool kept;
    } cases[] = {{{150, 50}, true}, {{10, 50}, false}, {{290, 50}, false}};
    for (const auto& c : cases) {
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(c.at), QPointF(c.at), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        press.setAccepted(false);
        QCoreApplication::sendEvent(&view, &press);
        EXPECT_EQ(press.isAccepted(), c.kept) << c.at.x();
    }
}

TEST(PhotoPreviewViewsTest, ThePlaceSummarySaysSoWhenNoAddressWasFound) {
    LocationViewHosting hosting;
    hosting.resize(240, 60);
    hosting.show();
    LocationView& view = *hosting.hostedView();
    EXPECT_TRUE(view.placeholder()->isVisible());
    EXPECT_FALSE(view.noAddressLine()->isVisible());

    hosting.setAddressNotFound(true);
    EXPECT_TRUE(hosting.isAddressNotFound());
    EXPECT_FALSE(view.placeholder()->isVisible());
    EXPECT_TRUE(view.noAddressLine()->isVisible());
    EXPECT_EQ(view.noAddressLine()->text().toStdString(), kit::ui::localized("NO_ADDRESS_FOUND"));
    EXPECT_TRUE(view.lines().empty());

    // An address that arrives after all wins over the line.
    hosting.setAddress(kTowerAddress);
    EXPECT_FALSE(view.noAddressLine()->isVisible());
    EXPECT_FALSE(view.placeholder()->isVisible());
    EXPECT_EQ(view.lines().size(), 3u);

    hosting.setAddress(std::nullopt);
    hosting.setAddressNotFound(false);
    EXPECT_TRUE(view.placeholder()->isVisible());
    EXPECT_FALSE(view.noAddressLine()->isVisible());
}

TEST(PhotoPreviewViewsTest, ThePlaceSummaryShowsTheSnapshotWithItsPin) {
    LocationViewHosting hosting;
    hosting.resize(240, 60);
    hosting.show();
    hosting.setMapSnapshot(solidImage({100, 100}, Qt::darkGreen));
    MapSnapshot* snapshot = hosting.hostedView()->snapshotView();
    ASSERT_TRUE(snapshot->isVisible());
    EXPECT_EQ(snapshot->size(), QSize(50, 50));
    const QImage drawn = snapshot->grab().toImage();
    int red = 0;
    for (int y = 0; y < drawn.height(); ++y)
        for (int x = 0; x < drawn.width(); ++x) red += reddish(drawn.pixelColor(x, y));
    EXPECT_GT(red, 20);
    EXPECT_EQ(drawn.pixelColor(5, 25), QColor(Qt::darkGreen));
}

}  // namespace
