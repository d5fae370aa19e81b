/*
 * Tests a storyboard-driven router. The fixture registers container completions for the Home and
 * Detail screens, loads a JSON storyboard whose initial scene is a navigation controller rooted at
 * Home, and shows it in a window on virtual time. Home's completion gives it a HomeRouter bound to
 * the shared container and to Home itself. The Detail completion copies whatever
 * DetailConfiguration the container resolves. HomeRouter turns each request into a storyboard
 * segue identifier: it passes the ToDetail payload along and performs ToSheet with no payload. The
 * tests advance the clock so push and edge-sheet animations can finish, then check the stack, the
 * presented controller and the frames.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <variant>

#include "RoutingTestSupport.h"
#include "di/Container.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/Storyboard.h"
#include "kit/ui/View.h"
#include "lumora/Routing/AppStoryboard.h"
#include "lumora/Routing/PopFromEdgeSegue.h"
#include "lumora/Routing/Router.h"

namespace {

using kit::ui::ViewController;

// The payload a ToDetail request carries; the Detail and Sheet completions resolve it from the
// container.
struct DetailConfiguration {
    std::string text;
};

// The screen a router opens; the container completes it with whatever configuration it holds.
class DetailController : public ViewController {
public:
    // Stays empty when the container holds no DetailConfiguration at the moment the screen is
    // completed.
    std::optional<std::string> received;
};

class HomeController : public ViewController {
public:
    // Filled by Home's registered completion during instantiation; SetUp asserts it is set, and
    // router() downcasts it.
    std::unique_ptr<BaseRouter> router;
};

// A router's requests, one of them without payload.
struct ToDetail {
    DetailConfiguration configuration;
};
struct ToSheet {};
struct HomeSegue {
    std::variant<ToDetail, ToSheet> request;
    // Must match the storyboard's segue identifiers: "toDetail" for a ToDetail request and
    // "toSheet" for anything else. The static_assert below checks that HomeSegue meets
    // StoryboardIdentifiable.
    QString identifier() const {
        return std::holds_alternative<ToDetail>(request) ? QStringLiteral("toDetail")
                                                         : QStringLiteral("toSheet");
    }
};
static_assert(StoryboardIdentifiable<HomeSegue>);

class HomeRouter final : public Router<HomeSegue> {
public:
    using Router::Router;
    // get_if gives null for ToSheet, so only ToDetail reaches the overload that hands a
    // configuration to the segue.
    void navigate(const HomeSegue& segue) override {
        if (const auto* toDetail = std::get_if<ToDetail>(&segue.request))
            performSegue(segue.identifier(), toDetail->configuration);
        else
            performSegue(segue.identifier());
    }
};

// Sheet reuses the Detail class, so it gets the same completion. The edge sheet asks for a 200x300
// size and enters from the right edge.
const char* const kStoryboard = R"({
  "initialScene": "Main",
  "scenes": [
    {"tag": "Main", "class": "NavigationController", "root": "Home"},
    {"tag": "Home", "class": "Home"},
    {"tag": "Detail", "class": "Detail"},
    {"tag": "Sheet", "class": "Detail"}
  ],
  "segues": [
    {"source": "Home", "identifier": "toDetail", "kind": "push", "destination": "Detail"},
    {"source": "Home", "identifier": "toSheet", "kind": "edgeSheet", "edge": "right",
     "class": "PresentFromRightSegue", "destination": "Sheet", "preferredContentSize": [200, 300]}
  ]
})";

class RouterTest : public routing_testing::VirtualTimeTest {
protected:
    void SetUp() override {
        VirtualTimeTest::SetUp();
        // Registrations come before the storyboard is instantiated, because instantiating the
        // initial scene creates Home and runs its completion.
        container->registerScreen<HomeController>(
            "Home", [this](HomeController& home, di::Container&) {
                home.router = std::make_unique<HomeRouter>(container, &home);
            });
        // Shared by both tags. A screen completed with no configuration in the container keeps
        // received empty.
        auto complete = [](DetailController& detail, di::Container& from) {
            if (auto configuration = from.resolve<DetailConfiguration>())
                detail.received = configuration.value()->text;
        };
        container->registerScreen<DetailController>("Detail", complete);
        container->registerScreen<DetailController>("Sheet", complete);

        QString error;
        storyboard = kit::ui::Storyboard::fromJson(kStoryboard, &error);
        ASSERT_TRUE(storyboard) << error.toStdString();
        // The JSON also names NavigationController and PresentFromRightSegue, which are not
        // registered one by one below, so this call has to come before instantiation.
        registerNavigationClasses(*storyboard);
        storyboard->registerControllerClass(QStringLiteral("Home"),
                                            [] { return std::make_shared<HomeController>(); });
        storyboard->registerControllerClass(QStringLiteral("Detail"),
                                            [] { return std::make_shared<DetailController>(); });
        // Without the container, screens built by the storyboard would not get their registered
        // completions.
        storyboard->setContainer(container.get());
        root = storyboard->instantiateInitialViewController();
        // Kept in a member so the hierarchy stays shown for the whole test.
        window = routing_testing::shownWindow(root);
        navigation = dynamic_cast<kit::ui::NavigationController*>(root.get());
        ASSERT_TRUE(navigation);
        home = dynamic_cast<HomeController*>(navigation->topViewController());
        ASSERT_TRUE(home);
        ASSERT_TRUE(home->router);
    }

    // The static_cast holds because Home's completion only ever stores a HomeRouter.
    HomeRouter& router() { return static_cast<HomeRouter&>(*home->router); }

    std::shared_ptr<di::Container> container = std::make_shared<di::Container>();
    std::shared_ptr<kit::ui::Storyboard> storyboard;
    kit::ui::ViewControllerPtr root;
    std::unique_ptr<kit::ui::Window> window;
    kit::ui::NavigationController* navigation = nullptr;
    HomeController* home = nullptr;
};

TEST_F(RouterTest, HoldsItsContainerAndTheControllerItNavigatesFrom) {
    EXPECT_EQ(router().container(), container);
    EXPECT_EQ(router().controller(), home);
}

// The payload travels through the container, and the later one replaces the earlier one.
TEST_F(RouterTest, TwoNavigationsGiveTheSecondScreenTheSecondPayload) {
    router().navigate({ToDetail{{"first"}}});
    // Lets the push animation finish before the next navigation starts.
    advance(1);
    router().navigate({ToDetail{{"second"}}});
    advance(1);

    const auto& stack = navigation->viewControllers();
    // Home plus the two pushed Detail screens.
    ASSERT_EQ(stack.size(), 3u);
    auto* first = dynamic_cast<DetailController*>(stack[1].get());
    auto* second = dynamic_cast<DetailController*>(stack[2].get());
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->received, "first");
    EXPECT_EQ(second->received, "second");
    // The configuration stays for the next screen that asks for it.
    EXPECT_EQ(container->resolve<DetailConfiguration>().value()->text, "second");
}

// A request without payload leaves the container's configuration alone; the storyboard's
// edge-sheet class by name presents with the right-edge frames and its preferred size.
TEST_F(RouterTest, ARequestWithoutPayloadPerformsTheStoryboardsEdgeSheet) {
    router().navigate({ToDetail{{"kept"}}});
    advance(1);
    // No clock advance is needed here: the sheet is presented as soon as the segue runs, and only
    // its frame animates.
    router().navigate({ToSheet{}});
    auto* sheet = dynamic_cast<DetailController*>(navigation->presentedViewController());
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->received, "kept");
    // The sheet starts with its left edge at x 390, the window's width, so it is just off the
    // right edge.
    EXPECT_EQ(kit::ui::frame(sheet->view()), QRect(390, 100, 200, 300));
    advance(PopFromEdgeAnimator::kDuration);
    // After the animation, x is 390 - 200 = 190, so the sheet's right edge meets the window's
    // right edge.
    EXPECT_EQ(kit::ui::frame(sheet->view()), QRect(190, 100, 200, 300));
    // The storyboard's PresentFromRightSegue serves as the sheet's transitioning delegate, and it
    // casts to PopFromEdgeSegue.
    ASSERT_TRUE(std::dynamic_pointer_cast<PopFromEdgeSegue>(sheet->transitioningDelegate()));
}

}  // namespace
