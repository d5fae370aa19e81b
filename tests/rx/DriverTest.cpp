/*
 * Checks that a driver made with asDriver delivers values only through the main scheduler, which
 * the fixture replaces with a virtual-time scheduler. It also checks that a source error becomes
 * the fallback value, that drivers share one source subscription, and that these rules still hold
 * through chained operators. Each test emits and then calls main->start() to run what the driver
 * queued.
 */
#include <gtest/gtest.h>

#include "ProbeSource.h"
#include "rx/Driver.h"
#include "rx/MainScheduler.h"
#include "rx/Subjects.h"
#include "rx/VirtualTimeScheduler.h"

namespace {

// Plays the main thread with virtual time, so a delivery that skipped the main scheduler shows.
class DriverTest : public ::testing::Test {
protected:
    void SetUp() override { rx::setMainScheduler(main); }
    void TearDown() override { rx::setMainScheduler(nullptr); }

    std::shared_ptr<rx::VirtualTimeScheduler> main = std::make_shared<rx::VirtualTimeScheduler>();
};

TEST_F(DriverTest, DeliversOnTheMainSchedulerAndNeverFails) {
    ProbeSource<int> probe;
    std::vector<int> values;
    rx::DisposeBag bag;
    probe.observable().asDriver(-1).drive([&](int v) { values.push_back(v); }).disposed(bag);
    probe.emit(1);
    // Nothing has arrived yet, so the value was queued on the main scheduler and not delivered on
    // the emitting thread.
    EXPECT_TRUE(values.empty());
    main->start();
    EXPECT_EQ(values, std::vector<int>{1});

    probe.fail(std::make_exception_ptr(std::runtime_error("x")));
    main->start();
    // The error is not passed on; it becomes the fallback -1 given to asDriver.
    EXPECT_EQ(values, (std::vector<int>{1, -1}));
}

TEST_F(DriverTest, SharesOneSourceAndReplaysTheLatestValue) {
    ProbeSource<int> probe;
    auto driver = probe.observable().asDriver(0).map([](int v) { return v * 10; });
    std::vector<int> first, second;
    rx::DisposeBag bag;
    driver.drive([&](int v) { first.push_back(v); }).disposed(bag);
    probe.emit(1);
    main->start();
    // The second drive joins the shared subscription and, as checked below, gets the latest mapped
    // value 10 without another main->start().
    driver.drive([&](int v) { second.push_back(v); }).disposed(bag);

    EXPECT_EQ(probe.subscriptions(), 1);
    EXPECT_EQ(first, std::vector<int>{10});
    EXPECT_EQ(second, std::vector<int>{10});
}

TEST_F(DriverTest, OperatorsKeepTheDriverContract) {
    rx::BehaviorRelay<int> relay(1);
    std::vector<std::string> seen;
    rx::DisposeBag bag;
    relay.asObservable()
        .asDriver(0)
        .distinctUntilChanged()
        .filter([](int v) { return v > 0; })
        .startWith(0)
        .map([](int v) { return std::to_string(v); })
        .drive([&](const std::string& v) { seen.push_back(v); })
        .disposed(bag);
    main->start();
    // Trace: the first start gives "0" from startWith and "1" from the relay; the repeated 1 is
    // dropped by distinctUntilChanged, -5 by the filter, and 2 passes as "2".
    relay.accept(1);
    relay.accept(-5);
    relay.accept(2);
    main->start();
    EXPECT_EQ(seen, (std::vector<std::string>{"0", "1", "2"}));
}

}  // namespace
