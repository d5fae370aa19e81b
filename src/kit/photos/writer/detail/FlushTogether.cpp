#include "kit/photos/writer/detail/FlushTogether.h"

#include <algorithm>
#include <atomic>
#include <system_error>
#include <thread>

namespace kit::photos::detail {

namespace {

// Enough to keep a disk's queue full; more threads only cost memory.
constexpr std::size_t kMostThreads = 16;

}  // namespace

std::vector<int> flushTogether(std::size_t count, const std::function<int(std::size_t)>& flush) {
    std::vector<int> results(count, 0);
    std::atomic<std::size_t> next{0};
    const auto work = [&] {
        for (std::size_t i = next++; i < count; i = next++) results[i] = flush(i);
    };
    std::vector<std::thread> threads;
    const std::size_t helpers = std::min(count, kMostThreads) - (count > 0 ? 1 : 0);
    for (std::size_t t = 0; t < helpers; ++t) {
        try {
            threads.emplace_back(work);
        } catch (const std::system_error&) {
            break;  // no thread to spare: the ones there are (and this one) do it all
        }
    }
    work();
    for (std::thread& thread : threads) thread.join();
    return results;
}

}  // namespace kit::photos::detail
