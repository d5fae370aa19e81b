/*
 * Tests for operators that transform an Observable. The tests run synchronously: collect
 * subscribes and gathers values from sources that emit everything during subscribe, and
 * ProbeSource emits by hand while counting subscriptions and disposals. Besides each operator's
 * output, the tests check rules shared by all streams: operator state kept per subscription,
 * nothing delivered after a terminal event, and a subscriber that disposes itself from inside
 * onNext.
 */
#include <gtest/gtest.h>

#include <string>

#include "ProbeSource.h"
#include "rx/Observable.h"

namespace {

// The subscription handle is dropped and values is a local, so collect only suits sources that
// emit all their values before subscribe returns.
template <class T>
std::vector<T> collect(const rx::Observable<T>& source) {
    std::vector<T> values;
    source.subscribe([&](const T& v) { values.push_back(v); });
    return values;
}

TEST(TransformTest, MapAndFilter) {
    auto source = rx::Observable<int>::from({1, 2, 3, 4});
    // filter keeps the even values 2 and 4, and map turns them into strings.
    EXPECT_EQ(collect(source.filter([](int v) { return v % 2 == 0; }).map([](int v) {
                  return std::to_string(v);
              })),
              (std::vector<std::string>{"2", "4"}));
}

TEST(TransformTest, DistinctUntilChangedDropsEqualConsecutiveValues) {
    auto source = rx::Observable<int>::from({1, 1, 2, 2, 2, 1, 3, 3});
    EXPECT_EQ(collect(source.distinctUntilChanged()), (std::vector<int>{1, 2, 1, 3}));
    // With its own notion of equality: same parity counts as unchanged.
    EXPECT_EQ(collect(source.distinctUntilChanged(
                  [](const int& a, const int& b) { return a % 2 == b % 2; })),
              (std::vector<int>{1, 2, 1}));
}

TEST(TransformTest, DistinctUntilChangedKeepsStatePerSubscription) {
    // Each subscription starts with no previous value, so the second run emits its first 5 again.
    auto source = rx::Observable<int>::from({5, 5}).distinctUntilChanged();
    EXPECT_EQ(collect(source), std::vector<int>{5});
    EXPECT_EQ(collect(source), std::vector<int>{5});
}

TEST(TransformTest, StartWithEmitsFirst) {
    EXPECT_EQ(collect(rx::Observable<int>::from({2, 3}).startWith(1)), (std::vector<int>{1, 2, 3}));
}

TEST(TransformTest, TakeCompletesAfterNAndDisposesTheSource) {
    ProbeSource<int> probe;
    std::vector<int> values;
    bool completed = false;
    // take(2) completes after the second value and disposes the probe, so the 3 is not delivered
    // and the handle reports itself disposed.
    auto handle = probe.observable().take(2).subscribe([&](int v) { values.push_back(v); }, {},
                                                       [&] { completed = true; });
    probe.emit(1);
    EXPECT_TRUE(probe.active());
    probe.emit(2);
    probe.emit(3);

    EXPECT_EQ(values, (std::vector<int>{1, 2}));
    EXPECT_TRUE(completed);
    EXPECT_EQ(probe.disposals(), 1);
    EXPECT_TRUE(handle.isDisposed());
}

TEST(TransformTest, TakeZeroNeverSubscribes) {
    ProbeSource<int> probe;
    bool completed = false;
    // take(0) completes without subscribing to the probe at all.
    probe.observable().take(0).subscribe([](int) {}, {}, [&] { completed = true; });
    EXPECT_TRUE(completed);
    EXPECT_EQ(probe.subscriptions(), 0);
}

TEST(TransformTest, SkipAndIgnoreElements) {
    auto source = rx::Observable<int>::from({1, 2, 3});
    EXPECT_EQ(collect(source.skip(2)), std::vector<int>{3});
    bool completed = false;
    int values = 0;
    // ignoreElements drops every value and passes on only the completion.
    source.ignoreElements().subscribe([&](int) { ++values; }, {}, [&] { completed = true; });
    EXPECT_EQ(values, 0);
    EXPECT_TRUE(completed);
}

TEST(TransformTest, SideEffectOperatorsSeeTheirEvents) {
    std::vector<std::string> log;
    // The log shows each hook in event order, with "dispose" recorded once, after "completed".
    auto handle = rx::Observable<int>::from({1, 2})
                      .doOnSubscribe([&] { log.push_back("subscribe"); })
                      .doOnNext([&](int v) { log.push_back("next " + std::to_string(v)); })
                      .doOnCompleted([&] { log.push_back("completed"); })
                      .doOnDispose([&] { log.push_back("dispose"); })
                      .subscribe([](int) {});
    handle.dispose();
    EXPECT_EQ(log,
              (std::vector<std::string>{"subscribe", "next 1", "next 2", "completed", "dispose"}));
}

TEST(TransformTest, DeferredBuildsTheStreamPerSubscription) {
    int built = 0;
    // The factory runs once per subscription, so each collect sees a newly built just() carrying
    // the next count.
    auto source = rx::Observable<int>::deferred([&] { return rx::Observable<int>::just(++built); });
    EXPECT_EQ(built, 0);
    EXPECT_EQ(collect(source), std::vector<int>{1});
    EXPECT_EQ(collect(source), std::vector<int>{2});
}

TEST(TransformTest, NothingArrivesAfterATerminalEvent) {
    std::vector<std::string> log;
    // Every call after the first onCompleted is ignored, so only 1 and the completion reach the
    // subscriber.
    rx::Observable<int>::create([](rx::Observer<int> o) {
        o.onNext(1);
        o.onCompleted();
        o.onNext(2);
        o.onError(std::make_exception_ptr(std::runtime_error("late")));
        o.onCompleted();
        return rx::Disposable();
    })
        .subscribe([&](int v) { log.push_back("next " + std::to_string(v)); },
                   [&](rx::Error) { log.push_back("error"); }, [&] { log.push_back("completed"); });
    EXPECT_EQ(log, (std::vector<std::string>{"next 1", "completed"}));
}

TEST(TransformTest, SubscriberMayDisposeItselfFromOnNext) {
    ProbeSource<int> probe;
    std::vector<int> values;
    // The handle sits in a shared_ptr so the lambda can capture it before the subscription is
    // assigned to it.
    auto handle = std::make_shared<rx::Disposable>();
    *handle = probe.observable().map([](int v) { return v * 2; }).subscribe([&, handle](int v) {
        values.push_back(v);
        handle->dispose();
    });
    probe.emit(1);
    probe.emit(2);
    // The first value becomes 2 through map. Disposing inside onNext drops the next emission and
    // releases the probe once.
    EXPECT_EQ(values, std::vector<int>{2});
    EXPECT_EQ(probe.disposals(), 1);
}

}  // namespace
