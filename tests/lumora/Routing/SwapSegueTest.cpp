/*
 * Tests the swap segue, which replaces a container's embedded child with a cross-fade on virtual
 * time. At load, the storyboard embeds First into Container and declares a swap segue to a new
 * Second. NoticedController records each willMove/didMove notice and whether it came with a
 * parent. The first test checks three things: during the fade both children are present and the
 * newcomer takes the old frame; only after the full duration is the old child removed with its
 * closing notices; and a second swap again leaves exactly one child. The second test builds the
 * segue directly on a source that has no parent.
 */
#include <gtest/gtest.h>

#include <QStringList>
#include <QWidget>

#include "RoutingTestSupport.h"
#include "kit/ui/Storyboard.h"
#include "kit/ui/View.h"
#include "lumora/Routing/AppStoryboard.h"
#include "lumora/Routing/SwapSegue.h"

namespace {

using kit::ui::ViewController;

// Records the containment notices it receives.
class NoticedController : public ViewController {
public:
    // A null parent is recorded as "(none)", which marks a removal notice as opposed to an
    // insertion.
    void willMove(ViewController* parent) override {
        notices << (parent ? QStringLiteral("willMove") : QStringLiteral("willMove(none)"));
    }
    void didMove(ViewController* parent) override {
        notices << (parent ? QStringLiteral("didMove") : QStringLiteral("didMove(none)"));
    }
    QStringList notices;
};

// A container screen whose body is embedded at load and swapped by identifier, the way the
// storyboard wires a screen with switchable sources.
const char* const kStoryboard = R"({
  "initialScene": "Container",
  "scenes": [
    {"tag": "Container", "class": "Plain"},
    {"tag": "First", "class": "Noticed"},
    {"tag": "Second", "class": "Noticed"}
  ],
  "segues": [
    {"source": "Container", "identifier": "embedBody", "kind": "embed", "destination": "First"},
    {"source": "Container", "identifier": "toSecond", "kind": "swap", "class": "SwapSegue",
     "destination": "Second"}
  ]
})";

// Adds nothing to the base fixture, only the virtual clock for the fade.
class SwapSegueTest : public routing_testing::VirtualTimeTest {};

TEST_F(SwapSegueTest, ReplacesTheEmbeddedScreenWithACrossFadeLeavingOneChild) {
    QString error;
    auto storyboard = kit::ui::Storyboard::fromJson(kStoryboard, &error);
    ASSERT_TRUE(storyboard) << error.toStdString();
    registerNavigationClasses(*storyboard);
    storyboard->registerControllerClass(QStringLiteral("Plain"),
                                        [] { return std::make_shared<ViewController>(); });
    storyboard->registerControllerClass(QStringLiteral("Noticed"),
                                        [] { return std::make_shared<NoticedController>(); });
    auto container = storyboard->instantiateInitialViewController();
    auto window = routing_testing::shownWindow(container);
    ASSERT_EQ(container->children().size(), 1u);
    auto first = std::dynamic_pointer_cast<NoticedController>(container->children().front());
    ASSERT_TRUE(first);
    // Gives the embedded screen a distinct frame so the test can check that the incoming screen
    // inherits it.
    kit::ui::setFrame(first->view(), QRect(0, 60, 390, 700));
    // Drops the notices left over from embedding, so the checks below see only those caused by the
    // swap.
    first->notices.clear();

    ASSERT_TRUE(container->performSegue(QStringLiteral("toSecond")));
    ASSERT_EQ(container->children().size(), 2u) << "both take part in the cross-fade";
    auto second = std::dynamic_pointer_cast<NoticedController>(container->children().back());
    ASSERT_TRUE(second);
    EXPECT_EQ(kit::ui::frame(second->view()), QRect(0, 60, 390, 700));
    // At the start of the swap the outgoing screen has only been told it will leave; didMove(none)
    // comes at the end.
    EXPECT_EQ(first->notices, QStringList{QStringLiteral("willMove(none)")});

    // Halfway through the fade both screens are still children.
    advance(SwapSegue::kDuration / 2);
    EXPECT_EQ(container->children().size(), 2u);

    // The second half completes the full kDuration, which ends the swap.
    advance(SwapSegue::kDuration / 2);
    ASSERT_EQ(container->children().size(), 1u);
    EXPECT_EQ(container->children().front(), second);
    EXPECT_EQ(first->parent(), nullptr);
    EXPECT_EQ(first->notices.last(), QStringLiteral("didMove(none)"));
    EXPECT_EQ(second->notices,
              (QStringList{QStringLiteral("willMove"), QStringLiteral("didMove")}));
    EXPECT_EQ(second->view()->parentWidget(), container->view());
    EXPECT_TRUE(second->view()->isVisible());

    // Each switch makes a new screen; switching again still leaves one.
    ASSERT_TRUE(container->performSegue(QStringLiteral("toSecond")));
    advance(SwapSegue::kDuration);
    ASSERT_EQ(container->children().size(), 1u);
    // Each performSegue instantiates a fresh destination, so the remaining child is not the
    // earlier second screen.
    EXPECT_NE(container->children().front(), second);
}

TEST_F(SwapSegueTest, AnOutgoingScreenWithoutParentStopsAfterTheWillMoveNotice) {
    auto lonely = std::make_shared<NoticedController>();
    kit::ui::setFrame(lonely->view(), QRect(5, 6, 70, 80));
    auto destination = std::make_shared<NoticedController>();
    // The source has no parent, so there is no container to swap within.
    SwapSegue segue(QStringLiteral("toSecond"), lonely, destination);

    segue.perform();
    advance(SwapSegue::kDuration);
    // The swap stops after willMove(none). No child is added, the destination is never attached
    // and gets no notices, yet it still takes the source's frame.
    EXPECT_EQ(lonely->notices, QStringList{QStringLiteral("willMove(none)")});
    EXPECT_TRUE(lonely->children().empty());
    EXPECT_EQ(destination->parent(), nullptr);
    EXPECT_TRUE(destination->notices.isEmpty());
    EXPECT_EQ(kit::ui::frame(destination->view()), QRect(5, 6, 70, 80));
}

}  // namespace
