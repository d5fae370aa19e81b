// The place summary through its hosting widget: what shows before and after the address and
// the map picture arrive.
#include <gtest/gtest.h>

#include <QLabel>

#include "kit/ui/ActivityIndicator.h"
#include "kit/ui/Effects.h"
#include "lumora/Scenes/Location/LocationView.h"

namespace {

// Collects the text of every address line label, in the order the view lists them.
std::vector<std::string> texts(const LocationView& view) {
    std::vector<std::string> result;
    for (QLabel* line : view.lines()) result.push_back(line->text().toStdString());
    return result;
}

// Before any address the view shows only a "..." placeholder with a shimmer effect whose speed and
// angle are fixed at 0.15 and 70.
TEST(LocationViewTest, ShowsAShimmeringPlaceholderUntilTheAddressArrives) {
    LocationViewHosting hosting;
    hosting.resize(240, 60);
    hosting.show();
    LocationView& view = *hosting.hostedView();
    EXPECT_TRUE(view.placeholder()->isVisible());
    EXPECT_EQ(view.placeholder()->text().toStdString(), "...");
    auto* shimmer = dynamic_cast<kit::ui::ShimmerEffect*>(view.placeholder()->graphicsEffect());
    ASSERT_TRUE(shimmer);
    EXPECT_DOUBLE_EQ(shimmer->style().speed, 0.15);
    EXPECT_DOUBLE_EQ(shimmer->style().angle, 70);
    EXPECT_TRUE(view.lines().empty());

    // City and country share the first line, street and number the second, and the postal code
    // stands alone. Absent parts are dropped, and an empty Address gives no lines at all.
    const struct {
        const char* name;
        Address address;
        std::vector<std::string> lines;
    } cases[] = {
        {"every line",
         Address("Paris", "France", "Avenue Anatole France", "5", "75007"),
         {"Paris, France", "Avenue Anatole France, 5", "75007"}},
        {"city only",
         Address("Paris", std::nullopt, std::nullopt, std::nullopt, std::nullopt),
         {"Paris"}},
        {"nothing known", Address(), {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        hosting.setAddress(c.address);
        EXPECT_EQ(hosting.address(), c.address);
        // Any address, even an empty one, hides the placeholder; every line is right-aligned.
        EXPECT_FALSE(view.placeholder()->isVisible());
        EXPECT_EQ(texts(view), c.lines);
        for (QLabel* line : view.lines()) EXPECT_TRUE(line->alignment() & Qt::AlignRight);
    }
    // Clearing the address brings the placeholder back.
    hosting.setAddress(std::nullopt);
    EXPECT_TRUE(view.placeholder()->isVisible());
}

// A spinner animates until the map picture is set; then the spinner hides and the picture shows in
// a 50×50 square, whatever the source size, here 100×100.
TEST(LocationViewTest, SpinsUntilTheMapPictureArrivesThenShowsItInItsSquare) {
    LocationViewHosting hosting;
    hosting.resize(240, 60);
    hosting.show();
    LocationView& view = *hosting.hostedView();
    EXPECT_TRUE(view.progress()->isAnimating());
    EXPECT_FALSE(view.snapshotView()->isVisible());

    QImage map(100, 100, QImage::Format_RGB32);
    map.fill(Qt::darkGreen);
    hosting.setMapSnapshot(map);
    EXPECT_FALSE(view.progress()->isVisible());
    EXPECT_TRUE(view.snapshotView()->isVisible());
    EXPECT_EQ(view.snapshotView()->size(), QSize(50, 50));
    // The square is grabbed as drawn, so the checks see the pin overlay and the clipped corners,
    // not just the source image.
    const QImage drawn = view.snapshotView()->grab().toImage();
    // Beside the pin that stands over the middle.
    EXPECT_EQ(drawn.pixelColor(10, 25), QColor(Qt::darkGreen));
    // The rounded corner leaves the very corner undrawn.
    EXPECT_NE(drawn.pixelColor(0, 0), QColor(Qt::darkGreen));
}

}  // namespace
