/*
 * Tests for time-based operators on a virtual clock. A hot observable emits its recorded events at
 * fixed virtual times, while a cold one emits them at times measured from each subscription. By
 * default start() subscribes at 200ms, so hot events before that are missed; its explicit
 * arguments end with the time the subscription is disposed. Each test compares the observer's
 * recorded events, and sometimes the source's subscription windows, with exact virtual times.
 */
#include <gtest/gtest.h>

#include "rx/Timer.h"
#include "rx/VirtualTimeScheduler.h"

namespace {

using namespace std::chrono_literals;
using namespace rx::test;
using rx::Recorded;
using rx::SubscriptionWindow;
using rx::Unit;

class TimeOperatorTest : public ::testing::Test {
protected:
    std::shared_ptr<rx::VirtualTimeScheduler> scheduler =
        std::make_shared<rx::VirtualTimeScheduler>();
    rx::Error failure = std::make_exception_ptr(std::runtime_error("failed"));
};

TEST_F(TimeOperatorTest, DebounceEmitsAfterQuietTimeAndFlushesOnCompletion) {
    // Traced: 1 at 150ms comes before the subscription at 200ms and is missed. 2 is replaced by 3
    // at 230ms, which is emitted after 50ms of quiet, at 280ms. 4 at 300ms is emitted at 350ms. 5
    // at 390ms would be due at 440ms, but the completion at 400ms flushes it first.
    auto source =
        scheduler->createHotObservable<int>({next(150ms, 1), next(210ms, 2), next(230ms, 3),
                                             next(300ms, 4), next(390ms, 5), completed(400ms)});
    auto observer =
        scheduler->start([&] { return source.asObservable().debounce(50ms, scheduler); });

    EXPECT_EQ(observer.events(), (std::vector<Recorded<int>>{next(280ms, 3), next(350ms, 4),
                                                             next(400ms, 5), completed(400ms)}));
    EXPECT_EQ(source.subscriptions(), std::vector<SubscriptionWindow>{subscribed(200ms, 400ms)});
}

TEST_F(TimeOperatorTest, DebounceDropsThePendingValueOnError) {
    // 1 would be emitted at 260ms, but the error at 220ms drops it and is passed on at once.
    auto source = scheduler->createHotObservable<int>({next(210ms, 1), error(220ms, failure)});
    auto observer =
        scheduler->start([&] { return source.asObservable().debounce(50ms, scheduler); });
    EXPECT_EQ(observer.events(), std::vector<Recorded<int>>{error(220ms, failure)});
}

// 1 passes at once; 2 and 3 come within its interval and 3, the latest, ends it at 260; 4 comes
// in the interval 3 opened and ends it at 310; 5 after a quiet interval passes at once, and
// completion flushes 6.
TEST_F(TimeOperatorTest, ThrottleLatestPassesOneValuePerIntervalTheLatestAtItsEnd) {
    auto source = scheduler->createHotObservable<int>(
        {next(210ms, 1), next(220ms, 2), next(230ms, 3), next(270ms, 4), next(400ms, 5),
         next(420ms, 6), completed(430ms)});
    auto observer =
        scheduler->start([&] { return source.asObservable().throttleLatest(50ms, scheduler); });

    EXPECT_EQ(observer.events(),
              (std::vector<Recorded<int>>{next(210ms, 1), next(260ms, 3), next(310ms, 4),
                                          next(400ms, 5), next(430ms, 6), completed(430ms)}));
}

TEST_F(TimeOperatorTest, ThrottleLatestDropsTheWaitingValueOnErrorAndStopsAtDispose) {
    // 1 passes at 210ms and 2 waits for the interval to end at 260ms, but the error at 230ms comes
    // first and drops it.
    auto failing = scheduler->createHotObservable<int>(
        {next(210ms, 1), next(220ms, 2), error(230ms, failure)});
    auto failed =
        scheduler->start([&] { return failing.asObservable().throttleLatest(50ms, scheduler); });
    EXPECT_EQ(failed.events(), (std::vector<Recorded<int>>{next(210ms, 1), error(230ms, failure)}));

    auto later = std::make_shared<rx::VirtualTimeScheduler>();
    auto source = later->createHotObservable<int>({next(210ms, 1), next(220ms, 2)});
    // Disposed at 230ms, before the interval opened by 1 ends at 260ms, so 2 is never sent. An
    // empty queue shows that the interval's timer was cancelled too.
    auto disposed = later->start([&] { return source.asObservable().throttleLatest(50ms, later); },
                                 100ms, 200ms, 230ms);
    EXPECT_EQ(disposed.events(), std::vector<Recorded<int>>{next(210ms, 1)});
    EXPECT_FALSE(later->hasPendingWork());
}

TEST_F(TimeOperatorTest, DelayShiftsValuesAndCompletionButNotErrors) {
    // Every event is shifted by 100ms: 210ms becomes 310ms, 240ms becomes 340ms and the completion
    // at 300ms becomes 400ms. The source subscription still ends at 300ms.
    auto completing =
        scheduler->createHotObservable<int>({next(210ms, 1), next(240ms, 2), completed(300ms)});
    auto observer =
        scheduler->start([&] { return completing.asObservable().delay(100ms, scheduler); });
    EXPECT_EQ(observer.events(),
              (std::vector<Recorded<int>>{next(310ms, 1), next(340ms, 2), completed(400ms)}));
    EXPECT_EQ(completing.subscriptions(),
              std::vector<SubscriptionWindow>{subscribed(200ms, 300ms)});
}

TEST_F(TimeOperatorTest, DelayPassesAnErrorAtOnceAndDropsWhatWasWaiting) {
    // 1 would be delivered at 310ms, but the error at 250ms goes through at once and the waiting
    // value is dropped.
    auto failing = scheduler->createHotObservable<int>({next(210ms, 1), error(250ms, failure)});
    auto observer =
        scheduler->start([&] { return failing.asObservable().delay(100ms, scheduler); });
    EXPECT_EQ(observer.events(), std::vector<Recorded<int>>{error(250ms, failure)});
}

TEST_F(TimeOperatorTest, DelaySubscriptionSubscribesLater) {
    // Subscribing at 200ms plus a 50ms delay gives 250ms, and the cold events 10ms and 20ms after
    // that give 260ms and 270ms.
    auto source = scheduler->createColdObservable<int>({next(10ms, 1), completed(20ms)});
    auto observer =
        scheduler->start([&] { return source.asObservable().delaySubscription(50ms, scheduler); });
    EXPECT_EQ(observer.events(), (std::vector<Recorded<int>>{next(260ms, 1), completed(270ms)}));
    EXPECT_EQ(source.subscriptions(), std::vector<SubscriptionWindow>{subscribed(250ms, 270ms)});
}

TEST_F(TimeOperatorTest, DelaySubscriptionDisposedEarlyNeverSubscribes) {
    auto source = scheduler->createColdObservable<int>({next(10ms, 1)});
    // Disposal at 500ms comes long before the subscription due at 1200ms, so the source is never
    // subscribed.
    auto observer =
        scheduler->start([&] { return source.asObservable().delaySubscription(1000ms, scheduler); },
                         100ms, 200ms, 500ms);
    EXPECT_TRUE(observer.events().empty());
    EXPECT_TRUE(source.subscriptions().empty());
    EXPECT_EQ(scheduler->clockNow(), 500ms);  // the cancelled subscription left nothing queued
}

TEST_F(TimeOperatorTest, TimerEmitsOnceThenCompletes) {
    // Subscribing at 200ms plus 100ms gives one Unit at 300ms, followed by completion at the same
    // time.
    auto observer = scheduler->start([&] { return rx::timer(100ms, scheduler); });
    EXPECT_EQ(observer.events(),
              (std::vector<Recorded<Unit>>{next(300ms, Unit{}), completed(300ms)}));
}

TEST_F(TimeOperatorTest, IntervalTicksUntilDisposed) {
    auto observer = scheduler->start([&] { return rx::interval(100ms, scheduler); });
    std::vector<Recorded<long>> expected;
    // The ticks count up from 0 every 100ms after the subscription: 0 at 300ms through 6 at 900ms.
    for (long i = 0; i < 7; ++i) expected.push_back(next(300ms + 100ms * i, i));
    // start() runs until nothing is queued, so returning at all shows the ticks were cancelled.
    EXPECT_EQ(observer.events(), expected);
}

TEST_F(TimeOperatorTest, TimeoutFailsWhenTheGapIsTooLong) {
    // After 1 at 250ms the next value is due by 350ms. 2 comes at 400ms, too late, so the observer
    // gets a TimeoutError at 350ms and the source is released at that moment.
    auto source = scheduler->createHotObservable<int>({next(250ms, 1), next(400ms, 2)});
    auto observer =
        scheduler->start([&] { return source.asObservable().timeout(100ms, scheduler); });
    auto events = observer.events();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0], (Recorded<int>(next(250ms, 1))));
    EXPECT_EQ(events[1].kind, rx::EventKind::error);
    EXPECT_EQ(events[1].time, 350ms);
    EXPECT_THROW(std::rethrow_exception(events[1].error), rx::TimeoutError);
    EXPECT_EQ(source.subscriptions(), std::vector<SubscriptionWindow>{subscribed(200ms, 350ms)});
}

