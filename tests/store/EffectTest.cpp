// Effects on virtual time: cancellation, cancel in flight, merge, concatenation, lifting.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <thread>

#include "Probe.h"
#include "rx/PublishSubject.h"
#include "rx/ThreadPoolScheduler.h"
#include "rx/VirtualTimeScheduler.h"
#include "store/Store.h"
#include "store/TestStore.h"

namespace {

using namespace std::chrono_literals;
using probe::Action;
using probe::Effect;
using probe::Got;
using probe::Log;

class EffectTest : public ::testing::Test {
protected:
    // Sends Got{value} after `delay` of virtual time; counts how often it was abandoned.
    Effect after(std::chrono::milliseconds delay, int value) {
        return Effect::fromObservable(
            rx::Observable<Action>::just(Got{value}).delay(delay, scheduler).doOnDispose([this] {
                ++disposed;
            }));
    }
    store::TestStore<Log, Action> makeStore(std::function<Effect(int)> start) {
        // The store starts from an empty Log, and probe::reducer calls start to build the effect
        // for each started job.
        return store::TestStore<Log, Action>({}, probe::reducer(std::move(start)), scheduler);
    }
    // Builds the expected state change handed to receive: the log's values become the given list.
    static auto logged(std::vector<int> values) {
        return [values](Log& log) { log.values = values; };
    }

