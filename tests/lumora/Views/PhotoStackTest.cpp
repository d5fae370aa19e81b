/*
 * Checks PhotoStack's card layout, its size and rendered fan, ActionButton's capsule and enabled
 * state, and SelectPhotoStack's empty and filled looks. PhotoStack is built from a stack size, a
 * font size, a direction and a corner radius; cards() reports, bottom card first, which images are
 * drawn, each card's offset from the top card and its opacity. The static cards(count, direction)
 * computes the same layout without a widget. Pixel checks draw with views_testing::render on a
 * transparent canvas, so alpha 0 means nothing was painted there.
 */
#include <gtest/gtest.h>

#include <QLabel>

#include "ViewsTestSupport.h"
#include "kit/ui/Colors.h"
#include "kit/ui/Strings.h"
#include "lumora/Views/ActionButton.h"
#include "lumora/Views/PhotoStack.h"
#include "lumora/Views/SelectPhotoStack.h"

namespace {

using views_testing::render;
using views_testing::solidImage;
using views_testing::solidImages;
using Direction = PhotoStack::StackDirection;

TEST(PhotoStackTest, LargeSelectionDrawsTheLastTwentyWithFadingLowerCards) {
    PhotoStack stack(150, 48, Direction::topLeft, 10);
    // 25 images but only the last 20 are drawn, so the list covers image indices 5 to 24.
    stack.setOriginalImages(solidImages(25, Qt::red));

    const auto cards = stack.cards();
    ASSERT_EQ(cards.size(), 20u);
    EXPECT_EQ(cards.front().imageIndex, 5u);  // the first five are left out
    EXPECT_EQ(cards.back().imageIndex, 24u);  // the last image is on top
    EXPECT_EQ(stack.countText(), QStringLiteral("25"));

    // Opacity by position from the top card.
    const std::vector<std::pair<int, double>> opacities = {{1, 1.0}, {4, 1.0},  {5, 0.5}, {6, 0.4},
                                                           {9, 0.1}, {10, 0.0}, {20, 0.0}};
    for (const auto& [k, opacity] : opacities) {
        // Cards run from bottom to top, so the k-th from the top sits at size − k.
        const auto& card = cards[cards.size() - static_cast<std::size_t>(k)];
        EXPECT_EQ(card.k, k);
        EXPECT_NEAR(card.opacity, opacity, 1e-9) << "card " << k;
    }
}

TEST(PhotoStackTest, CardsFanOutLeftAndUpOrDownByTenPerCard) {
    struct Case {
        Direction direction;
        std::size_t count;
        QPointF bottomCardOffset;
    };
    // Each card below the top one shifts ten points left and ten up (topLeft) or down
    // (bottomLeft); three cards put the bottom card two steps away, at (−20, ∓20).
    const Case cases[] = {
        {Direction::topLeft, 1, {0, 0}},
        {Direction::bottomLeft, 1, {0, 0}},
        {Direction::topLeft, 3, {-20, -20}},
        {Direction::bottomLeft, 3, {-20, 20}},
    };
    for (const Case& c : cases) {
        const auto cards = PhotoStack::cards(c.count, c.direction);
        ASSERT_EQ(cards.size(), c.count);
        EXPECT_EQ(cards.front().offset, c.bottomCardOffset) << c.count;
        EXPECT_EQ(cards.back().offset, QPointF(0, 0));
        EXPECT_EQ(cards.back().opacity, 1.0);
    }
    // A count of zero yields no cards at all.
    EXPECT_TRUE(PhotoStack::cards(0, Direction::topLeft).empty());
}

TEST(PhotoStackTest, SingleImageIsOneUnshiftedCardCountingOne) {
    PhotoStack stack(54, 24, Direction::bottomLeft, 10);
    stack.setOriginalImages({solidImage(Qt::red)});
    EXPECT_EQ(stack.countText(), QStringLiteral("1"));
    // One card needs no fan room, so the size hint is just the 54-point stack.
    EXPECT_EQ(stack.sizeHint(), QSize(54, 54));
    stack.resize(stack.sizeHint());
    EXPECT_EQ(stack.frameRect(), QRectF(0, 0, 54, 54));
}

// The lower cards show where they fan out to, and only there; the widget makes room for them.
TEST(PhotoStackTest, RendersTheFanOnTheSideOfItsDirection) {
    for (const Direction direction : {Direction::topLeft, Direction::bottomLeft}) {
        PhotoStack stack(60, 12, direction, 10);
        stack.setOriginalImages({solidImage(Qt::blue), solidImage(Qt::blue), solidImage(Qt::red)});
        const QImage image = render(stack);
        // Two lower cards at ten points each widen the 60-point stack by 20 both ways: 80 × 80.
        ASSERT_EQ(image.size(), QSize(80, 80));
        const QRectF frame = stack.frameRect();
        // The top card moves right by 20 to leave fan room on the left; it also moves down by 20
        // for topLeft and stays at 0 for bottomLeft.
        EXPECT_EQ(frame.left(), 20);
        EXPECT_EQ(frame.top(), direction == Direction::topLeft ? 20 : 0);

        // The top card: red, away from the count in its middle.
        EXPECT_EQ(image.pixelColor(frame.left() + 50, frame.top() + 8).rgb(),
                  QColor(Qt::red).rgb());
        // The bottom card peeks out 15 points beside the top card, above or below it.
        const int peekY = direction == Direction::topLeft ? 4 : 76;
        // At x 5 the top card is absent, and at y 77 (topLeft) or y 3 (bottomLeft) the bottom card
        // is too, so the pixel stays transparent.
        const int emptyY = direction == Direction::topLeft ? 77 : 3;
        EXPECT_EQ(image.pixelColor(30, peekY).rgb(), QColor(Qt::blue).rgb());
        EXPECT_EQ(image.pixelColor(5, emptyY).alpha(), 0);
        // The right edge of the frame is the widget's.
        EXPECT_EQ(image.pixelColor(79, direction == Direction::topLeft ? 79 : 0).alpha(), 0)
            << "the card corner is rounded off";
    }
}

TEST(ActionButtonTest, DisabledButtonIsHalfOpaqueAndIgnoresClicks) {
    struct Case {
        bool disabled;
        int expectedActions;
        int expectedAlpha;
    };
    // Enabled paints the capsule opaque and counts one click; disabled paints it at about half of
    // 255 and counts none.
    for (const Case c : {Case{false, 1, 255}, Case{true, 0, 128}}) {
        int actions = 0;
        // Arguments are the title, the symbol name, the fill colour, the label font and the action
        // run on a click.
        ActionButton button(QStringLiteral("Edit location"), std::string("mappin.and.ellipse"),
                            Qt::red, kit::ui::systemFont(16, kit::ui::FontWeight::semibold),
                            [&actions] { ++actions; });
        // The state is set before rendering because render draws whatever the current state is.
        button.setDisabled(c.disabled);
        const QImage image = render(button);
        EXPECT_EQ(image.height(), ActionButton::kHeight);
        // A point of the capsule away from the label.
        EXPECT_NEAR(image.pixelColor(image.width() - 30, 32).alpha(), c.expectedAlpha, 1)
            << "disabled " << c.disabled;
        // The click follows render so the button has its size and the centre click lands on it.
        views_testing::click(button);
        EXPECT_EQ(actions, c.expectedActions) << "disabled " << c.disabled;
    }
}

TEST(ActionButtonTest, CapsuleRoundsTheEndsAndCarriesWhiteLabel) {
    ActionButton button(QStringLiteral("Change date"), std::string("calendar"), Qt::blue,
                        kit::ui::systemFont(16, kit::ui::FontWeight::semibold), {});
    // A fixed 300-point width makes the sampled x positions independent of the label's length.
    button.resize(300, ActionButton::kHeight);
    QImage image(button.size(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    button.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    // (1, 1) lies outside the rounded end, so the corner stays transparent.
    EXPECT_EQ(image.pixelColor(1, 1).alpha(), 0) << "the corner is outside the capsule";
    EXPECT_EQ(image.pixelColor(40, 32).rgb(), QColor(Qt::blue).rgb());
    bool white = false;
    // Any white pixel along the middle row shows the label was drawn white.
    for (int x = 0; x < image.width(); ++x)
        white = white || image.pixelColor(x, 32) == QColor(Qt::white);
    EXPECT_TRUE(white) << "label drawn in white across the middle";
    // Clicking without an action is harmless.
    views_testing::click(button);
}

TEST(SelectPhotoStackTest, WholeViewIsOneButtonInBothStates) {
    // Both the empty look and the stack look must count a tap.
    for (const std::size_t count : {std::size_t{0}, std::size_t{3}}) {
        SelectPhotoStack select;
        int taps = 0;
        select.setOnTap([&taps] { ++taps; });
        select.setImages(solidImages(count, Qt::red));
        render(select);
        // On the caption and on the stack alike.
        views_testing::click(select, QPoint(select.width() / 2, select.height() - 5));
        views_testing::click(select);
        EXPECT_EQ(taps, 2) << count << " images";
    }
}

TEST(SelectPhotoStackTest, WithoutImagesDrawsADashedAccentSquare) {
    SelectPhotoStack select;
    const QImage image = render(select);
    // With no images the view is a 150 × 150 square.
    ASSERT_EQ(image.size(), QSize(150, 150));
    // isVisibleTo is used because the view itself is never shown; it reports the children's own
    // hidden state.
    EXPECT_FALSE(select.photoStack()->isVisibleTo(&select));
    EXPECT_FALSE(select.tapToChangeLabel()->isVisibleTo(&select));

    // Along the top edge, inside the stroke: dashes of the accent colour with gaps between.
    const QColor accent = kit::ui::namedColor("AccentColor");
    int inked = 0;
    int gaps = 0;
    // Row 1 lies inside the top stroke; x from 20 to 130 keeps clear of the rounded corners.
    for (int x = 20; x < 130; ++x) {
        const QColor pixel = image.pixelColor(x, 1);
        // Anti-aliased pixels at a dash's end count as neither ink nor gap.
        if (pixel.alpha() == 0) ++gaps;
        if (pixel.alpha() == 255 && pixel.rgb() == accent.rgb()) ++inked;
    }
    EXPECT_GT(inked, 30);
    EXPECT_GT(gaps, 30);
    // The title and the plus sign inside, in the accent colour too.
    int inside = 0;
    // Accent-coloured pixels in the interior come from the title and the plus sign.
    for (int y = 20; y < 130; ++y)
        for (int x = 20; x < 130; ++x)
            inside += image.pixelColor(x, y).rgb() == accent.rgb() ? 1 : 0;
    EXPECT_GT(inside, 100);
}

TEST(SelectPhotoStackTest, WithImagesShowsTheStackCentredOverTheCaption) {
    SelectPhotoStack select;
    select.setImages(solidImages(4, Qt::red));
    render(select);
    EXPECT_TRUE(select.photoStack()->isVisibleTo(&select));
    // The stack matches the 150-point empty square.
    EXPECT_EQ(select.photoStack()->stackSize(), 150);
    EXPECT_EQ(select.photoStack()->direction(), Direction::topLeft);
    EXPECT_EQ(select.tapToChangeLabel()->text(),
              QString::fromStdString(kit::ui::localized("TAP_TO_CHANGE")));
    // The frame is moved by the stack's position into the outer view's coordinates before it is
    // compared with the caption.
    const QRectF frame = select.photoStack()->frameRect().translated(select.photoStack()->pos());
    EXPECT_NEAR(frame.center().x(), select.width() / 2.0, 1.0);
    // The stack ends above where the caption begins.
    EXPECT_LT(frame.bottom(), select.tapToChangeLabel()->geometry().top());
}

}  // namespace
