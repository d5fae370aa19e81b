/*
 * Tests the finish screen presented over a plain root controller on virtual time. The fixture
 * points the main scheduler and animations at one clock, sends analytics to an EventLog provider
 * with UserDefaults in a temporary home, and registers an AppStoreReview whose prompt callback
 * increments prompts. It then loads the app storyboard over the container. open() registers a
 * FinishViewModel configuration holding the edit and a completion callback, instantiates the
 * "Finish" scene and presents it over root. The screen's own timer later dismisses it. The tests
 * cover the label text, the animation, analytics counts, when the callback runs, and the
 * review-request rule.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <algorithm>
#include <chrono>

#include "../Routing/RoutingTestSupport.h"
#include "di/Container.h"
#include "kit/services/StoreReview.h"
#include "kit/services/UserDefaults.h"
#include "kit/ui/AnimationView.h"
#include "kit/ui/Storyboard.h"
#include "kit/ui/Strings.h"
#include "lumora/Analytics/Analytics.h"
#include "lumora/Library/AppStoreReview.h"
#include "lumora/Routing/AppStoryboard.h"
#include "lumora/Scenes/Finish/FinishController.h"
#include "lumora/Scenes/Finish/FinishScene.h"
#include "lumora/Scenes/Finish/FinishViewModel.h"
#include "rx/MainScheduler.h"
#include "support/TemporaryHome.h"

namespace {

using kit::ui::ViewController;

// Keeps only the event names, in order, so a test can count how often one was logged.
class EventLog : public AnalyticsProvider {
public:
    void start() override {}
    void setUserId(const std::string&) override {}
    void log(const EnrichedAnalyticsEvent& event) override { names.push_back(event.name); }
    void setUserProperty(const UserProperty&) override {}
    std::vector<std::string> names;
};

// The finish screen opened from a root screen the way a router opens it: the configuration
// left in the container, then the storyboard's "Finish" scene presented.
class FinishTest : public routing_testing::VirtualTimeTest {
protected:
    void SetUp() override {
        VirtualTimeTest::SetUp();
        // Sharing the animation clock lets advance() also run timers posted to the main scheduler,
        // such as the screen's dismissal timer.
        rx::setMainScheduler(clock);
        defaults = std::make_shared<kit::services::UserDefaults>(home.root() / "defaults.json");
        Analytics::setUserDefaults(defaults);
        Analytics::setProvider(events);
        // Each request comes 200 days after the previous one, so the platform's own limits
        // never hold a prompt back and the screen's rule alone decides.
        auto storeReview = std::make_shared<kit::services::StoreReview>(
            defaults, [this] { ++prompts; },
            [day = 0]() mutable {
                // The captured day is mutable state: the first call returns day 200, the next day
                // 400, and so on.
                day += 200;
                return kit::services::StoreReview::Clock::time_point(std::chrono::hours(24 * day));
            });
        container->registerInstance(std::make_shared<AppStoreReview>(defaults, storeReview));
        registerFinishScene(*container);
        QString error;
        storyboard = loadAppStoryboard(container.get(), &error);
        ASSERT_TRUE(storyboard) << error.toStdString();
        root = std::make_shared<ViewController>();
        window = routing_testing::shownWindow(root);
    }
    // Undoes SetUp in reverse order and ends with the base class, which clears the animation
    // scheduler.
    void TearDown() override {
        window.reset();
        Analytics::reset();
        rx::setMainScheduler(nullptr);
        VirtualTimeTest::TearDown();
    }

    // Each call registers a fresh configuration, so the screen opened next gets this edit. The
    // callback records whether root still had something presented when it ran.
    std::shared_ptr<FinishController> open(EditType edit) {
        container->registerInstance(std::make_shared<FinishViewModel::Configuration>(
            FinishViewModel::Configuration{edit, [this] {
                                               finishedWhileShown.push_back(
                                                   root->presentedViewController() != nullptr);
                                           }}));
        auto finish = std::dynamic_pointer_cast<FinishController>(
            storyboard->instantiateViewController(QStringLiteral("Finish")));
        root->present(finish, true);
        advance(0.5);  // the presentation
        return finish;
    }

    TemporaryHome home;
    std::shared_ptr<kit::services::UserDefaults> defaults;
    std::shared_ptr<EventLog> events = std::make_shared<EventLog>();
    std::shared_ptr<di::Container> container = std::make_shared<di::Container>();
    std::shared_ptr<kit::ui::Storyboard> storyboard;
    std::shared_ptr<ViewController> root;
    std::unique_ptr<kit::ui::Window> window;
    std::vector<bool> finishedWhileShown;
    int prompts = 0;
};

TEST_F(FinishTest, NamesTheEditPlaysTheCheckMarkAndReportsOnce) {
    const EditType edits[] = {EditType::update(EditScope::location),
                              EditType::update(EditScope::date), EditType::deleteLocation()};
    int opened = 0;
    // Each pass ends with advance(5), which is enough for the screen to dismiss itself before the
    // next one opens.
    for (const EditType& edit : edits) {
        auto finish = open(edit);
        ++opened;
        ASSERT_TRUE(finish && finish->infoTextLabel());
        EXPECT_EQ(finish->infoTextLabel()->text().toStdString(),
                  kit::ui::localized(edit.finishTextKey()));
        EXPECT_TRUE(finish->animationView()->isLoaded());
        // The count must match the number of screens opened so far, so each screen logs the event
        // exactly once.
        EXPECT_EQ(std::count(events->names.begin(), events->names.end(),
                             "finish_screen_photo_editing_finished"),
                  opened);
        advance(5);
    }
}

TEST_F(FinishTest, CallsBackOnlyAfterItsOwnDismissalHasCompleted) {
    open(EditType::update(EditScope::date));  // 0.5 s into the screen's 2.5 s
    // Starting 0.5 s in, 1.99 s more reaches 2.49 s, just short of 2.5 s, so the screen must still
    // be up.
    advance(1.99);
    EXPECT_TRUE(finishedWhileShown.empty());
    EXPECT_NE(root->presentedViewController(), nullptr);
    advance(0.02);  // the timer fires; the dismissal animates
    EXPECT_TRUE(finishedWhileShown.empty());
    advance(1.0);
    // One call, made with false: root had nothing presented when it ran.
    EXPECT_EQ(finishedWhileShown, std::vector<bool>{false});
    EXPECT_EQ(root->presentedViewController(), nullptr);
}

TEST_F(FinishTest, AsksForARatingOnTheFirstFourthAndEveryTenthFinishedEdit) {
    std::vector<int> promptsAfterEach;
    for (int i = 0; i < 4; ++i) {
        open(EditType::deleteLocation());
        advance(5);
        // prompts is reset after each screen, so each entry reflects that screen alone.
        promptsAfterEach.push_back(prompts > 0 ? 1 : 0);
        if (i == 0) {
            EXPECT_EQ(defaults->integer("storedCount"), 1);
        }
        prompts = 0;
    }
    // Prompts come on the first and fourth screens, which matches counts 0 and 3 in the list below
    // being checked before storedCount reaches 1 and 4.
    EXPECT_EQ(promptsAfterEach, (std::vector<int>{1, 0, 0, 1}));
    EXPECT_EQ(defaults->integer("storedCount"), 4);
    std::vector<std::int64_t> asking;
    for (std::int64_t count = 0; count <= 30; ++count)
        if (FinishController::shouldRequestReview(count)) asking.push_back(count);
    // For counts 0 through 30, only these six request a review.
    EXPECT_EQ(asking, (std::vector<std::int64_t>{0, 3, 7, 10, 20, 30}));
}

TEST_F(FinishTest, WithoutAConfigurationTheScreenGetsNoViewModel) {
    // No configuration is registered before this instantiation.
    auto finish = std::dynamic_pointer_cast<FinishController>(
        storyboard->instantiateViewController(QStringLiteral("Finish")));
    ASSERT_TRUE(finish);
    EXPECT_EQ(finish->viewModel, nullptr);
}

}  // namespace