    std::shared_ptr<rx::VirtualTimeScheduler> scheduler =
        std::make_shared<rx::VirtualTimeScheduler>();
    int disposed = 0;
};

TEST_F(EffectTest, StartingUnderAnIdReplacesTheRunningEffectOnlyWhenAskedTo) {
    struct Case {
        bool cancelInFlight;
        std::vector<std::vector<int>> received;  // the log after each received action
    };
    // Go{1} at 0ms is due at 100ms and Go{2} at 50ms is due at 150ms. With cancelInFlight, Go{2}
    // cancels the first effect, so only Got{2} arrives and the log is {2}. Without it both run,
    // and the log becomes {1} and then {1, 2}.
    for (const Case& c : {Case{true, {{2}}}, Case{false, {{1}, {1, 2}}}}) {
        SCOPED_TRACE(c.cancelInFlight ? "cancel in flight" : "run side by side");
        auto store = makeStore(
            [&](int n) { return after(100ms, n).cancellable(probe::Id::work, c.cancelInFlight); });
        store.send(probe::Go{1});
        store.advance(50ms);
        store.send(probe::Go{2});
        store.advance(100ms);
        for (const auto& log : c.received) {
            // The matcher accepts any Got, and logged checks the state the value produced.
            store.receive([](const Action& a) { return std::holds_alternative<Got>(a); },
                          logged(log));
        }
    }
}

TEST_F(EffectTest, CancelledEffectEndsAtOnceAndItsLaterResultIsNeverDelivered) {
    auto store = makeStore([&](int n) { return after(100ms, n).cancellable(probe::Id::work); });
    store.send(probe::Go{1});
    store.advance(50ms);
    EXPECT_EQ(store.effectsInFlight(), 1u);
    // Stop cancels the work id at 50ms, halfway through the delay: the effect is disposed once and
    // its timer leaves the queue.
    store.send(probe::Stop{});
    EXPECT_EQ(store.effectsInFlight(), 0u);
    EXPECT_EQ(disposed, 1);
    EXPECT_FALSE(scheduler->hasPendingWork());
    store.advance(1s);
}

TEST_F(EffectTest, AnEffectCancelledByItsOwnActionDeliversNothingAfterIt) {
    rx::PublishSubject<Action> source;
    auto store = makeStore([&](int) {
        return Effect::fromObservable(source.asObservable()).cancellable(probe::Id::work);
    });
    store.send(probe::Go{});
    // All three are queued for the main thread before the store reduces the first.
    source.onNext(Got{1});
    source.onNext(probe::Stop{});
    source.onNext(Got{3});
    // Got{1} is reduced, and then Stop cancels the effect, so the Got{3} sent before the
    // cancellation is never received and the subject is left with no observers.
    store.receive(Got{1}, logged({1}));
    store.receive(probe::Stop{});
    EXPECT_FALSE(source.hasObservers());
}

TEST_F(EffectTest, CancellingAnIdThatNothingRunsUnderIsHarmless) {
    auto store = makeStore([&](int n) { return after(100ms, n).cancellable(probe::Id::other); });
    store.send(probe::Go{1});
    // Stop cancels work, but this effect runs under other, so Got{1} still arrives at 100ms.
    store.send(probe::Stop{});
    store.advance(100ms);
    store.receive(Got{1}, logged({1}));
}

TEST_F(EffectTest, MergedEffectsAllDeliverAndEndTogether) {
    auto store = makeStore([&](int) { return Effect::merge({after(100ms, 1), after(50ms, 2)}); });
    store.send(probe::Go{});
    store.advance(50ms);
    // The 50ms part arrives first, while the 100ms part is still in flight.
    store.receive(Got{2}, logged({2}));
    EXPECT_EQ(store.effectsInFlight(), 1u);
    store.advance(50ms);
    store.receive(Got{1}, logged({2, 1}));
    EXPECT_EQ(store.effectsInFlight(), 0u);
}

TEST_F(EffectTest, CancellingOnePartOfAMergeLeavesTheOthers) {
    auto store = makeStore([&](int) {
        // Only the 100ms part carries the work id. Stop at 50ms removes it, and the 200ms part
        // still delivers at 50ms plus 150ms.
        return Effect::merge({after(100ms, 1).cancellable(probe::Id::work), after(200ms, 2)});
    });
    store.send(probe::Go{});
    store.advance(50ms);
    store.send(probe::Stop{});
    EXPECT_EQ(store.effectsInFlight(), 1u);
    store.advance(150ms);
    store.receive(Got{2}, logged({2}));
}

TEST_F(EffectTest, CancellingAMergedEffectStopsEveryPart) {
    auto store = makeStore([&](int) {
        // The id wraps the whole merge, so cancelling it disposes both parts and disposed reaches
        // 2.
        return Effect::merge({after(100ms, 1), after(200ms, 2)}).cancellable(probe::Id::work);
    });
    store.send(probe::Go{});
    store.advance(50ms);
    store.send(probe::Stop{});
    EXPECT_EQ(disposed, 2);
    EXPECT_EQ(store.effectsInFlight(), 0u);
    store.advance(1s);
}

TEST_F(EffectTest, ConcatenatedEffectsStartOneAfterAnother) {
    auto store = makeStore([&](int) {
        // none in the middle adds no time: the second delay starts at 100ms and ends at 200ms.
        return Effect::concatenate({after(100ms, 1), Effect::none(), after(100ms, 2)});
    });
    store.send(probe::Go{});
    store.advance(100ms);
    store.receive(Got{1}, logged({1}));
    // Had the second started with the first, it would have arrived by now.
    store.advance(99ms);
    // At 199ms the second effect is still waiting.
    EXPECT_EQ(store.effectsInFlight(), 1u);
    store.advance(1ms);
    store.receive(Got{2}, logged({1, 2}));
}

TEST_F(EffectTest, ChildEffectsLiftIntoTheParentsActions) {
    enum class ChildAction { loaded };
    auto child = store::Effect<ChildAction>::send(ChildAction::loaded);
    // map lifts each ChildAction into the parent's Action, so the store receives Got{7}.
    auto store =
        makeStore([&](int) { return child.map([](ChildAction) -> Action { return Got{7}; }); });
    store.send(probe::Go{});
    store.receive(Got{7}, logged({7}));
}

// The task runs on a real worker while the store's main loop is virtual, so the test decides
// whether the cancellation comes before the task sends or after the send is queued for the main
// thread. Either way nothing may reach the reducer.
TEST_F(EffectTest, CancelledTaskDeliversNothingWhenItsWorkFinishesLater) {
    enum class Order { cancelThenFinish, finishThenCancel };
    for (Order order : {Order::cancelThenFinish, Order::finishThenCancel}) {
        SCOPED_TRACE(order == Order::cancelThenFinish ? "cancel, then finish"
                                                      : "finish, then cancel");
        auto main = std::make_shared<rx::VirtualTimeScheduler>();
        // A pool with one worker thread runs the task, while the store's main loop stays on
        // virtual time.
        auto worker = std::make_shared<rx::ThreadPoolScheduler>(1);
        std::promise<void> release;
        std::shared_future<void> released = release.get_future().share();
        std::promise<void> started;
        std::promise<bool> finished;
        auto sawCancelled = finished.get_future();

        store::Store<Log, Action> store(
            {}, probe::reducer([&](int) {
                return Effect::run(
                           [released, &started, &finished](const store::Send<Action>& send) {
                               started.set_value();
                               released.wait();
                               send(Got{1});
                               finished.set_value(send.isCancelled());
                           })
                    .cancellable(probe::Id::work);
            }),
            store::Schedulers{main, worker});
        store.send(probe::Go{});
        // Waiting here makes sure the task is already running on the worker before any Stop is
        // sent.
        started.get_future().wait();

        // cancelThenFinish: Stop comes first, so the send is made after cancellation and
        // isCancelled is true. finishThenCancel: the send happens before Stop, so isCancelled is
        // false, and Stop must drop the Got{1} already queued for the main thread.
        if (order == Order::cancelThenFinish) {
            store.send(probe::Stop{});
            release.set_value();
            EXPECT_TRUE(sawCancelled.get());
        } else {
            release.set_value();
            EXPECT_FALSE(sawCancelled.get());
            store.send(probe::Stop{});
        }
        // Advancing the main scheduler runs anything queued for the store; the state must still be
        // the empty Log.
        main->advanceBy(1s);
        EXPECT_EQ(store.state(), Log{});
        EXPECT_EQ(store.effectsInFlight(), 0u);
    }
}

}  // namespace
