/*
 * Checks that disposing a subscription reaches every source an operator chain subscribed to. Each
 * ChainCase builds a chain over two ProbeSource probes and a virtual time scheduler; the test
 * subscribes into a bag, advances 10 ms, runs drive, and lets the bag's destruction at the end of
 * the scope dispose the subscription. Every probe must then show as many disposals and releases as
 * subscriptions, the scheduler must hold no pending work, and later values must reach nothing. Two
 * standalone tests cover disposing before a scheduled subscription and a subscription that ends by
 * itself.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "ProbeSource.h"
#include "rx/VirtualTimeScheduler.h"

namespace {

using namespace std::chrono_literals;

// Disposing the subscriber's handle must reach every source a chain subscribed to, and release
// what those subscriptions held.
struct ChainCase {
    std::string name;
    std::function<rx::Observable<int>(const ProbeSource<int>& a, const ProbeSource<int>& b,
                                      const rx::SchedulerPtr& scheduler)>
        build;
    // Values pushed into the probes after subscribing, so inner streams exist.
    std::function<void(const ProbeSource<int>& a, const ProbeSource<int>& b)> drive;
    // How many times the chain subscribes to b once drive has run.
    int expectedSubscriptionsOfB;
};

class DisposalTest : public ::testing::TestWithParam<ChainCase> {};

TEST_P(DisposalTest, DisposingTheSubscriptionDisposesEverySource) {
    const auto& c = GetParam();
    auto scheduler = std::make_shared<rx::VirtualTimeScheduler>();
    ProbeSource<int> a, b;
    int received = 0;
    {
        rx::DisposeBag bag;
        c.build(a, b, scheduler).subscribe([&](int) { ++received; }).disposed(bag);
        // 10 ms covers the 5 ms delaySubscription and any subscribeOn work, so a has been
        // subscribed in every case.
        scheduler->advanceBy(10ms);
        if (c.drive) c.drive(a, b);
        EXPECT_TRUE(a.active());
    }
    EXPECT_EQ(a.subscriptions(), 1);
    EXPECT_EQ(a.disposals(), 1);
    EXPECT_EQ(a.released(), 1);
    EXPECT_EQ(b.subscriptions(), c.expectedSubscriptionsOfB);
    EXPECT_EQ(b.disposals(), c.expectedSubscriptionsOfB);
    EXPECT_EQ(b.released(), c.expectedSubscriptionsOfB);
    // Pending timers were cancelled, not merely ignored.
    EXPECT_FALSE(scheduler->hasPendingWork());
    int before = received;
    // After disposal these values must reach no observer, whether at once or on a timer.
    a.emit(1);
    b.emit(1);
    scheduler->advanceBy(1000ms);
    EXPECT_EQ(received, before);
}

using Probe = const ProbeSource<int>&;
using Sched = const rx::SchedulerPtr&;

INSTANTIATE_TEST_SUITE_P(
    Chains, DisposalTest,
    ::testing::Values(
        ChainCase{"MapFilter",
                  [](Probe a, Probe, Sched) {
                      return a.observable().map([](int v) { return v + 1; }).filter([](int v) {
                          return v > 0;
                      });
                  },
                  nullptr, 0},
        ChainCase{"FlatMap",
                  [](Probe a, Probe b, Sched) {
                      // Each value from a subscribes to b again, so two emits give two
                      // subscriptions.
                      return a.observable().flatMap([b](int) { return b.observable(); });
                  },
                  [](Probe a, Probe) {
                      a.emit(1);
                      a.emit(2);
                  },
                  2},
        ChainCase{"FlatMapLatest",
                  [](Probe a, Probe b, Sched) {
                      // Only one emit, so b is subscribed once.
                      return a.observable().flatMapLatest([b](int) { return b.observable(); });
                  },
                  [](Probe a, Probe) { a.emit(1); }, 1},
        ChainCase{"CombineLatest",
                  [](Probe a, Probe b, Sched) {
                      return rx::combineLatest(a.observable(), b.observable(),
                                               [](int x, int y) { return x + y; });
                  },
                  nullptr, 1},
        ChainCase{"Merge",
                  [](Probe a, Probe b, Sched) {
                      return rx::merge({a.observable(), b.observable()});
                  },
                  nullptr, 1},
        ChainCase{"ShareReplayWithTwoSubscribers",
                  [](Probe a, Probe, Sched) {
                      auto shared = a.observable().shareReplay(1);
                      // Two subscribers share a single subscription to a, which is why a still
                      // shows exactly one.
                      return rx::merge({shared, shared.map([](int v) { return -v; })});
                  },
                  [](Probe a, Probe) { a.emit(1); }, 0},
        ChainCase{"DebounceWithPendingTimer",
                  [](Probe a, Probe, Sched s) { return a.observable().debounce(500ms, s); },
                  [](Probe a, Probe) { a.emit(1); }, 0},
        ChainCase{"DelayWithPendingValue",
                  [](Probe a, Probe, Sched s) { return a.observable().delay(500ms, s); },
                  [](Probe a, Probe) { a.emit(1); }, 0},
        ChainCase{"TimeoutWithPendingTimer",
                  [](Probe a, Probe, Sched s) { return a.observable().timeout(500ms, s); }, nullptr,
                  0},
        ChainCase{"ObserveOnWithQueuedValue",
                  [](Probe a, Probe, Sched s) { return a.observable().observeOn(s); },
                  [](Probe a, Probe) { a.emit(1); }, 0},
        ChainCase{"SubscribeOnAndDelaySubscription",
                  [](Probe a, Probe, Sched s) {
                      // The 5 ms delay ends inside the 10 ms the test advances.
                      return a.observable().delaySubscription(5ms, s).subscribeOn(s);
                  },
                  nullptr, 0},
        ChainCase{"RetryAndCatch",
                  [](Probe a, Probe b, Sched) {
                      // a never fails, so neither the retry nor the fallback to b is used, and b
                      // is never subscribed.
                      return a.observable().retry(3).catchError(
                          [b](rx::Error) { return b.observable(); });
                  },
                  nullptr, 0}),
    [](const auto& info) { return info.param.name; });

TEST(DisposalTest, DisposingBeforeAScheduledSubscriptionCancelsIt) {
    auto scheduler = std::make_shared<rx::VirtualTimeScheduler>();
    ProbeSource<int> a;
    auto handle = a.observable().subscribeOn(scheduler).subscribe([](int) {});
    // Disposing before the scheduler runs removes the queued subscription, so start finds nothing
    // to run.
    handle.dispose();
    EXPECT_FALSE(scheduler->hasPendingWork());
    scheduler->start();
    EXPECT_EQ(a.subscriptions(), 0);
}

TEST(DisposalTest, FinishedSubscriptionReleasesItsSource) {
    ProbeSource<int> a;
    auto handle = a.observable().map([](int v) { return v; }).subscribe([](int) {});
    // Completion ends the subscription without an explicit dispose: the handle reports disposed
    // and the source is released.
    a.complete();
    EXPECT_TRUE(handle.isDisposed());
    EXPECT_EQ(a.disposals(), 1);
    EXPECT_EQ(a.released(), 1);
}

}  // namespace
