// What logging analytics events costs: the logging thread's share alone, and the time until a
// burst is on disk. Each run starts from an empty outbox in a fresh temporary folder.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "kit/services/AnalyticsClient.h"
#include "rx/ThreadPoolScheduler.h"
#include "rx/VirtualTimeScheduler.h"

namespace {

class TemporaryFolder {
public:
    TemporaryFolder() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "lumora-bench-XXXXXX").string();
        if (::mkdtemp(pattern.data()) != nullptr) path_ = pattern;
    }
    ~TemporaryFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

kit::services::AnalyticsClientConfig configFor(const TemporaryFolder& folder, std::int64_t limit) {
    kit::services::AnalyticsClientConfig config;
    config.outboxPath = folder.path() / "analytics-outbox.jsonl";
    config.maxOutboxEvents = static_cast<std::size_t>(limit);
    return config;
}

void logBurst(kit::services::AnalyticsClient& client, std::int64_t events) {
    for (std::int64_t i = 0; i < events; ++i) {
        client.logEvent("editor_screen_action_clicked",
                        kit::services::Properties{{"images", i}, {"source", std::string("share")}});
    }
}

// The logging thread only: the background scheduler does not run until the timing is paused.
void BM_LogEventsOnTheCallingThread(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        TemporaryFolder folder;
        auto background = std::make_shared<rx::VirtualTimeScheduler>();
        auto client = std::make_unique<kit::services::AnalyticsClient>(
            configFor(folder, state.range(1)), nullptr, background);
        state.ResumeTiming();
        logBurst(*client, state.range(0));
        state.PauseTiming();
        background->advanceBy(std::chrono::seconds(0));
        client.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
// 10 000 events into an outbox that holds them all, and into one that keeps only 1 000.
BENCHMARK(BM_LogEventsOnTheCallingThread)
    ->Args({10000, 10000})
    ->Args({10000, 1000})
    ->Unit(benchmark::kMillisecond);

// From the first event until the burst is on disk: the client's end writes what is left.
void BM_LogEventsUntilOnDisk(benchmark::State& state) {
    auto background = std::make_shared<rx::ThreadPoolScheduler>(2);
    for (auto _ : state) {
        state.PauseTiming();
        TemporaryFolder folder;
        auto client = std::make_unique<kit::services::AnalyticsClient>(
            configFor(folder, state.range(1)), nullptr, background);
        state.ResumeTiming();
        logBurst(*client, state.range(0));
        client.reset();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_LogEventsUntilOnDisk)
    ->Args({10000, 10000})
    ->Args({10000, 1000})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
