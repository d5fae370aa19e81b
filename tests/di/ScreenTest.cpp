/*
 * Models how the app builds a screen: registerScreen ties a completion to a controller type and
 * tag, and completeScreen runs it on a controller that was just made. The completion resolves the
 * view model from the container and gives the controller a router that refers back to both. A
 * navigation first registers the payload as a per-request Configuration factory, then instantiates
 * the tagged controller. The tests check the wiring, what happens when the configuration is
 * missing, repeated navigations, exact matching of type and tag, and the replacement of a
 * completion.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <typeindex>

#include "di/Container.h"

namespace di_test {
namespace {

using di::Container;
using di::Resolver;
using di::Scope;

// A screen the way the app builds one: the view model needs a scene context and the
// configuration a router left in the container; the router is made from container and screen.
struct LocationConfiguration {
    std::string payload;
};
struct LocationContext {};
struct LocationViewModel {
    std::shared_ptr<LocationContext> context;
    std::shared_ptr<LocationConfiguration> configuration;
};
struct LocationController;
// The router holds references to the container and to the controller that owns it, so it must not
// outlive that controller.
struct LocationRouter {
    Container& container;
    LocationController& controller;
};
struct LocationController {
    std::shared_ptr<LocationViewModel> viewModel;
    std::unique_ptr<LocationRouter> router;
};
struct SettingsController {
    bool completed = false;
};

// Stands in for the storyboard: instantiating a tagged controller runs the container's hook.
template <class Controller>
std::unique_ptr<Controller> instantiate(Container& container, const std::string& tag) {
    auto controller = std::make_unique<Controller>();
    // Type and tag are passed apart from the pointer; the lookup goes by the typeid given here.
    container.completeScreen(typeid(Controller), tag, controller.get());
    return controller;
}

// The navigating router: register the payload, then perform the segue.
std::unique_ptr<LocationController> toSetLocation(Container& container, std::string payload) {
    // The payload is captured by value, and each navigation registers again, replacing the
    // previous payload's factory.
    container.registerFactory<LocationConfiguration>(Scope::perRequest, [payload](Resolver&) {
        return std::make_shared<LocationConfiguration>(LocationConfiguration{payload});
    });
    return instantiate<LocationController>(container, "Location");
}

class Screen : public ::testing::Test {
protected:
    // LocationConfiguration is deliberately left unregistered here, since each navigation supplies
    // its own.
    void SetUp() override {
        container.autoRegister<LocationContext>(Scope::perRequest);
        container.autoRegister<LocationViewModel, LocationContext, LocationConfiguration>(
            Scope::perRequest);
        container.registerScreen<LocationController>(
            "Location", [](LocationController& controller, Container& container) {
                auto viewModel = container.resolve<LocationViewModel>();
                // If resolving fails, for example with no configuration registered, the controller
                // is left with neither a view model nor a router.
                if (!viewModel) return;
                controller.viewModel = viewModel.value();
                controller.router = std::make_unique<LocationRouter>(container, controller);
            });
    }

    Container container;
};

TEST_F(Screen, CompletionGivesTheControllerItsViewModelAndRouter) {
    auto controller = toSetLocation(container, "one photo");
    ASSERT_NE(controller->viewModel, nullptr);
    EXPECT_NE(controller->viewModel->context, nullptr);
    EXPECT_EQ(controller->viewModel->configuration->payload, "one photo");
    ASSERT_NE(controller->router, nullptr);
    EXPECT_EQ(&controller->router->controller, controller.get());
    EXPECT_EQ(&controller->router->container, &container);
}

TEST_F(Screen, WithoutARegisteredConfigurationTheControllerKeepsNeither) {
    LocationController controller;
    // completeScreen returns true because a completion was found and run, even though it set
    // nothing.
    EXPECT_TRUE(container.completeScreen(typeid(LocationController), "Location", &controller));
    EXPECT_EQ(controller.viewModel, nullptr);
    EXPECT_EQ(controller.router, nullptr);
}

TEST_F(Screen, TwoNavigationsInARowEachGetTheirOwnPayload) {
    auto first = toSetLocation(container, "first");
    auto second = toSetLocation(container, "second");
    ASSERT_TRUE(first->viewModel && second->viewModel);
    EXPECT_EQ(first->viewModel->configuration->payload, "first");
    EXPECT_EQ(second->viewModel->configuration->payload, "second");
    // Each navigation is a separate request, so the per-request contexts differ.
    EXPECT_NE(first->viewModel->context, second->viewModel->context);

    // The configuration stays registered until the next navigation replaces it.
    auto reopened = instantiate<LocationController>(container, "Location");
    ASSERT_TRUE(reopened->viewModel);
    EXPECT_EQ(reopened->viewModel->configuration->payload, "second");
}

TEST_F(Screen, OnlyTheExactControllerTypeAndTagAreCompleted) {
    struct Case {
        std::type_index type;
        std::string tag;
    };
    // A configuration is registered, so a false result below comes from the lookup itself rather
    // than from a failed resolve.
    container.registerFactory<LocationConfiguration>(
        Scope::perRequest, [](Resolver&) { return std::make_shared<LocationConfiguration>(); });
    // Each case is wrong in one way only: another tag, an empty tag, or another controller type
    // under the right tag.
    for (const Case& c :
         {Case{typeid(LocationController), "Other"}, Case{typeid(LocationController), ""},
          Case{typeid(SettingsController), "Location"}}) {
        SCOPED_TRACE(c.tag);
        LocationController controller;
        EXPECT_FALSE(container.completeScreen(c.type, c.tag, &controller));
        EXPECT_EQ(controller.viewModel, nullptr);
    }
}

TEST_F(Screen, LaterScreenRegistrationReplacesTheCompletion) {
    container.registerScreen<SettingsController>(
        "Settings", [](SettingsController&, Container&) { FAIL() << "replaced completion ran"; });
    // Registering the same type and tag again should replace the first completion, which fails the
    // test if it ever runs.
    container.registerScreen<SettingsController>(
        "Settings",
        [](SettingsController& controller, Container&) { controller.completed = true; });
    EXPECT_TRUE(instantiate<SettingsController>(container, "Settings")->completed);
}

}  // namespace
}  // namespace di_test
