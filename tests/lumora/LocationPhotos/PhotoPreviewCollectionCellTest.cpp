// One photo of the photos source's grid: the placeholder until its model's image arrives, and
// again once the cell is reused, when a late image of the old model no longer lands.
#include <gtest/gtest.h>

#include "lumora/Scenes/Location/Photos/PhotoPreviewCollectionCell.h"
#include "lumora/Scenes/PhotoLibrary/PhotoCollectionCell.h"
#include "rx/PublishSubject.h"

namespace {

AssetImagePtr picture(int side) {
    auto image = std::make_shared<kit::photos::Image>();
    image->width = side;
    image->height = side;
    image->stride = static_cast<std::size_t>(side) * 3;
    image->format = kit::photos::Image::Format::rgb888;
    image->bytes.assign(image->stride * static_cast<std::size_t>(side), 0x80);
    return image;
}

TEST(PhotoPreviewCollectionCellTest, ShowsItsModelsImageUntilReused) {
    PhotoPreviewCollectionCell cell;
    cell.setAttribute(Qt::WA_DontShowOnScreen);
    cell.show();
    cell.resize(90, 90);
    EXPECT_TRUE(cell.photoImageView()->showsPlaceholder());
    EXPECT_EQ(cell.photoImageView()->geometry(), QRect(0, 0, 90, 90));

    rx::PublishSubject<AssetImagePtr> first;
    cell.setCellModel({"first", first.asObservable(), {}});
    const auto image = picture(8);
    first.onNext(image);
    EXPECT_EQ(cell.photoImageView()->image(), image);

    cell.prepareForReuse();
    EXPECT_TRUE(cell.photoImageView()->showsPlaceholder());
    EXPECT_FALSE(cell.cellModel());
    first.onNext(picture(4));
    EXPECT_TRUE(cell.photoImageView()->showsPlaceholder());

    rx::PublishSubject<AssetImagePtr> second;
    cell.setCellModel({"second", second.asObservable(), {}});
    const auto next = picture(6);
    second.onNext(next);
    EXPECT_EQ(cell.photoImageView()->image(), next);
    EXPECT_EQ(cell.cellModel()->identity, "second");
}

}  // namespace
