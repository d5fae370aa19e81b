/*
 * Tests the Qt main-thread scheduler with a real QCoreApplication that each test creates. Values
 * sent from a pool thread are delivered on the main thread with the "main" label. Scheduled work
 * runs only once the event loop processes events, and disposed work never runs.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTimer>
#include <atomic>
#include <thread>

#include "rx/Observable.h"
#include "rx/QtMainThreadScheduler.h"
#include "rx/QueueLabel.h"
#include "rx/ThreadPoolScheduler.h"

namespace {

class MainThreadSchedulerTest : public ::testing::Test {
protected:
    // Runs the event loop until `done` holds, giving up after a generous limit.
    template <class Done>
    bool processEventsUntil(Done done) {
        // The single-shot timer limits the wait and also wakes WaitForMoreEvents so the loop
        // checks done again. Returning done() lets the caller assert instead of hanging.
        bool expired = false;
        QTimer limit;
        limit.setSingleShot(true);
        QObject::connect(&limit, &QTimer::timeout, &limit, [&] { expired = true; });
        limit.start(10000);
        while (!done() && !expired) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        return done();
    }

    // argc and argv are declared before app, so they are built first and outlive the
    // QCoreApplication, which keeps references to them.
    int argc = 1;
    char name[8] = "rx_test";
    char* argv[1] = {name};
    QCoreApplication app{argc, argv};
    // This is declared after app, so the scheduler is fetched once the application object exists.
    rx::SchedulerPtr main = rx::MainThreadScheduler::instance();
};

TEST_F(MainThreadSchedulerTest, DeliversFromAWorkerOnTheMainThreadThroughTheEventLoop) {
    const auto mainThread = std::this_thread::get_id();
    std::vector<int> values;
    std::vector<std::string> labels;
    bool completed = false;
    bool onMainThread = true;
    rx::DisposeBag bag;
    rx::Observable<int>::from({1, 2, 3})
        .subscribeOn(rx::ThreadPoolScheduler::shared())
        .observeOn(main)
        .subscribe(
            [&](int v) {
                values.push_back(v);
                labels.push_back(rx::currentQueueLabel());
                onMainThread = onMainThread && std::this_thread::get_id() == mainThread;
            },
            {}, [&] { completed = true; })
        .disposed(bag);

    ASSERT_TRUE(processEventsUntil([&] { return completed; }));
    EXPECT_EQ(values, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(labels, std::vector<std::string>(3, "main"));
    EXPECT_TRUE(onMainThread);
}

TEST_F(MainThreadSchedulerTest, ScheduledWorkWaitsForTheEventLoop) {
    bool ran = false;
    main->schedule([&] { ran = true; });
    // Scheduling from the main thread does not run the work inline.
    EXPECT_FALSE(ran);
    ASSERT_TRUE(processEventsUntil([&] { return ran; }));
}

TEST_F(MainThreadSchedulerTest, CancelledWorkNeverRuns) {
    bool cancelledRan = false;
    bool laterRan = false;
    main->schedule([&] { cancelledRan = true; }).dispose();
    main->scheduleAfter(std::chrono::milliseconds(1), [&] { cancelledRan = true; }).dispose();
    // The 2 ms item is a marker: once it has run, the loop has passed the due times of both
    // cancelled items.
    main->scheduleAfter(std::chrono::milliseconds(2), [&] { laterRan = true; });
    ASSERT_TRUE(processEventsUntil([&] { return laterRan; }));
    EXPECT_FALSE(cancelledRan);
}

}  // namespace
