/*
 * Tests makeReachabilityStream over a PathMonitor fed by a fake path source, with a virtual-time
 * queue. The fake reports each status through the callback the monitor registers with start. The
 * stream turns statuses into booleans, emits only changes and logs every update, including
 * repeats. It also gives a new subscriber the latest value at once and keeps listening after all
 * subscribers have left. Each queue->start() runs the work queued by the last change.
 */
#include <gtest/gtest.h>

#include "kit/network/PathMonitor.h"
#include "lumora/Library/Reachability.h"
#include "rx/VirtualTimeScheduler.h"
#include "support/LogCapture.h"

namespace {

using kit::network::PathStatus;

// The machine's network interfaces, played by the test.
class FakePathSource : public kit::network::PathSource {
public:
    // Starts as satisfied, so the first value the stream emits is true.
    PathStatus current() override { return status_; }
    void start(std::function<void()> onChange) override { onChange_ = std::move(onChange); }
    void stop() override { onChange_ = nullptr; }

    // Notifies only while started. After stop, a new status is stored but not reported.
    void set(PathStatus status) {
        status_ = status;
        if (onChange_) onChange_();
    }

private:
    PathStatus status_ = PathStatus::satisfied;
    std::function<void()> onChange_;
};

class ReachabilityTest : public ::testing::Test {
protected:
    std::shared_ptr<FakePathSource> source = std::make_shared<FakePathSource>();
    std::shared_ptr<rx::VirtualTimeScheduler> queue = std::make_shared<rx::VirtualTimeScheduler>();
    // Members are initialized in declaration order, so source and queue exist before the stream is
    // built from them.
    rx::Observable<bool> reachable =
        makeReachabilityStream(std::make_shared<kit::network::PathMonitor>(source), queue);
    LogCapture log;
};

TEST_F(ReachabilityTest, EmitsOnlyChangesAndLogsEveryUpdate) {
    std::vector<bool> seen;
    rx::DisposeBag bag;
    reachable.subscribe([&](bool value) { seen.push_back(value); }).disposed(bag);
    queue->start();

    // Statuses after the initial satisfied: unsatisfied twice, requiresConnection, then satisfied
    // twice. requiresConnection maps to false like unsatisfied, so it adds no emission. That
    // leaves true, false, true, while the log still counts all six updates.
    for (auto status :
         {PathStatus::unsatisfied, PathStatus::unsatisfied, PathStatus::requiresConnection,
          PathStatus::satisfied, PathStatus::satisfied}) {
        source->set(status);
        queue->start();
    }

    EXPECT_EQ(seen, (std::vector<bool>{true, false, true}));
    EXPECT_EQ(log.count("\u2705 Info: Network Status Changed: satisfied\n"), 3u);
    EXPECT_EQ(log.count("Network Status Changed: unsatisfied\n"), 2u);
    EXPECT_EQ(log.count("Network Status Changed: requiresConnection\n"), 1u);
}

TEST_F(ReachabilityTest, SecondObserverGetsTheLatestValueAtOnce) {
    rx::DisposeBag bag;
    reachable.subscribe([](bool) {}).disposed(bag);
    queue->start();
    source->set(PathStatus::unsatisfied);
    queue->start();

    std::vector<bool> second;
    // The value arrives during subscribe, before the queue runs again.
    reachable.subscribe([&](bool value) { second.push_back(value); }).disposed(bag);
    EXPECT_EQ(second, std::vector<bool>{false});
}

TEST_F(ReachabilityTest, MonitorKeepsRunningWhenEveryoneLeaves) {
    {
        rx::DisposeBag bag;
        reachable.subscribe([](bool) {}).disposed(bag);
        queue->start();
    }
    // No one is subscribed when this change happens, yet the later subscriber still sees false.
    source->set(PathStatus::unsatisfied);
    queue->start();

    std::vector<bool> seen;
    rx::DisposeBag bag;
    reachable.subscribe([&](bool value) { seen.push_back(value); }).disposed(bag);
    queue->start();
    EXPECT_EQ(seen, std::vector<bool>{false});
}

}  // namespace
