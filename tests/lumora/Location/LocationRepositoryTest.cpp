/*
 * Tests LocationRepository over a LocationManager whose settings live in a temporary file and
 * whose positions come from a fake source. Its prompt only stores the reply callback in reply_, so
 * each test decides when and how the user answers. observeBetween subscribes and disposes at
 * chosen virtual times and records every emission with its time. The tests cover the mapping from
 * raw platform statuses, the permission stream, one shared updating session for several
 * subscribers, and positions held back until permission is granted.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "kit/location/FakePositionSource.h"
#include "kit/services/UserDefaults.h"
#include "lumora/Platform/Location/LocationRepository.h"
#include "lumora/Platform/Location/LocationUseCases.h"
#include "rx/VirtualTimeScheduler.h"
#include "support/LogCapture.h"

using kit::location::AuthorizationStatus;
using kit::location::LocationManager;
using kit::location::test_support::FakePositionSource;
using kit::location::test_support::FakeSourceState;
using kit::location::test_support::fix;
using rx::test::next;
using namespace std::chrono_literals;

namespace {

TEST(LocationPermissionTest, MapsEveryPlatformStatus) {
    // Only 0 maps to notAsk, and only 3 and 4 map to authorized. Every other value maps to denied,
    // including 5 and -1, which the cast admits even if no enumerator has them.
    const std::pair<std::int32_t, LocationPermission> cases[] = {
        {0, LocationPermission::notAsk},     {1, LocationPermission::denied},
        {2, LocationPermission::denied},     {3, LocationPermission::authorized},
        {4, LocationPermission::authorized}, {5, LocationPermission::denied},
        {-1, LocationPermission::denied},
    };
    for (const auto& [raw, expected] : cases) {
        EXPECT_EQ(locationPermission(static_cast<AuthorizationStatus>(raw)), expected) << raw;
    }
}

// A context holding the repository, as the map screen's does.
class MapContext : public ObserveLocationPermissionFromHolder,
                   public AskLocationPermissionFromHolder,
                   public ObserveLocationFromHolder {
public:
    explicit MapContext(std::shared_ptr<LocationRepositoryType> repository)
        : repository_(std::move(repository)) {}
    std::shared_ptr<LocationRepositoryType> locationRepository() const override {
        return repository_;
    }

private:
    std::shared_ptr<LocationRepositoryType> repository_;
};

class LocationRepositoryTest : public ::testing::Test {
protected:
    // A fresh settings file in this test's own temporary directory, so no stored permission leaks
    // between tests.
    void SetUp() override {
        defaults_ = std::make_shared<kit::services::UserDefaults>(
            dir_.filePath(QStringLiteral("defaults.json")).toStdString());
    }

    // The manager is kept in manager_ so tests can change its authorization directly. Tests that
    // need an earlier grant write it to defaults_ before calling this.
    std::shared_ptr<LocationRepository> makeRepository() {
        LocationManager::Options options;
        options.defaults = defaults_;
        options.makeSource = [this] { return std::make_unique<FakePositionSource>(source_); };
        // The request stays pending until a test calls reply_.
        options.prompt = [this](std::function<void(bool)> reply) { reply_ = std::move(reply); };
        manager_ = std::make_shared<LocationManager>(std::move(options));
        return std::make_shared<LocationRepository>(manager_);
    }

    // Subscribes at the given virtual time and keeps the subscription until `until`.
    template <class T>
    rx::TestableObserver<T> observeBetween(rx::Observable<T> stream, rx::Scheduler::Duration from,
                                           rx::Scheduler::Duration until) {
        // The Disposable is shared, so the dispose action scheduled for until can reach the
        // subscription made later at from.
        auto observer = scheduler_->createObserver<T>();
        auto subscription = std::make_shared<rx::Disposable>();
        scheduler_->scheduleAt(from, [=] { *subscription = stream.subscribe(observer); });
        scheduler_->scheduleAt(until, [subscription] { subscription->dispose(); });
        return observer;
    }

    QTemporaryDir dir_;
    std::shared_ptr<kit::services::UserDefaults> defaults_;
    std::shared_ptr<FakeSourceState> source_ = std::make_shared<FakeSourceState>();
    std::shared_ptr<LocationManager> manager_;
    std::function<void(bool)> reply_;
    std::shared_ptr<rx::VirtualTimeScheduler> scheduler_ =
        std::make_shared<rx::VirtualTimeScheduler>();
};

// first sees notAsk at 100. Nothing comes at 200, because the prompt is still waiting, and
// authorized comes at the reply at 250. late gets the current authorized value at once at 300.
// Repeating authorized at 400 emits nothing, and the withdrawal at 500 reaches both.
TEST_F(LocationRepositoryTest, PermissionIsSharedCurrentAtOnceAndOnlyOnChange) {
    auto repository = makeRepository();
    EXPECT_EQ(manager_->desiredAccuracy(), kit::location::kAccuracyThreeKilometers);
    MapContext context(repository);

    auto first = observeBetween(context.locationPermission(), 100ms, 1000ms);
    auto late = observeBetween(context.locationPermission(), 300ms, 1000ms);
    scheduler_->scheduleAt(200ms, [&] { context.askLocationPermission(); });
    scheduler_->scheduleAt(250ms, [&] { reply_(true); });
    // The settings switch says the same thing again, then withdraws.
    scheduler_->scheduleAt(400ms, [&] { manager_->setAuthorized(true); });
    scheduler_->scheduleAt(500ms, [&] { manager_->setAuthorized(false); });
    scheduler_->start();

    using Events = std::vector<rx::Recorded<LocationPermission>>;
    EXPECT_EQ(first.events(), (Events{next(100ms, LocationPermission::notAsk),
                                      next(250ms, LocationPermission::authorized),
                                      next(500ms, LocationPermission::denied)}));
    EXPECT_EQ(late.events(), (Events{next(300ms, LocationPermission::authorized),
                                     next(500ms, LocationPermission::denied)}));
}

TEST_F(LocationRepositoryTest, UpdatingRunsOnceForTwoSubscribersAndStopsWithTheLast) {
    // A stored raw status of 4 counts as authorized, and the known fix lets a new subscriber get a
    // position at once.
    defaults_->setInteger(LocationManager::kAuthorizationKey, 4);
    source_->lastKnown = fix(48.8584, 2.2945);
    auto repository = makeRepository();
    LogCapture log;

    // first listens from 100 to 600 and second from 200 to 700, each getting the known fix on
    // subscribing. The feed at 800 comes after both have left. The source starts once and stops
    // once, when second disposes at 700.
    auto first = observeBetween(repository->observeLocation(), 100ms, 600ms);
    auto second = observeBetween(repository->observeLocation(), 200ms, 700ms);
    scheduler_->scheduleAt(300ms, [&] { source_->feed(fix(48.8584, 2.2945)); });
    scheduler_->scheduleAt(400ms, [&] { source_->feed(fix(-33.8568, 151.2153)); });
    scheduler_->scheduleAt(800ms, [&] { source_->feed(fix(1, 1)); });
    scheduler_->start();

    using Events = std::vector<rx::Recorded<Location>>;
    EXPECT_EQ(first.events(), (Events{next(100ms, Location{48.8584, 2.2945}),
                                      next(400ms, Location{-33.8568, 151.2153})}))
        << "the known position comes at once; the same coordinate again is suppressed";
    EXPECT_EQ(second.events(), (Events{next(200ms, Location{48.8584, 2.2945}),
                                       next(400ms, Location{-33.8568, 151.2153})}));
    EXPECT_EQ(source_->starts, 1);
    EXPECT_EQ(source_->stops, 1);
    EXPECT_FALSE(manager_->isUpdatingLocation());
    EXPECT_EQ(log.count("LocationRepository: startUpdatingLocation..."), 1u);
    EXPECT_EQ(log.count("LocationRepository: stopUpdatingLocation"), 1u);
}

// The fix fed at 200 comes before any grant and is not delivered then. The grant at 400 releases
// it, and the feed at 500 follows normally.
TEST_F(LocationRepositoryTest, PositionsFlowOnlyOnceThePermissionIsGranted) {
    auto repository = makeRepository();
    MapContext context(repository);
    auto observer = observeBetween(context.observeLocation(), 100ms, 1000ms);
    scheduler_->scheduleAt(200ms, [&] { source_->feed(fix(10, 10)); });
    scheduler_->scheduleAt(300ms, [&] { context.askLocationPermission(); });
    scheduler_->scheduleAt(400ms, [&] { reply_(true); });
    scheduler_->scheduleAt(500ms, [&] { source_->feed(fix(20, 20)); });
    scheduler_->start();

    using Events = std::vector<rx::Recorded<Location>>;
    // At the grant the source's last fix (fed while it was not listened to) is known at once.
    EXPECT_EQ(observer.events(),
              (Events{next(400ms, Location{10, 10}), next(500ms, Location{20, 20})}));
}

}  // namespace
