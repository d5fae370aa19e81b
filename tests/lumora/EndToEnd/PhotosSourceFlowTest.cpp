// Taking the location of another photo from the real window: the photos source lists only the
// photos with a place, its preview shows where that is, and the place taken from it is written
// into the chosen photos. Files are read back with exiftool.
#include <gtest/gtest.h>

#include <QLabel>

#include "EndToEnd/LocationFlowFixture.h"
#include "kit/ui/Button.h"
#include "kit/ui/CollectionView.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/SegmentedControl.h"
#include "lumora/Scenes/Location/LocationController.h"
#include "lumora/Scenes/Location/LocationView.h"
#include "lumora/Scenes/Location/Photos/LocationPhotosController.h"
#include "lumora/Scenes/Location/Photos/PhotoPreviewCollectionCell.h"
#include "lumora/Scenes/Location/Photos/Preview/MapSnapshot.h"
#include "lumora/Scenes/Location/Photos/Preview/PhotoPreviewController.h"
#include "lumora/Scenes/Location/Photos/Preview/PhotoPreviewScreen.h"
#include "lumora/Scenes/Location/Photos/Preview/PreviewImage.h"
#include "lumora/Views/ConfirmSelection.h"

namespace {

using namespace app_window_test;

class PhotosSourceFlowTest : public LocationFlowTest {
protected:
    LocationPhotosController* photos() const {
        return dynamic_cast<LocationPhotosController*>(source());
    }
    // The preview, while it is the top-most screen (its own content is a child of it).
    PhotoPreviewController* preview() const {
        kit::ui::ViewController* top = delegate_->topViewController();
        while (top && !dynamic_cast<PhotoPreviewController*>(top)) top = top->parent();
        return dynamic_cast<PhotoPreviewController*>(top);
    }

    // The "Photos" segment, until its grid has loaded.
    void showPhotos() {
        kit::ui::SegmentedControl* segments = location()->locationSourceSegmentedControl();
        click(segments, segments->segmentRect(2).center());
        ASSERT_TRUE(waitUntil([&] {
            return photos() && photos()->grid()->cellCount() > 0 &&
                   !photos()->blurCoverView()->isVisible();
        })) << "the photos source never showed its photos";
    }
};

QString joined(const std::vector<QLabel*>& lines) {
    QStringList texts;
    for (QLabel* line : lines) texts << line->text();
    return texts.join(u'\n');
}

TEST_F(PhotosSourceFlowTest, ThePlaceOfAnotherPhotoIsPreviewedTakenAndWritten) {
    ASSERT_NO_FATAL_FAILURE(choosePhotos({0, 1}));
    const auto files = selectedFiles();
    ASSERT_NO_FATAL_FAILURE(openLocation());
    ASSERT_NO_FATAL_FAILURE(showPhotos());
    // Only the two photos taken at the tower have a place; the three without stay out.
    EXPECT_EQ(photos()->grid()->cellCount(), 2);
    EXPECT_FALSE(location()->confirmSelectionView()->isActionEnabled());

    click(photos()->cellAt(0));
    ASSERT_TRUE(waitUntil([&] { return preview() && preview()->screen(); })) << "no preview";
    PhotoPreviewScreen* shown = preview()->screen();
    ASSERT_TRUE(waitUntil([&] {
        return !shown->photoView()->image().isNull() &&
               shown->locationView()->address().has_value() && shown->useButton()->isEnabled();
    })) << "the preview never showed the photo with its address";
    EXPECT_TRUE(joined(shown->locationView()->hostedView()->lines()).contains(u"Paris"))
        << joined(shown->locationView()->hostedView()->lines()).toStdString();
    // The summary has grown to hold the address and the whole map beside it.
    LocationViewHosting* summary = shown->locationView();
    EXPECT_TRUE(waitUntil([&] {
        const QRect map = summary->hostedView()->snapshotView()->geometry();
        return summary->hostedView()->snapshotView()->isVisible() &&
               summary->hostedView()->rect().contains(map) && summary->rect().contains(map);
    })) << "the map beside the address is cut off";
    // Looking does not choose.
    EXPECT_FALSE(location()->confirmSelectionView()->isActionEnabled());

    const std::size_t before = events_->events.size();
    click(shown->useButton());
    ASSERT_TRUE(waitUntil([&] {
        return !preview() && location() && location()->confirmSelectionView()->isActionEnabled();
    })) << "the preview never closed with the photo's place selected";
    EXPECT_EQ(events_->names(before),
              std::vector<std::string>{"location_screen_photo_preview_location_selected"});

    ASSERT_NO_FATAL_FAILURE(confirmUpdate());
    for (const auto& file : files) {
        const auto gps = gpsOf(file);
        ASSERT_TRUE(gps) << file;
        EXPECT_NEAR(gps->latitude, 48.8584, 1e-6);
        EXPECT_NEAR(gps->longitude, 2.2945, 1e-6);
    }
}

}  // namespace
