/*
 * Tests flatMapLatest and flatMap in two ways. Some tests use a virtual-time scheduler with hot
 * and cold recorded streams whose event times are checked exactly. Others use subjects and
 * ProbeSources driven by hand, which count disposals. The cases cover switching to a new inner
 * stream and disposing the old one, when completion is sent, merging, and how inner errors and
 * throwing selectors end the stream.
 */
#include <gtest/gtest.h>

#include <string>

#include "ProbeSource.h"
#include "rx/Subjects.h"
#include "rx/VirtualTimeScheduler.h"

namespace {

using namespace std::chrono_literals;
using namespace rx::test;
using rx::Recorded;
using rx::SubscriptionWindow;

class FlatMapTest : public ::testing::Test {
protected:
    std::shared_ptr<rx::VirtualTimeScheduler> scheduler =
        std::make_shared<rx::VirtualTimeScheduler>();
};

TEST_F(FlatMapTest, FlatMapLatestDisposesThePreviousInnerWhenANewValueArrives) {
    auto outer =
        scheduler->createHotObservable<int>({next(210ms, 1), next(250ms, 2), completed(400ms)});
    auto first = scheduler->createColdObservable<std::string>(
        {next(10ms, std::string("a")), next(30ms, std::string("b")),
         next(60ms, std::string("late")), completed(70ms)});
    auto second = scheduler->createColdObservable<std::string>(
        {next(20ms, std::string("x")), completed(50ms)});

    auto observer = scheduler->start([&] {
        return outer.asObservable().flatMapLatest(
            [&](int v) { return v == 1 ? first.asObservable() : second.asObservable(); });
    });

    // Trace: the outer is subscribed at 200. Outer 1 at 210 starts first, which gives a at 220 and
    // b at 240. Outer 2 at 250 disposes first before "late" (due at 270) and starts second, whose
    // x comes at 270. The result completes with the outer at 400.
    EXPECT_EQ(observer.events(), (std::vector<Recorded<std::string>>{
                                     next(220ms, std::string("a")), next(240ms, std::string("b")),
                                     next(270ms, std::string("x")), completed(400ms)}));
    EXPECT_EQ(first.subscriptions(), std::vector<SubscriptionWindow>{subscribed(210ms, 250ms)});
    EXPECT_EQ(second.subscriptions(), std::vector<SubscriptionWindow>{subscribed(250ms, 300ms)});
    EXPECT_EQ(outer.subscriptions(), std::vector<SubscriptionWindow>{subscribed(200ms, 400ms)});
}

TEST_F(FlatMapTest, FlatMapLatestNeverForwardsValuesOfADisposedInner) {
    rx::PublishSubject<int> outer;
    ProbeSource<int> old, current;
    std::vector<int> seen;
    rx::DisposeBag bag;
    outer.asObservable()
        .flatMapLatest([&](int v) { return v == 1 ? old.observable() : current.observable(); })
        .subscribe([&](int v) { seen.push_back(v); })
        .disposed(bag);

    outer.onNext(1);
    old.emit(10);
    outer.onNext(2);
    // The switch disposed old's subscription and removed its observer from the probe, so this emit
    // reaches no one.
    old.emit(11);  // disposed: must not arrive
    current.emit(20);

    EXPECT_EQ(seen, (std::vector<int>{10, 20}));
    EXPECT_EQ(old.disposals(), 1);
    // released shows that the old inner's disposable was destroyed, not only disposed.
    EXPECT_EQ(old.released(), 1);
    EXPECT_TRUE(current.active());
}

TEST_F(FlatMapTest, FlatMapLatestCompletesOnlyWhenOuterAndLatestInnerHaveCompleted) {
    rx::PublishSubject<int> outer;
    ProbeSource<int> inner;
    bool completed = false;
    rx::DisposeBag bag;
    outer.asObservable()
        .flatMapLatest([&](int) { return inner.observable(); })
        .subscribe([](int) {}, {}, [&] { completed = true; })
        .disposed(bag);
    outer.onNext(1);
    outer.onCompleted();
    // The outer is done, but the latest inner is still live, so completion must wait.
    EXPECT_FALSE(completed);
    inner.complete();
    EXPECT_TRUE(completed);
}

TEST_F(FlatMapTest, FlatMapMergesAllInnerStreamsAndCompletesAfterTheLast) {
    auto outer =
        scheduler->createHotObservable<int>({next(210ms, 1), next(220ms, 2), completed(230ms)});
    auto inner = [&](int v) {
        return scheduler
            ->createColdObservable<int>(
                {next(10ms, v * 10), next(30ms, v * 10 + 1), completed(40ms)})
            .asObservable();
    };
    auto observer = scheduler->start([&] { return outer.asObservable().flatMap(inner); });

    // Trace: 1 at 210 gives 10 at 220 and 11 at 240; 2 at 220 gives 20 at 230 and 21 at 250. The
    // outer ends at 230, so completion waits for the last inner, at 260.
    EXPECT_EQ(observer.events(),
              (std::vector<Recorded<int>>{next(220ms, 10), next(230ms, 20), next(240ms, 11),
                                          next(250ms, 21), completed(260ms)}));
}

TEST_F(FlatMapTest, FlatMapErrorFromAnInnerEndsEverything) {
    auto failure = std::make_exception_ptr(std::runtime_error("inner"));
    rx::PublishSubject<int> outer;
    ProbeSource<int> a, b;
    rx::Error received;
    rx::DisposeBag bag;
    outer.asObservable()
        .flatMap([&](int v) { return v == 1 ? a.observable() : b.observable(); })
        .subscribe([](int) {}, [&](rx::Error e) { received = e; })
        .disposed(bag);
    outer.onNext(1);
    outer.onNext(2);
    b.fail(failure);

    EXPECT_EQ(received, failure);
    // b's error disposes its sibling a and the subscription to the outer subject.
    EXPECT_EQ(a.disposals(), 1);
    EXPECT_FALSE(outer.hasObservers());
}

TEST_F(FlatMapTest, SelectorThatThrowsBecomesAnError) {
    rx::Error received;
    rx::Observable<int>::just(1)
        .flatMap([](int) -> rx::Observable<int> { throw std::runtime_error("selector"); })
        .subscribe([](int) {}, [&](rx::Error e) { received = e; });
    ASSERT_TRUE(received);
    EXPECT_THROW(std::rethrow_exception(received), std::runtime_error);
}

}  // namespace
