// The menu row: where its title lies with and without images, the priorities that decide it,
// its colours, and that a reused row shows nothing of the row before.
#include <gtest/gtest.h>

#include <QLabel>

#include "kit/ui/Colors.h"
#include "kit/ui/View.h"
#include "lumora/Scenes/Settings/RowMenuCell.h"

namespace {

// Width used for every cell, so margin positions can be checked in absolute pixels.
constexpr int kWidth = 360;

// Builds a row with fixed text; a nullopt image name means no image on that side.
RowMenuCellViewModel model(std::optional<std::string> left, std::optional<std::string> right) {
    RowMenuCellViewModel row;
    row.text = "Contact support";
    row.leftImage = std::move(left);
    row.rightImage = std::move(right);
    return row;
}

TEST(RowMenuCellTest, TitleKeepsToTheMarginsOrToTheImages) {
    const struct {
        const char* name;
        std::optional<std::string> left;
        std::optional<std::string> right;
        // Each side holds one constraint at 1000 and the other at 250. A side's image moves the
        // 1000 from the margin constraint to the image constraint, independently of the other
        // side.
        int leadingMargin, leadingImage, trailingMargin, trailingImage;  // priorities
    } cases[] = {
        {"no images", {}, {}, 1000, 250, 1000, 250},
        {"right image", {}, "chevron.right", 1000, 250, 250, 1000},
        {"left image", "star.fill", {}, 250, 1000, 1000, 250},
        {"both", "star.fill", "chevron.right", 250, 1000, 250, 1000},
    };
    for (const auto& c : cases) {
        // Labels any failure with the case name.
        SCOPED_TRACE(c.name);
        RowMenuCell cell;
        cell.resize(kWidth, RowMenuCell::kHeight);
        cell.setViewModel(model(c.left, c.right));
        // Showing the cell applies layout, so the geometry and isVisible checks are meaningful.
        cell.show();
        EXPECT_EQ(cell.textLeadingCellMarginConstraint.priority, c.leadingMargin);
        EXPECT_EQ(cell.textLeadingImageTrailingConstraint.priority, c.leadingImage);
        EXPECT_EQ(cell.textTrailingCellMarginConstraint.priority, c.trailingMargin);
        EXPECT_EQ(cell.textTrailingRightImageConstraint.priority, c.trailingImage);
        EXPECT_EQ(cell.leftImageView()->isVisible(), c.left.has_value());
        EXPECT_EQ(cell.rightImageView()->isVisible(), c.right.has_value());

        const QRect title = cell.rowTextLabel()->geometry();
        if (c.left) {
            // With a left image, the title starts past the image's right edge.
            EXPECT_GT(title.left(), cell.leftImageView()->geometry().right());
            EXPECT_FALSE(cell.leftImageView()->pixmap().isNull());
        } else {
            EXPECT_EQ(title.left(), RowMenuCell::kMargin);
        }
        if (c.right) {
            // QRect::right() is left + width - 1, so adding 1 gives the exclusive edge. The title
            // must end exactly kImageSpacing before the right image.
            EXPECT_EQ(title.right() + 1 + RowMenuCell::kImageSpacing,
                      cell.rightImageView()->geometry().left());
            EXPECT_FALSE(cell.rightImageView()->pixmap().isNull());
        } else {
            // With no right image, the exclusive right edge is kWidth minus the margin.
            EXPECT_EQ(title.right() + 1, kWidth - RowMenuCell::kMargin);
        }
        EXPECT_TRUE(cell.rect().contains(title));
    }
}

TEST(RowMenuCellTest, ColoursFollowTheModelAndCleaningRestoresTheDefaults) {
    RowMenuCell cell;
    cell.resize(kWidth, RowMenuCell::kHeight);
    const QColor label = kit::ui::namedColor("label");
    const QColor background = kit::ui::namedColor("secondarySystemBackground");
    // A new cell starts with no text and the default background.
    EXPECT_EQ(cell.rowTextLabel()->text(), QString()) << "clean from the start";
    EXPECT_EQ(kit::ui::backgroundColor(&cell), background);

    RowMenuCellViewModel row = model("star.fill", "chevron.right");
    // The content colour drives both the title colour and the image tint.
    row.contentColor = QColor(0xFF, 0x3B, 0x30);
    row.backgroundColor = QColor(0x10, 0x20, 0x30);
    row.detail = "On";
    cell.setViewModel(row);
    EXPECT_EQ(cell.rowTextLabel()->palette().color(QPalette::WindowText), *row.contentColor);
    EXPECT_EQ(kit::ui::backgroundColor(&cell), *row.backgroundColor);
    // The images are tinted with the content colour.
    const QImage tinted = cell.rightImageView()->pixmap().toImage();
    bool red = false;
    // Scans for any nearly opaque pixel with red above 200 and green below 120, and stops at the
    // first one found.
    for (int y = 0; y < tinted.height() && !red; ++y)
        for (int x = 0; x < tinted.width() && !red; ++x)
            red = tinted.pixelColor(x, y).alpha() > 200 && tinted.pixelColor(x, y).red() > 200 &&
                  tinted.pixelColor(x, y).green() < 120;
    EXPECT_TRUE(red);
    // A detail string makes the cell grow to the detail height.
    EXPECT_EQ(cell.sizeHint().height(), RowMenuCell::kHeightWithDetail);

    // Reuse must return every setting above to its default: model, text, images, detail
    // visibility, colours, constraint priorities and height.
    cell.prepareForReuse();
    EXPECT_EQ(cell.viewModel(), std::nullopt);
    EXPECT_EQ(cell.rowTextLabel()->text(), QString());
    EXPECT_TRUE(cell.leftImageView()->pixmap().isNull());
    EXPECT_TRUE(cell.rightImageView()->pixmap().isNull());
    EXPECT_FALSE(cell.detailLabel()->isVisibleTo(&cell));
    EXPECT_EQ(cell.rowTextLabel()->palette().color(QPalette::WindowText), label);
    EXPECT_EQ(kit::ui::backgroundColor(&cell), background);
    EXPECT_EQ(cell.textLeadingCellMarginConstraint.priority, 1000);
    EXPECT_EQ(cell.textTrailingRightImageConstraint.priority, 250);
    EXPECT_EQ(cell.sizeHint().height(), RowMenuCell::kHeight);
}

}  // namespace
