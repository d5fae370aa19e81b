/*
 * Checks rx::merge and rx::combineLatest on a virtual time scheduler. scheduler->start subscribes
 * at 200 ms and records each event with its virtual time; cold observables count their times from
 * that subscription, so next(10ms) shows up at 210 ms, while hot observables use absolute times.
 * SubscriptionWindow values show when each source was subscribed and disposed.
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

class CombiningTest : public ::testing::Test {
protected:
    std::shared_ptr<rx::VirtualTimeScheduler> scheduler =
        std::make_shared<rx::VirtualTimeScheduler>();
    rx::Error failure = std::make_exception_ptr(std::runtime_error("failed"));
};

TEST_F(CombiningTest, MergeStartsEverySourceEvenWhenOneFailsAtSubscription) {
    int failingStarted = 0;
    // This source fails synchronously during subscribe, before merge has subscribed to the others.
    auto failing = rx::Observable<int>::create([&](rx::Observer<int> o) {
        ++failingStarted;
        o.onError(failure);
        return rx::Disposable();
    });
    ProbeSource<int> a, b;
    rx::Error error;
    rx::merge({failing, a.observable(), b.observable()})
        .subscribe([](int) {}, [&](rx::Error e) { error = e; });

    EXPECT_EQ(error, failure);
    EXPECT_EQ(failingStarted, 1);
    EXPECT_EQ(a.subscriptions(), 1);
    EXPECT_EQ(b.subscriptions(), 1);
    // The first error disposed the rest.
    EXPECT_EQ(a.disposals(), 1);
    EXPECT_EQ(b.disposals(), 1);
}

TEST_F(CombiningTest, MergeFirstErrorWinsAndLaterOnesAreIgnored) {
    auto first = scheduler->createColdObservable<int>({next(10ms, 1), error(20ms, failure)});
    auto second = scheduler->createColdObservable<int>(
        {next(15ms, 2), error(30ms, std::make_exception_ptr(std::logic_error("later")))});
    auto observer = scheduler->start([&] {
        return rx::merge({first.asObservable(), second.asObservable()});
    });

    EXPECT_EQ(observer.events(),
              (std::vector<Recorded<int>>{next(210ms, 1), next(215ms, 2), error(220ms, failure)}));
    // The first error at 220 ms disposes second too.
    EXPECT_EQ(second.subscriptions(), std::vector<SubscriptionWindow>{subscribed(200ms, 220ms)});
}

TEST_F(CombiningTest, MergeCompletesWhenAllSourcesHaveCompleted) {
    auto first = scheduler->createColdObservable<int>({next(10ms, 1), completed(20ms)});
    auto second = scheduler->createColdObservable<int>({next(30ms, 2), completed(40ms)});
    auto observer = scheduler->start([&] {
        return rx::merge({first.asObservable(), second.asObservable()});
    });

    EXPECT_EQ(observer.events(),
              (std::vector<Recorded<int>>{next(210ms, 1), next(230ms, 2), completed(240ms)}));
}

TEST_F(CombiningTest, MergeOfNothingCompletesAtOnce) {
    bool completed = false;
    // An empty list completes synchronously during subscribe.
    rx::merge(std::vector<rx::Observable<int>>{})
        .subscribe([](int) {}, {}, [&] { completed = true; });
    EXPECT_TRUE(completed);
}

TEST_F(CombiningTest, CombineLatestWaitsForEverySideThenEmitsOnEachChange) {
    auto left = scheduler->createHotObservable<int>(
        {next(210ms, 1), next(220ms, 2), next(260ms, 3), completed(300ms)});
    auto right = scheduler->createHotObservable<std::string>(
        {next(240ms, std::string("a")), next(250ms, std::string("b")), completed(320ms)});
    auto observer = scheduler->start([&] {
        return rx::combineLatest(left.asObservable(), right.asObservable(),
                                 [](int l, const std::string& r) { return std::to_string(l) + r; });
    });

    // left's 1 at 210 ms and 2 at 220 ms come before right has a value, so nothing is emitted
    // until 240 ms pairs the latest 2 with "a"; it completes at 320 ms, once both sides have
    // completed.
    EXPECT_EQ(observer.events(), (std::vector<Recorded<std::string>>{
                                     next(240ms, std::string("2a")), next(250ms, std::string("2b")),
                                     next(260ms, std::string("3b")), completed(320ms)}));
}

TEST_F(CombiningTest, CombineLatestCompletesWhenASideCompletesWithoutAValue) {
    auto left = scheduler->createHotObservable<int>({next(210ms, 1)});
    auto right = scheduler->createHotObservable<int>({completed(230ms)});
    auto observer = scheduler->start([&] {
        return rx::combineLatest(left.asObservable(), right.asObservable(),
                                 [](int l, int r) { return l + r; });
    });
    // With no value on the right, no combination can ever be made, so it completes at 230 ms and
    // drops left at the same moment.
    EXPECT_EQ(observer.events(), std::vector<Recorded<int>>{completed(230ms)});
    EXPECT_EQ(left.subscriptions(), std::vector<SubscriptionWindow>{subscribed(200ms, 230ms)});
}

TEST_F(CombiningTest, CombineLatestOfThreeAndErrors) {
    rx::BehaviorSubject<int> a(1), b(2);
    rx::PublishSubject<int> c;
    std::vector<int> sums;
    rx::Error error;
    rx::DisposeBag bag;
    rx::combineLatest(a.asObservable(), b.asObservable(), c.asObservable(),
                      [](int x, int y, int z) { return x + y + z; })
        .subscribe([&](int v) { sums.push_back(v); }, [&](rx::Error e) { error = e; })
        .disposed(bag);
    // Both behaviour subjects already hold 1 and 2, so c's first value gives 1 + 2 + 10 = 13; then
    // 5 + 2 + 10 = 17.
    c.onNext(10);
    a.onNext(5);
    b.onError(failure);
    // Comes after the error and is not combined.
    c.onNext(20);

    EXPECT_EQ(sums, (std::vector<int>{13, 17}));
    EXPECT_EQ(error, failure);
    EXPECT_FALSE(a.hasObservers());
    EXPECT_FALSE(c.hasObservers());
}

}  // namespace
