// The map source as the app registers it, over the real location repository and manager with
// only the position source faked: the screen is completed with its view model and router, and
// from the denied alert the user opens the settings page and allows this computer's position
// again, which is remembered and brings the pin to the computer's position.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <memory>

#include "LocationMap/LocationMapTestSupport.h"
#include "Routing/RoutingTestSupport.h"
#include "di/Container.h"
#include "kit/location/FakePositionSource.h"
#include "kit/location/LocationManager.h"
#include "kit/maps/view/MapView.h"
#include "kit/services/UserDefaults.h"
#include "kit/ui/AlertController.h"
#include "kit/ui/Button.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/NavigationItem.h"
#include "kit/ui/Storyboard.h"
#include "kit/ui/Strings.h"
#include "kit/ui/TableView.h"
#include "lumora/Platform/Location/LocationRegistration.h"
#include "lumora/Routing/AppStoryboard.h"
#include "lumora/Scenes/Location/Map/LocationMapController.h"
#include "lumora/Scenes/Location/Map/LocationMapScene.h"
#include "lumora/Scenes/Location/Map/PinDrop.h"
#include "lumora/Scenes/Settings/RowMenuCell.h"
#include "lumora/Scenes/Settings/SettingsController.h"
#include "lumora/Scenes/Settings/SettingsScene.h"
#include "support/Clicks.h"
#include "support/TemporaryHome.h"

namespace {

using kit::location::AuthorizationStatus;
using kit::location::LocationManager;
using kit::location::test_support::FakePositionSource;
using kit::location::test_support::FakeSourceState;
using location_map_testing::SharedSelection;

QString text(const char* key) {
    return QString::fromStdString(kit::ui::localized(key));
}

class LocationMapSceneTest : public routing_testing::VirtualTimeTest {
protected:
    void SetUp() override {
        VirtualTimeTest::SetUp();
        defaults = std::make_shared<kit::services::UserDefaults>(home.root() / "defaults.json");
        container.registerInstance(defaults);
        LocationManager::Options options;
        options.defaults = defaults;
        options.makeSource = [this] { return std::make_unique<FakePositionSource>(source); };
        // The user said no when first asked.
        options.prompt = kit::location::headlessPermissionPrompt(false);
        manager = std::make_shared<LocationManager>(options);
        manager->requestWhenInUseAuthorization();
        container.registerInstance(manager);
        registerLocationRepository(container);
        // What the location screen's router leaves for its sources.
        container.registerFactory<LocationViewModel::EmbedScreenConfiguration>(
            di::Scope::perRequest, [this](di::Resolver&) {
                return std::make_shared<LocationViewModel::EmbedScreenConfiguration>(
                    selection.configuration());
            });
        registerLocationMapScene(container);
        registerSettingsScene(container);
        storyboard = loadAppStoryboard(&container);
    }
    void TearDown() override {
        window.reset();
        VirtualTimeTest::TearDown();
    }
    void settle() {
        advance(1);
        QCoreApplication::sendPostedEvents();
    }
    kit::ui::AlertController* alert() {
        return dynamic_cast<kit::ui::AlertController*>(controller->presentedViewController());
    }

    TemporaryHome home;
    di::Container container;
    std::shared_ptr<kit::services::UserDefaults> defaults;
    std::shared_ptr<FakeSourceState> source = std::make_shared<FakeSourceState>();
    std::shared_ptr<LocationManager> manager;
    SharedSelection selection;
    std::shared_ptr<kit::ui::Storyboard> storyboard;
    std::shared_ptr<LocationMapController> controller;
    std::unique_ptr<kit::ui::Window> window;
};

TEST_F(LocationMapSceneTest, DeniedUserAllowsThePositionAgainFromTheMap) {
    ASSERT_EQ(manager->authorizationStatus(), AuthorizationStatus::denied);
    ASSERT_NE(storyboard, nullptr);
    controller = std::dynamic_pointer_cast<LocationMapController>(
        storyboard->instantiateViewController(QStringLiteral("LocationMap")));
    ASSERT_NE(controller, nullptr);
    ASSERT_NE(controller->viewModel, nullptr);
    ASSERT_NE(controller->router, nullptr);
    ASSERT_TRUE(controller->openLocationSettings);
    controller->scheduler = clock;
    window = routing_testing::shownWindow(controller, {390, 640});
    settle();
    EXPECT_EQ(controller->myLocationButton()->symbolName(), "location.slash");

    controller->myLocationButton()->click();
    settle();
    ASSERT_NE(alert(), nullptr);
    ASSERT_TRUE(alert()->tapAction(text("GO_TO_SETTINGS")));
    settle();
    // The settings page, in a navigation of its own over the map.
    auto* navigation =
        dynamic_cast<kit::ui::NavigationController*>(controller->presentedViewController());
    ASSERT_NE(navigation, nullptr);
    auto* settings = dynamic_cast<SettingsController*>(navigation->topViewController());
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(manager->authorizationStatus(), AuthorizationStatus::denied);
    test_support::click(settings->tableView()->cellFor(text("USE_POSITION")));
    settle();
    ASSERT_FALSE(settings->navigationItem().leftBarButtonItems().empty());
    settings->navigationItem().leftBarButtonItems().front().action();
    settle();
    EXPECT_EQ(controller->presentedViewController(), nullptr);

    // Remembered where the manager keeps the answer, and shown at once.
    EXPECT_EQ(manager->authorizationStatus(), AuthorizationStatus::authorizedWhenInUse);
    EXPECT_EQ(defaults->integer(LocationManager::kAuthorizationKey),
              static_cast<std::int64_t>(AuthorizationStatus::authorizedWhenInUse));
    EXPECT_EQ(controller->myLocationButton()->symbolName(), "location.fill");
    // Nothing was selected, so the computer's position is asked for right away.
    EXPECT_TRUE(source->running);
    source->feed(kit::location::test_support::fix(46.5197, 6.6323));
    settle();
    EXPECT_EQ(selection.sets, (std::vector<Location>{{46.5197, 6.6323}}));
    ASSERT_NE(controller->pin(), nullptr);
    EXPECT_EQ(controller->pin()->coordinate(), (kit::maps::Coordinate{46.5197, 6.6323}));
    EXPECT_FALSE(source->running);
}

}  // namespace
