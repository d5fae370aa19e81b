/*
 * Threading tests that use real threads. A SerialQueue runs work in order, off the calling thread,
 * under a label that currentQueueLabel reports, and ThreadPoolScheduler runs work on pool threads.
 * Each test waits for its asynchronous work, either through a promise or through queue->sync,
 * before reading shared results. The tests check that observeOn keeps order and the queue label,
 * that subscribeOn moves the subscription work, and that events from several threads never overlap
 * in one observer, even while subscriptions come and go.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>

#include "rx/QueueLabel.h"
#include "rx/SerialQueue.h"
#include "rx/Subjects.h"
#include "rx/ThreadPoolScheduler.h"

namespace {

TEST(ThreadingTest, ObserveOnDeliversOnTheQueueInOrder) {
    auto queue = std::make_shared<rx::SerialQueue>("Foo");
    std::vector<int> values;
    std::vector<std::string> labels;
    std::promise<void> completed;
    std::vector<int> input(200);
    for (int i = 0; i < 200; ++i) input[i] = i;

    // subscribeOn moves emission onto the pool, and observeOn moves each value onto "Foo". The
    // vectors are written only on that queue and read only after the completion promise is set
    // there.
    rx::Observable<int>::from(input)
        .subscribeOn(rx::ThreadPoolScheduler::shared())
        .observeOn(queue)
        .subscribe(
            [&](int v) {
                values.push_back(v);
                labels.push_back(rx::currentQueueLabel());
            },
            {}, [&] { completed.set_value(); });
    completed.get_future().wait();

    // Values arrive in their original order 0 through 199, even though they crossed threads twice.
    EXPECT_EQ(values, input);
    EXPECT_EQ(labels, std::vector<std::string>(200, "Foo"));
}

TEST(ThreadingTest, SubscribeOnRunsTheSubscriptionWorkOnTheQueue) {
    auto queue = std::make_shared<rx::SerialQueue>("Bar");
    std::string subscribedOn;
    std::thread::id subscribedThread;
    rx::DisposeBag bag;
    rx::Observable<int>::create([&](rx::Observer<int> o) {
        subscribedOn = rx::currentQueueLabel();
        subscribedThread = std::this_thread::get_id();
        o.onNext(1);
        return rx::Disposable();
    })
        .subscribeOn(queue)
        .subscribe([](int) {})
        .disposed(bag);
    queue->sync([] {});  // everything scheduled before has run

    EXPECT_EQ(subscribedOn, "Bar");
    // Shows that the subscription work ran off the test's own thread.
    EXPECT_NE(subscribedThread, std::this_thread::get_id());
}

TEST(ThreadingTest, ObserveOnSerializesEventsFromSeveralThreads) {
    auto queue = std::make_shared<rx::SerialQueue>("Serial");
    rx::PublishSubject<int> subject;
    // Counts calls running at the same moment; any overlap pushes it above 1 and sets overlapped.
    std::atomic<int> inFlight{0};
    std::atomic<bool> overlapped{false};
    std::atomic<int> received{0};
    rx::DisposeBag bag;
    subject.asObservable()
        .observeOn(queue)
        .subscribe([&](int) {
            if (++inFlight > 1) overlapped = true;
            ++received;
            --inFlight;
        })
        .disposed(bag);
    std::vector<std::thread> producers;
    // Four producers each send 500 values, so 2000 values must arrive, one at a time.
    for (int t = 0; t < 4; ++t) {
        producers.emplace_back([&] {
            for (int i = 0; i < 500; ++i) subject.onNext(i);
        });
    }
    for (auto& p : producers) p.join();
    // Waits until every delivery queued by the producers has run before the counters are read.
    queue->sync([] {});
    EXPECT_FALSE(overlapped);
    EXPECT_EQ(received, 2000);
}

// Emitting from two threads while subscribers come and go: no crash, and no overlapping calls
// into one observer.
TEST(ThreadingTest, SubjectsSurviveConcurrentEmissionAndChurn) {
    rx::PublishSubject<int> publish;
    rx::BehaviorSubject<int> behavior(0);
    // shareReplay(1) shares one mapped subscription to publish and gives each new subscriber the
    // latest doubled value.
    auto shared = publish.asObservable().map([](int v) { return v * 2; }).shareReplay(1);
    std::atomic<bool> overlapped{false};
    std::atomic<bool> stop{false};

    // The bases 0 and 100000 keep the two threads' values apart. Each value goes to both subjects.
    auto emitter = [&](int base) {
        for (int i = 0; i < 3000; ++i) {
            publish.onNext(base + i);
            behavior.onNext(base + i);
        }
    };
    std::thread first(emitter, 0);
    std::thread second(emitter, 100000);
    // Each of the 300 rounds makes three subscriptions and disposes them when its bag leaves scope
    // at the end of the round.
    std::thread churn([&] {
        for (int i = 0; i < 300; ++i) {
            // One counter per subscription: only calls into the same observer must not overlap.
            auto check = [&overlapped] {
                return [inFlight = std::make_shared<std::atomic<int>>(0), &overlapped](int) {
                    if (++*inFlight > 1) overlapped = true;
                    --*inFlight;
                };
            };
            rx::DisposeBag bag;
            shared.subscribe(check()).disposed(bag);
            behavior.asObservable().subscribe(check()).disposed(bag);
            // Here events from both emitter threads flow into a single observer, so this observer
            // too must see no overlapping calls.
            rx::merge({publish.asObservable(), behavior.asObservable()})
                .distinctUntilChanged()
                .subscribe(check())
                .disposed(bag);
        }
        stop = true;
    });
    first.join();
    second.join();
    churn.join();
    EXPECT_TRUE(stop);
    EXPECT_FALSE(overlapped);
    // Every bag has been disposed, so no observer may remain on either subject; for publish this
    // includes the subscription held by shareReplay.
    EXPECT_FALSE(publish.hasObservers());
    EXPECT_FALSE(behavior.hasObservers());
}

}  // namespace
