/*
 * Tests the alert-based permission prompt used by a LocationManager fed from a fake position
 * source. A permission request presents an alert on the view controller returned by the supplied
 * callback, and the button the user taps becomes the authorization status. Animations run on a
 * virtual-time clock set in SetUp and cleared in TearDown, so advancing it 500 ms lets presenting
 * and dismissing finish. When the callback gives no view controller, the request is declined
 * without an alert.
 */
#include <gtest/gtest.h>

#include "kit/location/FakePositionSource.h"
#include "kit/ui/AlertController.h"
#include "kit/ui/Animation.h"
#include "kit/ui/Window.h"
#include "lumora/Platform/Location/LocationPermissionPrompt.h"
#include "rx/VirtualTimeScheduler.h"

using kit::location::AuthorizationStatus;
using kit::location::LocationManager;

namespace {

class LocationPermissionPromptTest : public ::testing::Test {
protected:
    void SetUp() override {
        kit::ui::setAnimationScheduler(clock_);
        window_.setRootViewController(root_);
        window_.makeKeyAndVisible();
    }
    // Clears the animation scheduler so nothing keeps using this fixture's clock after it is
    // destroyed.
    void TearDown() override { kit::ui::setAnimationScheduler(nullptr); }

    // A new manager is built per call. The factory lambda copies the shared source state, so every
    // source it makes shares source_, and top is only asked for a presenter when the prompt runs.
    std::unique_ptr<LocationManager> manager(std::function<kit::ui::ViewController*()> top) {
        LocationManager::Options options;
        options.makeSource = [source = source_] {
            return std::make_unique<kit::location::test_support::FakePositionSource>(source);
        };
        options.prompt = alertLocationPermissionPrompt(std::move(top));
        return std::make_unique<LocationManager>(std::move(options));
    }

    std::shared_ptr<rx::VirtualTimeScheduler> clock_ = std::make_shared<rx::VirtualTimeScheduler>();
    std::shared_ptr<kit::location::test_support::FakeSourceState> source_ =
        std::make_shared<kit::location::test_support::FakeSourceState>();
    kit::ui::Window window_;
    kit::ui::ViewControllerPtr root_ = std::make_shared<kit::ui::ViewController>();
};

TEST_F(LocationPermissionPromptTest, TheUsersChoiceInTheAlertIsTheAnswer) {
    const std::pair<const char*, AuthorizationStatus> cases[] = {
        {"Allow While Using Lumora", AuthorizationStatus::authorizedWhenInUse},
        {"Don't Allow", AuthorizationStatus::denied},
    };
    for (const auto& [button, expected] : cases) {
        SCOPED_TRACE(button);
        auto location = manager([this] { return root_.get(); });
        location->requestWhenInUseAuthorization();
        // Lets the presentation animation finish, so the alert is found as the root's presented
        // controller.
        clock_->advanceBy(std::chrono::milliseconds(500));
        auto* alert = dynamic_cast<kit::ui::AlertController*>(root_->presentedViewController());
        ASSERT_NE(alert, nullptr);
        EXPECT_EQ(alert->alertTitle(), QStringLiteral("Allow Lumora to use your location?"));
        // While the alert is open, no answer has been given yet.
        EXPECT_EQ(location->authorizationStatus(), AuthorizationStatus::notDetermined);
        // The assertion stops the case if no button carries this exact title.
        ASSERT_TRUE(alert->tapAction(QString::fromUtf8(button)));
        // Lets the dismissal finish before checking that the alert is gone.
        clock_->advanceBy(std::chrono::milliseconds(500));
        EXPECT_EQ(root_->presentedViewController(), nullptr);
        EXPECT_EQ(location->authorizationStatus(), expected);
    }
}

TEST_F(LocationPermissionPromptTest, WithNothingOnScreenTheRequestIsDeclined) {
    auto location = manager([] { return nullptr; });
    location->requestWhenInUseAuthorization();
    // The answer is already set when the request returns, with no clock advance.
    EXPECT_EQ(location->authorizationStatus(), AuthorizationStatus::denied);
}

}  // namespace
