/*
 * Checks the rx disposal types: a Disposable runs its action once, whichever copy disposes it, and
 * then drops the action; DisposeBag disposes on destruction, clear and reassignment and drops
 * finished entries; CompositeDisposable and SerialDisposable dispose members that are removed,
 * replaced or added after they were disposed.
 */
#include <gtest/gtest.h>

#include "rx/CompositeDisposable.h"
#include "rx/DisposeBag.h"
#include "rx/SerialDisposable.h"

namespace {

TEST(DisposableTest, RunsItsActionOnceAndReleasesIt) {
    int runs = 0;
    auto token = std::make_shared<int>();
    std::weak_ptr<int> watch = token;
    // The action owns the only strong reference to token, so watch expiring shows the action was
    // released.
    rx::Disposable d([&runs, token = std::move(token)] { ++runs; });
    // Copies share one state: disposing either disposes both, and the action still runs once.
    auto copy = d;
    EXPECT_FALSE(d.isDisposed());
    copy.dispose();
    d.dispose();
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(d.isDisposed());
    EXPECT_TRUE(watch.expired());
}

TEST(DisposableTest, EmptyHandleIsSafeToDispose) {
    rx::Disposable empty;
    EXPECT_NO_FATAL_FAILURE(empty.dispose());
    EXPECT_TRUE(empty.isDisposed());
}

TEST(DisposableTest, DisposeBagDisposesWhenDestroyedOrCleared) {
    int disposed = 0;
    {
        rx::DisposeBag bag;
        rx::Disposable([&] { ++disposed; }).disposed(bag);
        rx::Disposable([&] { ++disposed; }).disposed(bag);
        EXPECT_EQ(disposed, 0);
    }
    EXPECT_EQ(disposed, 2);

    rx::DisposeBag bag;
    rx::Disposable([&] { ++disposed; }).disposed(bag);
    bag.clear();
    EXPECT_EQ(disposed, 3);
    rx::Disposable([&] { ++disposed; }).disposed(bag);  // still usable after clear
    // Assigning a fresh bag disposes what the old one held.
    bag = rx::DisposeBag();
    EXPECT_EQ(disposed, 4);
}

TEST(DisposableTest, DisposeBagPrunesFinishedEntries) {
    rx::DisposeBag bag;
    // Each entry is disposed by hand right after it is added, so the bag can drop it; staying
    // under 128 shows it does.
    for (int i = 0; i < 1000; ++i) {
        rx::Disposable d([] {});
        d.disposed(bag);
        d.dispose();
    }
    EXPECT_LT(bag.size(), 128u);
}

TEST(DisposableTest, CompositeDisposesMembersAndLateAdditions) {
    int disposed = 0;
    rx::CompositeDisposable group;
    group.add(rx::Disposable([&] { ++disposed; }));
    auto key = group.insert(rx::Disposable([&] { ++disposed; }));
    // Erasing by key disposes that member at once.
    group.erase(key);
    EXPECT_EQ(disposed, 1);
    EXPECT_EQ(group.count(), 1u);
    group.dispose();
    EXPECT_EQ(disposed, 2);
    // Adding to a disposed group disposes the new member immediately.
    group.add(rx::Disposable([&] { ++disposed; }));
    EXPECT_EQ(disposed, 3);
    EXPECT_TRUE(group.isDisposed());
}

TEST(DisposableTest, SerialDisposesThePreviousOnReplace) {
    std::vector<int> disposed;
    rx::SerialDisposable serial;
    serial.set(rx::Disposable([&] { disposed.push_back(1); }));
    serial.set(rx::Disposable([&] { disposed.push_back(2); }));
    // Setting a new disposable disposes the one it replaces.
    EXPECT_EQ(disposed, std::vector<int>{1});
    serial.dispose();
    // After dispose, a newly set disposable is disposed at once.
    serial.set(rx::Disposable([&] { disposed.push_back(3); }));
    EXPECT_EQ(disposed, (std::vector<int>{1, 2, 3}));
}

}  // namespace
