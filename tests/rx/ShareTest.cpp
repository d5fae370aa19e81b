/*
 * Tests share and shareReplay, both on a virtual-time scheduler and with ProbeSource. Late joiners
 * get the buffered latest values, and one source subscription serves all subscribers. The
 * connection ends when all subscribers leave or the source terminates, and a later subscriber
 * starts a fresh connection with no stale replay. Times are virtual milliseconds, and cold sources
 * count from when they are subscribed.
 */
#include <gtest/gtest.h>

#include "ProbeSource.h"
#include "rx/VirtualTimeScheduler.h"

namespace {

using namespace std::chrono_literals;
using namespace rx::test;
using rx::Recorded;
using rx::SubscriptionWindow;

class ShareTest : public ::testing::Test {
protected:
    std::shared_ptr<rx::VirtualTimeScheduler> scheduler =
        std::make_shared<rx::VirtualTimeScheduler>();
};

TEST_F(ShareTest, ShareReplayRestartsTheSourceForASubscriberArrivingAfterAllLeft) {
    auto source =
        scheduler->createColdObservable<int>({next(10ms, 1), next(20ms, 2), next(150ms, 3)});
    auto shared = source.asObservable().shareReplay(1);
    auto first = scheduler->createObserver<int>();
    auto second = scheduler->createObserver<int>();
    auto late = scheduler->createObserver<int>();
    rx::Disposable a, b, c;
    // Trace: the source starts at 200 and sends 1 at 210 and 2 at 220. The joiner at 225 gets 2
    // from the buffer. The last subscriber leaves at 260, before 3 is due at 350, so the source is
    // disposed. At 400 it restarts with 1 at 410 and 2 at 420 and is disposed at 500.
    scheduler->scheduleAt(200ms, [&] { a = shared.subscribe(first); });
    scheduler->scheduleAt(225ms, [&] { b = shared.subscribe(second); });
    scheduler->scheduleAt(250ms, [&] { a.dispose(); });
    scheduler->scheduleAt(260ms, [&] { b.dispose(); });
    scheduler->scheduleAt(400ms, [&] { c = shared.subscribe(late); });
    scheduler->scheduleAt(500ms, [&] { c.dispose(); });
    scheduler->start();

    EXPECT_EQ(first.events(), (std::vector<Recorded<int>>{next(210ms, 1), next(220ms, 2)}));
    // Joins a running connection: the latest value at once, no second source subscription.
    EXPECT_EQ(second.events(), (std::vector<Recorded<int>>{next(225ms, 2)}));
    // Arrives after everyone left: a fresh start, without the stale 2 at 400.
    EXPECT_EQ(late.events(), (std::vector<Recorded<int>>{next(410ms, 1), next(420ms, 2)}));
    EXPECT_EQ(source.subscriptions(), (std::vector<SubscriptionWindow>{subscribed(200ms, 260ms),
                                                                       subscribed(400ms, 500ms)}));
}

TEST_F(ShareTest, ShareReplayKeepsTheLastNValuesForLateJoiners) {
    auto source = scheduler->createHotObservable<int>(
        {next(210ms, 1), next(220ms, 2), next(230ms, 3), next(300ms, 4)});
    auto shared = source.asObservable().shareReplay(2);
    auto early = scheduler->createObserver<int>();
    auto joiner = scheduler->createObserver<int>();
    rx::DisposeBag bag;
    scheduler->scheduleAt(200ms, [&] { shared.subscribe(early).disposed(bag); });
    scheduler->scheduleAt(250ms, [&] { shared.subscribe(joiner).disposed(bag); });
    scheduler->advanceTo(400ms);

    // A buffer of 2 holds 2 and 3 when the joiner arrives at 250, so both are replayed at once,
    // then 4 comes live at 300. The bag keeps the single source subscription open past 400.
    EXPECT_EQ(joiner.events(),
              (std::vector<Recorded<int>>{next(250ms, 2), next(250ms, 3), next(300ms, 4)}));
    EXPECT_EQ(source.subscriptions(), std::vector<SubscriptionWindow>{subscribed(200ms)});
}

TEST_F(ShareTest, ShareWithoutReplayGivesLateJoinersOnlyNewValues) {
    auto source = scheduler->createHotObservable<int>({next(210ms, 1), next(260ms, 2)});
    auto shared = source.asObservable().share();
    auto early = scheduler->createObserver<int>();
    auto joiner = scheduler->createObserver<int>();
    rx::DisposeBag bag;
    scheduler->scheduleAt(200ms, [&] { shared.subscribe(early).disposed(bag); });
    scheduler->scheduleAt(250ms, [&] { shared.subscribe(joiner).disposed(bag); });
    scheduler->advanceTo(300ms);

    EXPECT_EQ(early.events(), (std::vector<Recorded<int>>{next(210ms, 1), next(260ms, 2)}));
    // Without replay, the joiner at 250 never sees 1, which came at 210.
    EXPECT_EQ(joiner.events(), (std::vector<Recorded<int>>{next(260ms, 2)}));
    EXPECT_EQ(source.subscriptions(), std::vector<SubscriptionWindow>{subscribed(200ms)});
}

TEST_F(ShareTest, CompletionEndsTheConnectionAndALaterSubscriberStartsAgain) {
    auto source = scheduler->createColdObservable<int>({next(10ms, 7), completed(20ms)});
    auto shared = source.asObservable().shareReplay(1);
    auto first = scheduler->createObserver<int>();
    auto again = scheduler->createObserver<int>();
    scheduler->scheduleAt(200ms, [&] { shared.subscribe(first); });
    scheduler->scheduleAt(300ms, [&] { shared.subscribe(again); });
    scheduler->start();

    // Completion at 220 ends the first connection. At 300 a new subscription restarts the cold
    // source, giving 7 at 310 and completion at 320 instead of replaying the finished run.
    EXPECT_EQ(first.events(), (std::vector<Recorded<int>>{next(210ms, 7), completed(220ms)}));
    EXPECT_EQ(again.events(), (std::vector<Recorded<int>>{next(310ms, 7), completed(320ms)}));
    EXPECT_EQ(source.subscriptions(), (std::vector<SubscriptionWindow>{subscribed(200ms, 220ms),
                                                                       subscribed(300ms, 320ms)}));
}

TEST_F(ShareTest, ErrorReachesEverySubscriber) {
    auto failure = std::make_exception_ptr(std::runtime_error("down"));
    ProbeSource<int> probe;
    auto shared = probe.observable().share();
    std::vector<rx::Error> errors;
    rx::DisposeBag bag;
    for (int i = 0; i < 2; ++i) {
        shared.subscribe({}, [&](rx::Error e) { errors.push_back(e); }).disposed(bag);
    }
    probe.fail(failure);

    EXPECT_EQ(errors, (std::vector<rx::Error>{failure, failure}));
    // Both subscribers get the same error through one source subscription, which is disposed once.
    EXPECT_EQ(probe.subscriptions(), 1);
    EXPECT_EQ(probe.disposals(), 1);
}

TEST_F(ShareTest, SubscriberResubscribingFromItsCompletionStartsANewConnection) {
    ProbeSource<int> probe;
    auto shared = probe.observable().shareReplay(1);
    rx::DisposeBag bag;
    // The inner subscribe runs while the first connection is completing and opens a second source
    // subscription. That subscription stays active because complete() works on a copy taken before
    // it joined.
    shared.subscribe([](int) {}, {}, [&] { shared.subscribe([](int) {}).disposed(bag); })
        .disposed(bag);
    probe.emit(1);
    probe.complete();

    EXPECT_EQ(probe.subscriptions(), 2);
    EXPECT_TRUE(probe.active());
}

}  // namespace
