/*
 * Checks the hosting wrappers of ConfirmSelection, InfoText and MenuButton: each test drives a
 * hosting object only through its setters, then reads the result back from its view model, its
 * hosted view, its size hint and its rendered pixels. views_testing::render lays a widget out at
 * its size hint on a transparent canvas, so alpha shows exactly what was painted.
 * views_testing::click sends a real press and release, so tap handlers run through the widgets'
 * own mouse handling. A render comes before a click so the hosted button has its laid-out size and
 * a click at its centre lands on it.
 */
#include <gtest/gtest.h>

#include <QAction>

#include "ViewsTestSupport.h"
#include "kit/ui/CheckMenu.h"
#include "lumora/Views/ActionButton.h"
#include "lumora/Views/ConfirmSelection.h"
#include "lumora/Views/InfoText.h"
#include "lumora/Views/MenuButton.h"
#include "lumora/Views/PhotoStack.h"

namespace {

using views_testing::render;
using views_testing::solidImages;

TEST(ConfirmSelectionTest, StartsEmptyEnabledAndWithoutAction) {
    ConfirmSelectionHosting bar;
    const auto& model = *bar.viewModel();
    EXPECT_EQ(model.actionName.value(), QString());
    EXPECT_TRUE(model.selectedImages.value().empty());
    EXPECT_TRUE(model.isActionEnabled.value());
    EXPECT_FALSE(model.onConfirmTap);

    ConfirmSelection* view = bar.hostedView();
    // These are the stack's defaults inside the bar: a 54-point stack that fans down and to the
    // left, which is why more cards add height below the button in the size test.
    EXPECT_EQ(view->photoStack()->stackSize(), 54);
    EXPECT_EQ(view->photoStack()->fontSize(), 24);
    EXPECT_EQ(view->photoStack()->direction(), PhotoStack::StackDirection::bottomLeft);
    EXPECT_EQ(view->photoStack()->cornerRadius(), 10);
    EXPECT_FALSE(view->actionButton()->iconSystemName());
    // Tapping with no action does nothing, and does not crash.
    render(bar);
    // Rendering first gives the button its geometry, so this click reaches it rather than an
    // unsized widget.
    views_testing::click(*view->actionButton());
}

TEST(ConfirmSelectionTest, HostingForwardsEveryPropertyToTheDrawnBar) {
    ConfirmSelectionHosting bar;
    int taps = 0;
    bar.setActionName(QStringLiteral("Update photos"));
    bar.setSelectedImages(solidImages(3, Qt::red));
    bar.setOnConfirmTap([&taps] { ++taps; });
    render(bar);

    const auto& model = *bar.viewModel();
    ConfirmSelection* view = bar.hostedView();
    EXPECT_EQ(model.actionName.value(), QStringLiteral("Update photos"));
    EXPECT_EQ(view->actionButton()->text(), QStringLiteral("Update photos"));
    // The vectors hold image handles, so equality shows the stack was handed the very images the
    // hosting holds.
    EXPECT_EQ(view->photoStack()->originalImages(), bar.selectedImages());
    // The count badge is the number of selected images as text.
    EXPECT_EQ(view->photoStack()->countText(), QStringLiteral("3"));
    views_testing::click(*view->actionButton());
    EXPECT_EQ(taps, 1);

    // Disabled: half opacity, taps ignored.
    bar.setIsActionEnabled(false);
    // The setter reaches the model and the button at once; no render is needed before checking
    // either.
    EXPECT_FALSE(model.isActionEnabled.value());
    EXPECT_FALSE(view->actionButton()->isEnabled());
    views_testing::click(*view->actionButton());
    EXPECT_EQ(taps, 1);

    // Taking the action away leaves the button without one.
    bar.setIsActionEnabled(true);
    // An empty function object clears the action, so the model's onConfirmTap then tests false and
    // a click has nothing to call.
    bar.setOnConfirmTap({});
    EXPECT_FALSE(model.onConfirmTap);
    views_testing::click(*view->actionButton());
    EXPECT_EQ(taps, 1);
}

TEST(ConfirmSelectionTest, SizeFollowsTheSelection) {
    ConfirmSelectionHosting bar;
    bar.setActionName(QStringLiteral("Update photos"));
    bar.setSelectedImages(solidImages(1, Qt::red));
    const QSize one = bar.sizeHint();
    // A single card adds no fan, so the bar is exactly as tall as the action button.
    EXPECT_EQ(one.height(), ActionButton::kHeight);

    // More cards fan out below and to the left: the bar asks for that room.
    bar.setSelectedImages(solidImages(6, Qt::red));
    const QSize six = bar.sizeHint();
    // Six cards put the bottom card five steps of ten points below and to the left of the top one:
    // 5 × 10 = 50 extra width and extra height.
    EXPECT_EQ(six.width() - one.width(), 50);
    // Height is the 54-point stack plus the 50-point fan.
    EXPECT_EQ(six.height(), 54 + 50);
    const QImage image = render(bar);
    // render resizes to the size hint, so the drawn image has the six-card size.
    EXPECT_EQ(image.size(), six);
}

// A screen may give the bar less height than the fan asks for: the top card stays level with
// the button and the lower cards are cut at the bar's edge.
TEST(ConfirmSelectionTest, SqueezedBarKeepsTheTopCardLevelWithTheButton) {
    ConfirmSelectionHosting bar;
    bar.setActionName(QStringLiteral("Update photos"));
    bar.setSelectedImages(solidImages(6, Qt::red));
    // 66 is well short of the 104 points the six-card fan asks for.
    bar.resize(400, 66);
    // Activating both layouts by hand gives the widgets their geometry without showing a window.
    bar.layout()->activate();
    bar.hostedView()->layout()->activate();
    PhotoStack* stack = bar.hostedView()->photoStack();
    ActionButton* button = bar.hostedView()->actionButton();
    // frameRect is in the stack's own coordinates; shifting it by the stack's position in the bar
    // lets it be compared with the button's frame.
    const QRectF topCard = stack->frameRect().translated(stack->mapTo(&bar, QPoint(0, 0)));
    const QRect buttonFrame(button->mapTo(&bar, QPoint(0, 0)), button->size());
    // One pixel of slack covers rounding between the float and integer rectangles.
    EXPECT_NEAR(topCard.center().y(), buttonFrame.center().y(), 1.0);
    EXPECT_GE(topCard.top(), 0);
    EXPECT_LE(topCard.bottom(), 66);
}

TEST(InfoTextTest, HostingForwardsTextAndNoneClearsIt) {
    InfoTextHosting hosting;
    EXPECT_EQ(hosting.hostedView()->text(), QString());
    // With no text the hosting asks for no height, so an empty info line takes no room.
    EXPECT_EQ(hosting.sizeHint().height(), 0);

    hosting.setText(QStringLiteral("Tap the map to drop a pin"));
    EXPECT_EQ(hosting.model()->text.value(), QStringLiteral("Tap the map to drop a pin"));
    EXPECT_EQ(hosting.hostedView()->text(), QStringLiteral("Tap the map to drop a pin"));
    const QSize oneLine = hosting.hostedView()->sizeHint();
    EXPECT_GT(oneLine.height(), 0);

    // A narrow view wraps the text and grows in height.
    EXPECT_GT(hosting.hostedView()->heightForWidth(oneLine.width() / 2), oneLine.height());

    // setText takes an optional; std::nullopt clears the label to an empty string.
    hosting.setText(std::nullopt);
    EXPECT_EQ(hosting.hostedView()->text(), QString());
}

TEST(InfoTextTest, DrawsAccentTextOnATranslucentPlate) {
    InfoTextHosting hosting;
    hosting.setText(QStringLiteral("Tap the map"));
    // heightForWidth(300) gives the height that fits the wrapped text at that width.
    hosting.resize(300, hosting.hostedView()->heightForWidth(300));
    QImage image(hosting.size(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    // Rendering children only onto a transparent image leaves alpha 0 wherever nothing painted.
    hosting.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);

    const QRect plate = hosting.hostedView()->plateRect();
    EXPECT_LT(plate.width(), 300) << "the plate hugs the text";
    // 150 is half the 300-point width: the plate is centred horizontally.
    EXPECT_NEAR(plate.center().x(), 150, 1);
    // Outside the plate nothing; at its edge the translucent plate; inside, some opaque text.
    EXPECT_EQ(image.pixelColor(2, image.height() / 2).alpha(), 0);
    EXPECT_NEAR(image.pixelColor(plate.left() + 3, plate.center().y()).alpha(), 77, 2);
    int opaque = 0;
    // The plate is translucent, so only the text can produce fully opaque pixels; counting them
    // shows text was drawn.
    for (int x = plate.left(); x < plate.right(); ++x)
        for (int y = plate.top(); y < plate.bottom(); ++y)
            opaque += image.pixelColor(x, y).alpha() == 255 ? 1 : 0;
    EXPECT_GT(opaque, 20);
}

TEST(MenuButtonTest, HostingForwardsOptionsWithACheckOnTheSelectedOne) {
    MenuButtonHosting hosting;
    // With nothing configured the button still asks for a 44 × 44 square.
    EXPECT_EQ(hosting.sizeHint(), QSize(44, 44));
    EXPECT_FALSE(hosting.hostedView()->configuration());

    std::vector<QString> chosen;
    // The helper builds an option whose action records its name; the text is captured by value so
    // each action keeps its own name.
    auto option = [&chosen](const char* name, bool selected) {
        const QString text = QString::fromUtf8(name);
        return MenuButton::MenuOption{text, selected, [&chosen, text] { chosen.push_back(text); }};
    };
    hosting.setConfiguration(MenuButton::Configuration{"mappin.and.ellipse"});
    hosting.setMenuOptions({option("Standard", false), option("Satellite", true)});
    EXPECT_EQ(hosting.hostedView()->configuration()->systemNameImage, "mappin.and.ellipse");

    kit::ui::CheckMenu* menu = hosting.hostedView()->menu();
    ASSERT_EQ(menu->actions().size(), 2);
    QAction* standard = menu->actionFor(QStringLiteral("Standard"));
    QAction* satellite = menu->actionFor(QStringLiteral("Satellite"));
    ASSERT_TRUE(standard && satellite);
    // Only the selected option carries an icon, the check mark.
    EXPECT_TRUE(standard->icon().isNull());
    EXPECT_FALSE(satellite->icon().isNull());
    EXPECT_EQ(standard->text(), QStringLiteral("Standard"));

    // Triggering the QAction runs the option's action, which appends its name to chosen.
    standard->trigger();
    EXPECT_EQ(chosen, std::vector<QString>{QStringLiteral("Standard")});

    // New options replace the old entries.
    hosting.setMenuOptions({option("Hybrid", true)});
    // The menu pointer fetched earlier is still valid: the same menu is refilled, not replaced.
    ASSERT_EQ(menu->actions().size(), 1);
    EXPECT_EQ(menu->actions().front()->text(), QStringLiteral("Hybrid"));
}

TEST(MenuButtonTest, DrawsTheSymbolOnGray) {
    MenuButtonHosting hosting;
    const QImage blank = render(hosting);
    hosting.setConfiguration(MenuButton::Configuration{"mappin.and.ellipse"});
    const QImage withSymbol = render(hosting);
    ASSERT_EQ(withSymbol.size(), QSize(44, 44));
    // The corner pixel is unchanged: the gray background is opaque there and the symbol is drawn
    // away from the corner.
    EXPECT_EQ(blank.pixelColor(2, 2), withSymbol.pixelColor(2, 2));
    EXPECT_EQ(blank.pixelColor(2, 2).alpha(), 255);
    // The images differ, so the symbol drew something.
    EXPECT_NE(blank, withSymbol);
}

}  // namespace
