/*
 * Checks the location manager against the hand-driven fake source. It covers asking for permission
 * once and keeping the answer in the user defaults, reading stored statuses back, and when updates
 * start, stop and reach observers. The fixture builds each manager with a source factory that
 * counts its calls and a prompt that parks its reply in pendingReply until answer() delivers it,
 * and it subscribes recorders for status changes and fixes. All managers of a test share one
 * defaults file and one FakeSourceState, so a later manager sees what an earlier one stored, and
 * the test sees what any manager asked of the source.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <vector>

#include "FakePositionSource.h"
#include "kit/location/LocationManager.h"
#include "kit/services/UserDefaults.h"

using kit::location::AuthorizationStatus;
using kit::location::LocationManager;
using kit::location::Position;
using kit::location::SourceError;
using kit::location::test_support::FakePositionSource;
using kit::location::test_support::FakeSourceState;
using kit::location::test_support::fix;
using kit::services::UserDefaults;

namespace {

class LocationManagerTest : public ::testing::Test {
protected:
    // Opens a new handle on the same file in the temporary directory on every call; the tests rely
    // on a later handle reading what an earlier one wrote, which is how a new run of the app is
    // imitated.
    std::shared_ptr<UserDefaults> defaults() {
        return std::make_shared<UserDefaults>(
            dir_.filePath(QStringLiteral("defaults.json")).toStdString());
    }

    // A manager over the fake source whose prompt waits for the test to answer.
    std::unique_ptr<LocationManager> manager(bool withSource = true) {
        LocationManager::Options options;
        options.defaults = defaults();
        // With withSource false the factory still counts the call but returns null, which the
        // tests expect to leave the manager denied.
        options.makeSource = [this,
                              withSource]() -> std::unique_ptr<kit::location::PositionSource> {
            ++sourcesMade;
            if (!withSource) return nullptr;
            return std::make_unique<FakePositionSource>(source);
        };
        options.prompt = [this](std::function<void(bool)> reply) {
            ++prompts;
            pendingReply = std::move(reply);
        };
        auto made = std::make_unique<LocationManager>(std::move(options));
        subscriptions.push_back(made->observeAuthorization(
            [this](AuthorizationStatus status) { changes.push_back(status); }));
        subscriptions.push_back(
            made->observePositions([this](const Position& p) { positions.push_back(p); }));
        return made;
    }

    void answer(bool granted) {
        // Moving the reply out leaves pendingReply empty, so a second answer without a new prompt
        // fails the assertion instead of replying twice; ASSERT_TRUE here returns only from this
        // helper.
        auto reply = std::move(pendingReply);
        ASSERT_TRUE(reply) << "nobody was asked";
        reply(granted);
    }

    QTemporaryDir dir_;
    std::shared_ptr<FakeSourceState> source = std::make_shared<FakeSourceState>();
    int sourcesMade = 0;
    int prompts = 0;
    std::function<void(bool)> pendingReply;
    std::vector<AuthorizationStatus> changes;
    std::vector<Position> positions;
    std::vector<rx::Disposable> subscriptions;
};

TEST_F(LocationManagerTest, AsksOnceAndRemembersTheAnswerAcrossRuns) {
    struct Case {
        bool granted;
        AuthorizationStatus expected;
    };
    for (const Case c : {Case{true, AuthorizationStatus::authorizedWhenInUse},
                         Case{false, AuthorizationStatus::denied}}) {
        SCOPED_TRACE(c.granted);
        // Clears what the previous case stored so that the first manager starts out notDetermined.
        defaults()->remove(LocationManager::kAuthorizationKey);
        prompts = 0;
        changes.clear();
        {
            auto first = manager();
            EXPECT_EQ(first->authorizationStatus(), AuthorizationStatus::notDetermined);
            first->requestWhenInUseAuthorization();
            first->requestWhenInUseAuthorization();  // still waiting: no second dialog
            EXPECT_EQ(prompts, 1);
            EXPECT_EQ(first->authorizationStatus(), AuthorizationStatus::notDetermined);
            answer(c.granted);
            EXPECT_EQ(first->authorizationStatus(), c.expected);
            EXPECT_EQ(changes, std::vector<AuthorizationStatus>{c.expected});
            first->requestWhenInUseAuthorization();
            EXPECT_EQ(prompts, 1);
        }
        // Created after the first manager is destroyed, this one can know the answer only from the
        // defaults file, and it must not prompt again.
        auto next = manager();
        EXPECT_EQ(next->authorizationStatus(), c.expected);
        next->requestWhenInUseAuthorization();
        EXPECT_EQ(prompts, 1);
    }
}

TEST_F(LocationManagerTest, DeniedWithoutASourceOrWithoutAnyoneToAsk) {
    auto noSource = manager(false);
    EXPECT_EQ(noSource->authorizationStatus(), AuthorizationStatus::denied);
    noSource->requestWhenInUseAuthorization();
    EXPECT_EQ(prompts, 0);
    noSource->startUpdatingLocation();
    EXPECT_FALSE(noSource->isUpdatingLocation());
    EXPECT_EQ(noSource->location(), std::nullopt);

    LocationManager::Options options;
    // No prompt is set, so there is nobody to ask and the request leaves the manager denied.
    options.makeSource = [this] { return std::make_unique<FakePositionSource>(source); };
    LocationManager headless(std::move(options));
    headless.requestWhenInUseAuthorization();
    EXPECT_EQ(headless.authorizationStatus(), AuthorizationStatus::denied);
}

TEST_F(LocationManagerTest, AStoredStatusIsReportedAsStored) {
    // Values a later version may have written pass through; the app decides what they mean.
    for (const std::int64_t stored : {3, 4, 2, 1, 7}) {
        SCOPED_TRACE(stored);
        defaults()->setInteger(LocationManager::kAuthorizationKey, stored);
        EXPECT_EQ(static_cast<std::int64_t>(manager()->authorizationStatus()), stored);
    }
    // A stored value of 2^40 is read as denied instead of being passed through.
    defaults()->setInteger(LocationManager::kAuthorizationKey, std::int64_t{1} << 40);
    EXPECT_EQ(manager()->authorizationStatus(), AuthorizationStatus::denied);
}

TEST_F(LocationManagerTest, UpdatesRunOnlyWhileWantedAndAuthorized) {
    auto location = manager();
    location->setDesiredAccuracy(kit::location::kAccuracyThreeKilometers);
    location->startUpdatingLocation();
    EXPECT_EQ(source->starts, 0) << "started before the user allowed it";
    // The observers get nothing, yet the fake still keeps this as its last known fix, which
    // location() returns as soon as updates start below.
    source->feed(fix(1, 1));
    EXPECT_TRUE(positions.empty());
    EXPECT_EQ(location->location(), std::nullopt);

    location->requestWhenInUseAuthorization();
    answer(true);
    EXPECT_EQ(source->starts, 1);
    EXPECT_TRUE(location->isUpdatingLocation());
    EXPECT_EQ(source->desiredAccuracy, kit::location::kAccuracyThreeKilometers);
    EXPECT_EQ(location->location(), fix(1, 1)) << "the source's last fix is known at once";

    source->feed(fix(48.8584, 2.2945));
    source->feed(fix(48.8585, 2.2946));
    EXPECT_EQ(positions, (std::vector<Position>{fix(48.8584, 2.2945), fix(48.8585, 2.2946)}));
    EXPECT_EQ(location->location(), fix(48.8585, 2.2946));

    location->stopUpdatingLocation();
    EXPECT_EQ(source->stops, 1);
    EXPECT_FALSE(location->isUpdatingLocation());
    // feed ignores running, so only the manager keeps this fix from the observers.
    source->feed(fix(3, 3));
    EXPECT_EQ(positions.size(), 2u) << "a fix arrived after stopping";
    // Granting, starting and stopping all reuse the one source; the factory ran once.
    EXPECT_EQ(sourcesMade, 1);
}

TEST_F(LocationManagerTest, WithdrawingPermissionStopsUpdatesAndTellsObservers) {
    struct Case {
        const char* name;
        std::function<void(LocationManager&, FakeSourceState&)> withdraw;
    };
    const Case cases[] = {
        {"settings switch", [](LocationManager& m, FakeSourceState&) { m.setAuthorized(false); }},
        {"service refuses",
         [](LocationManager&, FakeSourceState& s) { s.fail(SourceError::accessDenied); }},
        {"service gone", [](LocationManager&, FakeSourceState& s) { s.fail(SourceError::closed); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // 4 is what the manager stores for authorizedWhenInUse, as the settings-switch test
        // checks, so updates start without a prompt.
        defaults()->setInteger(LocationManager::kAuthorizationKey, 4);
        *source = FakeSourceState{};
        changes.clear();
        // The shared state was reset just above, dropping the handlers and counts left by the
        // previous case's manager, which was destroyed at the end of that iteration.
        auto location = manager();
        location->startUpdatingLocation();
        ASSERT_TRUE(source->running);
        // Each way of withdrawing must stop the source, store and report denied exactly once, and
        // forget the current location.
        c.withdraw(*location, *source);
        EXPECT_FALSE(source->running);
        EXPECT_EQ(location->authorizationStatus(), AuthorizationStatus::denied);
        EXPECT_EQ(changes, std::vector<AuthorizationStatus>{AuthorizationStatus::denied});
        EXPECT_EQ(location->location(), std::nullopt);
    }
}

TEST_F(LocationManagerTest, TheSettingsSwitchGrantsWithoutAskingAndResumesWantedUpdates) {
    defaults()->setInteger(LocationManager::kAuthorizationKey, 2);
    auto location = manager();
    location->startUpdatingLocation();
    location->setAuthorized(true);
    EXPECT_EQ(prompts, 0);
    EXPECT_TRUE(source->running);
    EXPECT_EQ(changes, std::vector<AuthorizationStatus>{AuthorizationStatus::authorizedWhenInUse});
    EXPECT_EQ(defaults()->integer(LocationManager::kAuthorizationKey), 4);
}

TEST_F(LocationManagerTest, AnEndedObservationHearsNothingMore) {
    defaults()->setInteger(LocationManager::kAuthorizationKey, 4);
    auto location = manager();
    // Every subscription ends before anything happens, so neither the fix nor the status change
    // below may reach a recorder.
    for (const auto& subscription : subscriptions) subscription.dispose();
    location->startUpdatingLocation();
    source->feed(fix(1, 2));
    location->setAuthorized(false);
    EXPECT_TRUE(positions.empty());
    EXPECT_TRUE(changes.empty());
}

}  // namespace
