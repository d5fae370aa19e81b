/*
 * Tests the path monitor. It reads a path source's status, starts the source once, and delivers
 * the first status and each reported change to a handler on the queue given to start. A fake
 * source lets the test set the status and report changes from another thread. A virtual-time
 * scheduler holds updates until the test runs it, and a named serial queue shows which queue the
 * handler runs on. Cancel and destruction each stop the source once and drop queued updates. A
 * cancelled monitor cannot be started again.
 */
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <thread>

#include "kit/network/PathMonitor.h"
#include "rx/QueueLabel.h"
#include "rx/SerialQueue.h"
#include "rx/VirtualTimeScheduler.h"

namespace kit::network {
namespace {

// Stands in for the kernel: the test decides the state and when it "changes".
class FakePathSource : public PathSource {
public:
    explicit FakePathSource(PathStatus status) : status_(status) {}

    // All fields are guarded by one mutex, because change reports from another thread while the
    // monitor may call current, start or stop.
    PathStatus current() override {
        std::lock_guard lock(mutex_);
        return status_;
    }
    void start(std::function<void()> onChange) override {
        std::lock_guard lock(mutex_);
        onChange_ = std::move(onChange);
        ++starts_;
    }
    void stop() override {
        std::lock_guard lock(mutex_);
        onChange_ = nullptr;
        ++stops_;
    }

    // Reported from a thread of its own, as the real source does.
    void change(PathStatus status) {
        // The callback is copied under the lock and run only after the lock is released, on a new
        // thread that is joined. The monitor can therefore call current from inside the callback
        // without deadlocking on this mutex.
        std::function<void()> onChange;
        {
            std::lock_guard lock(mutex_);
            status_ = status;
            onChange = onChange_;
        }
        if (onChange) std::thread(onChange).join();
    }

    int starts() const {
        std::lock_guard lock(mutex_);
        return starts_;
    }
    int stops() const {
        std::lock_guard lock(mutex_);
        return stops_;
    }

private:
    mutable std::mutex mutex_;
    PathStatus status_;
    std::function<void()> onChange_;
    int starts_ = 0;
    int stops_ = 0;
};

using Statuses = std::vector<PathStatus>;

TEST(PathMonitor, DeliversTheFirstPathAndEachChangeOnTheQueue) {
    auto source = std::make_shared<FakePathSource>(PathStatus::satisfied);
    auto queue = std::make_shared<rx::VirtualTimeScheduler>();
    PathMonitor monitor(source);
    Statuses seen;
    monitor.setPathUpdateHandler([&seen](Path path) { seen.push_back(path.status); });

    monitor.start(queue);
    // start only queues the first update; it appears once the scheduler runs.
    EXPECT_TRUE(seen.empty()) << "delivered outside the queue";
    queue->start();
    EXPECT_EQ(seen, Statuses{PathStatus::satisfied});

    source->change(PathStatus::unsatisfied);
    source->change(PathStatus::unsatisfied);
    source->change(PathStatus::satisfied);
    // The three changes wait in the queue, and each is delivered on its own, the duplicate
    // included, once the queue runs.
    EXPECT_EQ(seen.size(), 1u);
    queue->start();
    EXPECT_EQ(seen, (Statuses{PathStatus::satisfied, PathStatus::unsatisfied,
                              PathStatus::unsatisfied, PathStatus::satisfied}));
    EXPECT_EQ(monitor.currentPath().status, PathStatus::satisfied);
    EXPECT_EQ(source->starts(), 1);
}

TEST(PathMonitor, CancelStopsTheSourceAndDropsQueuedUpdates) {
    auto source = std::make_shared<FakePathSource>(PathStatus::satisfied);
    auto queue = std::make_shared<rx::VirtualTimeScheduler>();
    Statuses seen;
    {
        PathMonitor monitor(source);
        monitor.setPathUpdateHandler([&seen](Path path) { seen.push_back(path.status); });
        monitor.start(queue);
        queue->start();
        source->change(PathStatus::unsatisfied);  // queued, not yet run

        // Cancelling stops the source, and the queued unsatisfied update is dropped when the queue
        // runs.
        monitor.cancel();
        EXPECT_EQ(source->stops(), 1);
        queue->start();
        EXPECT_EQ(seen, Statuses{PathStatus::satisfied});

        monitor.start(queue);  // a cancelled monitor stays cancelled
        queue->start();
        EXPECT_EQ(seen, Statuses{PathStatus::satisfied});
        EXPECT_EQ(source->starts(), 1);
    }
    EXPECT_EQ(source->stops(), 1) << "destruction after cancel stopped the source again";
}

TEST(PathMonitor, DestructionStopsAStartedSource) {
    auto source = std::make_shared<FakePathSource>(PathStatus::unsatisfied);
    auto queue = std::make_shared<rx::VirtualTimeScheduler>();
    {
        PathMonitor monitor(source);
        // Before start, currentPath reads the source's status directly.
        EXPECT_EQ(monitor.currentPath().status, PathStatus::unsatisfied);
        monitor.start(queue);
    }
    EXPECT_EQ(source->stops(), 1);
    queue->start();  // the first update, queued before destruction, finds nobody and is dropped
}

TEST(PathMonitor, RunsTheHandlerOnANamedSerialQueue) {
    auto source = std::make_shared<FakePathSource>(PathStatus::unsatisfied);
    std::mutex mutex;
    std::condition_variable arrived;
    std::vector<std::pair<PathStatus, std::string>> seen;
    auto queue = std::make_shared<rx::SerialQueue>("Monitor");
    PathMonitor monitor(source);
    monitor.setPathUpdateHandler([&](Path path) {
        std::lock_guard lock(mutex);
        // Records the label of the queue the handler runs on.
        seen.emplace_back(path.status, rx::currentQueueLabel());
        arrived.notify_all();
    });
    monitor.start(queue);
    source->change(PathStatus::satisfied);

    std::unique_lock lock(mutex);
    // The wait ends when both the first status and the change have arrived, and fails after 10
    // seconds.
    ASSERT_TRUE(arrived.wait_for(lock, std::chrono::seconds(10), [&] { return seen.size() == 2; }));
    EXPECT_EQ(seen[0], std::make_pair(PathStatus::unsatisfied, std::string("Monitor")));
    EXPECT_EQ(seen[1], std::make_pair(PathStatus::satisfied, std::string("Monitor")));
}

}  // namespace
}  // namespace kit::network
