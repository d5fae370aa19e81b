/*
 * Tests the serial queue, the concurrent queue and the thread pool on real threads. The cases
 * cover ordering, queue labels, delays and cancellation, reentrant and throwing sync, what
 * destroying a queue does to pending work, overlapping reads and exclusive barriers. Waits across
 * threads go through Signal, which counts notifications and gives up after ten seconds.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <future>
#include <mutex>
#include <set>

#include "rx/ConcurrentQueue.h"
#include "rx/QueueLabel.h"
#include "rx/SerialQueue.h"
#include "rx/ThreadPoolScheduler.h"

namespace {

using namespace std::chrono_literals;

// Waits for a condition another thread makes true; a bounded wait so a broken build fails
// instead of hanging, never a sleep.
class Signal {
public:
    void notify() {
        {
            std::lock_guard lock(mutex_);
            ++count_;
        }
        changed_.notify_all();
    }
    bool waitFor(int count) {
        std::unique_lock lock(mutex_);
        // It waits for a count rather than a flag, so one Signal can stand for several events, as
        // waitFor(2) and waitFor(3) do below. It returns false on timeout.
        return changed_.wait_for(lock, 10s, [&] { return count_ >= count; });
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    int count_ = 0;
};

TEST(SerialQueueTest, RunsWorkInOrderOnItsOwnLabelledThread) {
    rx::SerialQueue queue("Foo");
    std::vector<int> order;
    std::set<std::string> labels;
    for (int i = 0; i < 100; ++i) {
        queue.schedule([&, i] {
            order.push_back(i);
            labels.insert(rx::currentQueueLabel());
        });
    }
    // The empty sync acts as a flush: on a serial queue it runs after all 100 items, so order and
    // labels are complete when read.
    queue.sync([] {});

    std::vector<int> expected(100);
    for (int i = 0; i < 100; ++i) expected[i] = i;
    EXPECT_EQ(order, expected);
    EXPECT_EQ(labels, std::set<std::string>{"Foo"});
    // The test thread does not carry the queue's label.
    EXPECT_NE(rx::currentQueueLabel(), "Foo");
}

TEST(SerialQueueTest, DelayedWorkRunsAfterEarlierDueWorkAndCanBeCancelled) {
    auto queue = std::make_shared<rx::SerialQueue>("Timers");
    std::vector<std::string> order;
    Signal done;
    queue->scheduleAfter(20ms, [&] {
        order.push_back("later");
        done.notify();
    });
    auto cancelled = queue->scheduleAfter(1ms, [&] { order.push_back("cancelled"); });
    cancelled.dispose();
    queue->schedule([&] { order.push_back("now"); });
    ASSERT_TRUE(done.waitFor(1));
    // This sync makes sure the worker has finished with order before the test thread reads it.
    queue->sync([] {});
    // The 1 ms item was cancelled before it was due, and the undelayed item ran before the 20 ms
    // one.
    EXPECT_EQ(order, (std::vector<std::string>{"now", "later"}));
}

TEST(SerialQueueTest, SyncFromTheQueueItselfRunsInline) {
    rx::SerialQueue queue("Reentrant");
    bool inner = false;
    // A sync issued on the queue's own thread runs its block at once; waiting for the queue there
    // would never finish.
    queue.sync([&] { queue.sync([&] { inner = queue.isCurrent(); }); });
    EXPECT_TRUE(inner);
}

TEST(SerialQueueTest, SyncPassesExceptionsToTheCaller) {
    rx::SerialQueue queue("Throwing");
    EXPECT_THROW(queue.sync([] { throw std::runtime_error("boom"); }), std::runtime_error);
}

TEST(SerialQueueTest, DestroyingTheQueueDropsPendingWork) {
    auto token = std::make_shared<int>();
    std::weak_ptr<int> watch = token;
    bool ran = false;
    {
        rx::SerialQueue queue("Dropping");
        // Only this closure holds token, so watch expiring shows the pending closure was destroyed
        // without running.
        queue.scheduleAfter(1h, [&ran, token = std::move(token)] { ran = true; });
    }
    EXPECT_FALSE(ran);
    EXPECT_TRUE(watch.expired());
}

// The queue is destroyed on its own worker, which must neither join itself nor run the work
// still queued behind.
TEST(SerialQueueTest, WorkMayDropTheLastReferenceToItsQueue) {
    auto queue = std::make_shared<rx::SerialQueue>("SelfOwned");
    const std::weak_ptr<rx::SerialQueue> watch = queue;
    std::promise<void> othersLetGo;
    auto letGo = othersLetGo.get_future().share();
    std::promise<std::pair<bool, bool>> outcome;
    auto behind = std::make_shared<bool>(false);
    const std::weak_ptr<bool> behindWatch = behind;
    // This item waits until the test has dropped its references, so q is the last owner and reset
    // destroys the queue on its own worker.
    queue->schedule([q = queue, letGo, watch, behindWatch, &outcome]() mutable {
        letGo.wait();
        q.reset();
        outcome.set_value({watch.expired(), behindWatch.expired()});
    });
    // After behind.reset() below, only this closure owns the bool, so behindWatch expiring shows
    // the item was discarded.
    queue->schedule([behind] { *behind = true; });
    behind.reset();
    queue.reset();
    othersLetGo.set_value();

    auto result = outcome.get_future();
    ASSERT_EQ(result.wait_for(10s), std::future_status::ready);
    const auto [queueGone, workBehindDropped] = result.get();
    EXPECT_TRUE(queueGone) << "the queue outlived its last reference";
    EXPECT_TRUE(workBehindDropped) << "work queued behind was kept";
}

TEST(ConcurrentQueueTest, ReadsOverlapEachOther) {
    rx::ConcurrentQueue queue("Cache");
    Signal entered;
    std::atomic<bool> sawOther{false};
    auto reader = [&] {
        queue.sync([&] {
            entered.notify();
            // Each reader waits until both are inside: only possible if reads run concurrently.
            sawOther = entered.waitFor(2);
            EXPECT_EQ(rx::currentQueueLabel(), "Cache");
        });
    };
    std::thread first(reader);
    reader();
    first.join();
    EXPECT_TRUE(sawOther);
}

TEST(ConcurrentQueueTest, BarrierRunsAloneBetweenEarlierAndLaterReads) {
    rx::ConcurrentQueue queue("Cache");
    std::atomic<int> activeReaders{0};
    std::atomic<bool> overlap{false};
    int value = 0;
    std::vector<std::thread> readers;
    std::atomic<int> sum{0};
    for (int round = 0; round < 50; ++round) {
        // Each round, a barrier writes round + 1 and a sync read checks it. A reader thread also
        // adds value to sum while later barriers keep coming. A barrier sets overlap if any reader
        // is inside.
        queue.asyncBarrier([&, round] {
            if (activeReaders.load() != 0) overlap = true;
            EXPECT_EQ(rx::currentQueueLabel(), "Cache");
            value = round + 1;
        });
        // A read submitted after the barrier sees its write.
        queue.sync([&, round] {
            ++activeReaders;
            EXPECT_EQ(value, round + 1);
            --activeReaders;
        });
        readers.emplace_back([&] {
            queue.sync([&] {
                ++activeReaders;
                sum += value;
                --activeReaders;
            });
        });
    }
    for (auto& t : readers) t.join();
    // This drains the queue before value is read; the last barrier wrote 50.
    queue.syncBarrier([] {});
    EXPECT_FALSE(overlap);
    EXPECT_EQ(value, 50);
}

TEST(ConcurrentQueueTest, PendingBarriersRunBeforeDestruction) {
    int value = 0;
    {
        rx::ConcurrentQueue queue("Flush");
        // Ten barriers are queued here, and the destructor runs them all before returning, so
        // value ends at 10.
        for (int i = 0; i < 10; ++i) queue.asyncBarrier([&] { ++value; });
    }
    EXPECT_EQ(value, 10);
}

TEST(ThreadPoolTest, RunsWorkConcurrently) {
    Signal entered, finished;
    std::atomic<int> sawBoth{0};
    // Declared last, so its workers are joined before the signals they use go away.
    rx::ThreadPoolScheduler pool(2);
    EXPECT_EQ(pool.threadCount(), 2u);
    for (int i = 0; i < 2; ++i) {
        pool.schedule([&] {
            entered.notify();
            // A task counts only if both tasks are inside at once, which needs two pool threads.
            if (entered.waitFor(2)) ++sawBoth;
            finished.notify();
        });
    }
    // Delayed work on the pool sends the third finished notification.
    pool.scheduleAfter(1ms, [&] { finished.notify(); });
    ASSERT_TRUE(finished.waitFor(3));
    EXPECT_EQ(sawBoth, 2);
}

TEST(ThreadPoolTest, SharedPoolHasAtLeastTwoThreads) {
    auto shared =
        std::dynamic_pointer_cast<rx::ThreadPoolScheduler>(rx::ThreadPoolScheduler::shared());
    ASSERT_TRUE(shared);
    EXPECT_GE(shared->threadCount(), 2u);
    // shared() gives back the same instance on each call.
    EXPECT_EQ(shared, rx::ThreadPoolScheduler::shared());
}

}  // namespace
