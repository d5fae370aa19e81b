/*
 * Checks AlbumsListCell's binding to a cell model made of a name, a thumbnail stream and a
 * selection handler. A PublishRelay plays the thumbnail stream, so the test decides when it
 * answers and can send a late answer after the cell is reused.
 */
#include <gtest/gtest.h>

#include <QLabel>

#include "kit/ui/ActivityIndicator.h"
#include "lumora/Scenes/AlbumsList/AlbumsListCell.h"
#include "rx/PublishRelay.h"

namespace {

// A 2×2 image: a stride of 6 gives 6 bytes per row, and 12 bytes cover both rows, all set to 200.
AssetImagePtr picture() {
    auto image = std::make_shared<kit::photos::Image>();
    image->width = 2;
    image->height = 2;
    image->stride = 6;
    image->bytes.assign(12, 200);
    return image;
}

// The spinner turns until the thumbnail stream answers, whatever the answer; a reused cell
// forgets its album and ignores the old album's late thumbnail.
TEST(AlbumsListCellTest, SpinsUntilTheThumbnailAnswersAndForgetsItsAlbumOnReuse) {
    struct Case {
        const char* name;
        AssetImagePtr answer;
    };
    // Both a real image and a null answer must stop the spinner.
    for (const Case& c : {Case{"an image", picture()}, Case{"none", nullptr}}) {
        SCOPED_TRACE(c.name);
        AlbumsListCell cell;
        rx::PublishRelay<AssetImagePtr> thumbnail;
        cell.setCellModel({"Beach", thumbnail.asObservable(), nullptr});
        EXPECT_EQ(cell.albumNameLabel()->text(), QStringLiteral("Beach"));
        EXPECT_TRUE(cell.activity()->isAnimating());
        thumbnail.accept(c.answer);
        EXPECT_FALSE(cell.activity()->isAnimating());
        EXPECT_EQ(cell.albumImageView()->image(), c.answer);

        cell.prepareForReuse();
        EXPECT_TRUE(cell.albumNameLabel()->text().isEmpty());
        EXPECT_FALSE(cell.albumImageView()->image());
        EXPECT_FALSE(cell.cellModel());
        // A value sent on the old album's relay after reuse must not reach the cell.
        thumbnail.accept(picture());
        EXPECT_FALSE(cell.albumImageView()->image()) << "the old album's binding ended";
    }
}

}  // namespace