TEST_F(TimeOperatorTest, VirtualClockRunsWorkInTimeOrderAndFifoForEqualTimes) {
    std::vector<std::string> order;
    // b and d are both due at 20ms and run in the order they were scheduled. c is due at 10ms plus
    // 5ms, which is 15ms.
    scheduler->scheduleAfter(20ms, [&] { order.push_back("b@20"); });
    scheduler->scheduleAfter(10ms, [&] {
        order.push_back("a@10");
        // Scheduled while running, still due within this advance.
        scheduler->scheduleAfter(5ms, [&] { order.push_back("c@15"); });
    });
    scheduler->scheduleAfter(20ms, [&] { order.push_back("d@20"); });
    auto cancelled = scheduler->scheduleAfter(12ms, [&] { order.push_back("cancelled"); });
    // Disposed before its time, so it never runs.
    cancelled.dispose();

    // Runs a at 10ms and then c at 15ms, even though c was scheduled while the clock was
    // advancing; b and d wait. The clock then stops at exactly 15ms.
    scheduler->advanceBy(15ms);
    EXPECT_EQ(order, (std::vector<std::string>{"a@10", "c@15"}));
    EXPECT_EQ(scheduler->clockNow(), 15ms);
    scheduler->advanceTo(100ms);
    EXPECT_EQ(order, (std::vector<std::string>{"a@10", "c@15", "b@20", "d@20"}));
    EXPECT_EQ(scheduler->clockNow(), 100ms);
}

}  // namespace
