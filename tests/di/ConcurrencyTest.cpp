#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "di/Container.h"

namespace di_test {
namespace {

struct Service {};

TEST(Concurrency, SimultaneousFirstRequestsMakeOneContainerWideInstance) {
    constexpr int kThreads = 8;
    di::Container container;
    std::atomic<int> made{0};
    std::atomic<int> arrived{0};
    container.registerFactory<Service>(di::Scope::container, [&](di::Resolver&) {
        ++made;
        // Hold the first construction open until every thread has started its request; without
        // the lock they would all be in here by now.
        while (arrived.load() < kThreads) std::this_thread::yield();
        return std::make_shared<Service>();
    });

    std::vector<std::shared_ptr<Service>> results(kThreads);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) {
        threads.emplace_back([&, i] {
            ++arrived;
            results[i] = container.resolve<Service>().value();
        });
    }
    for (auto& thread : threads) thread.join();

    EXPECT_EQ(made.load(), 1);
    for (const auto& result : results) {
        ASSERT_NE(result, nullptr);
        EXPECT_EQ(result, results.front());
    }
}

}  // namespace
}  // namespace di_test
