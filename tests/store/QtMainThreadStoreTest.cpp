// A store on the Qt main thread: effects work on a pool and their actions are reduced on the
// main thread through the event loop.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTimer>
#include <memory>
#include <thread>

#include "Probe.h"
#include "rx/QtMainThreadScheduler.h"
#include "rx/ThreadPoolScheduler.h"
#include "store/Store.h"

namespace {

using probe::Action;
using probe::Effect;
using probe::Got;
using probe::Log;

// This test runs a real Qt event loop instead of virtual time. The main scheduler delivers on the
// Qt main thread and effects run on a pool scheduler, and the test records which thread each part
// ran on.
TEST(QtMainThreadStoreTest, ActionsSentFromAWorkerAreReducedOnTheMainThread) {
    const auto mainThread = std::this_thread::get_id();
    auto worker = std::make_shared<rx::ThreadPoolScheduler>(2);
    std::thread::id taskThread;
    bool reducedOffMain = false;

    // Each `Go{n}` merges two effects: a task that sends `Got{n}` and then `Got{n + 1}` from
    // whatever thread runs it, and an immediate `Got{0}`. With `Go{1}` the log ends up holding 0,
    // 1 and 2 in some interleaving.
    auto reduce = probe::reducer([&](int n) {
        return Effect::merge({Effect::run([&taskThread, n](const store::Send<Action>& send) {
                                  taskThread = std::this_thread::get_id();
                                  send(Got{n});
                                  send(Got{n + 1});
                              }),
                              Effect::send(Got{0})});
    });
    store::Store<Log, Action> store(
        {},
        [&](Log& log, const Action& action) {
            // Becomes true if any reduction, including those of effect actions, runs off the main
            // thread. It stays true once set and is read only after the loop.
            reducedOffMain = reducedOffMain || std::this_thread::get_id() != mainThread;
            return reduce(log, action);
        },
        store::Schedulers{rx::MainThreadScheduler::instance(), worker});

    store.send(probe::Go{1});
    bool expired = false;
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, &limit, [&] { expired = true; });
    limit.start(10000);
    // Pumps the event loop until all three values are reduced and no effect is in flight, or until
    // the 10 s single-shot timer fires. Waiting for events avoids spinning, and the timer stops a
    // stuck store from hanging the test.
    while ((store.state().values.size() < 3 || store.effectsInFlight() > 0) && !expired) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }

    // This is an assert so that a timeout ends the test before later checks read partial state.
    ASSERT_FALSE(expired);
    EXPECT_FALSE(reducedOffMain);
    EXPECT_NE(taskThread, mainThread);
    ASSERT_EQ(store.state().values.size(), 3u);
    // The worker's two sends keep their order.
    auto values = store.state().values;
    // Drops `Got{0}`, whose place relative to the worker's values is not fixed, so only the
    // worker's order is compared.
    std::erase(values, 0);
    EXPECT_EQ(values, (std::vector<int>{1, 2}));
}

}  // namespace
