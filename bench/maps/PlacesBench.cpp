// Latency of the offline gazetteer on the paths a user waits for: a completion per keystroke
// (p50/p99 over fragments of real place names typed letter by letter) and a reverse lookup
// (points on land near places, and open sea).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <random>
#include <string>
#include <vector>

#include "kit/maps/Gazetteer.h"
#include "kit/maps/MapData.h"

namespace {

std::shared_ptr<kit::maps::Gazetteer> gazetteer() {
    static const auto instance = kit::maps::Gazetteer::shared();
    return instance;
}

// Every prefix of `text` that ends on a whole letter, as it is typed.
void typed(const std::string& text, std::vector<std::string>& out) {
    for (std::size_t n = 1; n <= text.size(); ++n)
        if (n == text.size() || (static_cast<unsigned char>(text[n]) & 0xC0) != 0x80)
            out.push_back(text.substr(0, n));
}

// What people type: prefixes of place names, short and long, plus multi-word and
// diacritic-free forms, places narrowed by a region or country, names in other scripts, and
// names with a typo.
std::vector<std::string> queries() {
    const std::vector<std::string> names = {
        "Paris",           "London",          "New York",      "Zurich",
        "San Francisco",   "Sydney",          "Berlin",        "Munchen",
        "Tokyo",           "Sao Paulo",       "Saint-Etienne", "Los Angeles",
        "Buenos Aires",    "Rio de Janeiro",  "Wien",          "Krakow",
        "Kobenhavn",       "Reykjavik",       "Stuttgart",     "Santa Cruz",
        "Springfield",     "Bad Homburg",     "Mexico",        "Cape Town",
        "Paris, Texas",    "Springfield, IL", "Cambridge UK",  "Berlin Germany",
        "London, Ontario", "San Jose CA",     "東京",          "Москва",
        "القاهرة",         "Αθήνα",           "서울",          "Amsterdm",
        "Barcelna",        "Marseile",        "Stockhilm"};
    std::vector<std::string> out;
    for (const auto& name : names) typed(name, out);
    // PLACES_BENCH_QUERY=text times that one query, to look into an outlier.
    if (const char* only = std::getenv("PLACES_BENCH_QUERY")) out.assign(1, only);
    out.insert(out.end(), {"s", "m", "b", "sa", "san", "de", "la", "xqz", "a"});
    return out;
}

// Thread CPU time, so a busy machine's preemption does not show up as query time.
double cpuMicros() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e6 + double(t.tv_nsec) / 1e3;
}

double percentile(std::vector<double> values, double p) {
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, std::size_t(p * double(values.size())))];
}

void BM_Completion(benchmark::State& state) {
    const auto places = gazetteer();
    if (!places) {
        state.SkipWithError("gazetteer.sqlite is not built");
        return;
    }
    const auto list = queries();
    places->complete("warm up", 1);  // loads the populations once, before timing
    std::vector<double> micros, cpu;
    std::size_t i = 0;
    for (auto _ : state) {
        const auto& query = list[i++ % list.size()];
        const auto start = std::chrono::steady_clock::now();
        const double cpuStart = cpuMicros();
        auto result = places->complete(query, 15);
        cpu.push_back(cpuMicros() - cpuStart);
        micros.push_back(
            std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start)
                .count());
        benchmark::DoNotOptimize(result);
    }
    state.counters["p50_us"] = percentile(micros, 0.50);
    state.counters["p99_us"] = percentile(micros, 0.99);
    state.counters["cpu_p50_us"] = percentile(cpu, 0.50);
    state.counters["cpu_p99_us"] = percentile(cpu, 0.99);
    state.counters["places"] = double(places->placeCount());
}
BENCHMARK(BM_Completion)->Iterations(5000)->Unit(benchmark::kMicrosecond);

// The first query with a typo also reads the index of own names; once per process.
void BM_FirstTypo(benchmark::State& state) {
    const auto file = kit::maps::mapDataFile("gazetteer.sqlite");
    if (!file) {
        state.SkipWithError("gazetteer.sqlite is not built");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        const auto places = kit::maps::Gazetteer::open(*file);
        places->complete("warm up", 1);
        state.ResumeTiming();
        benchmark::DoNotOptimize(places->complete("Amsterdm", 15));
    }
}
BENCHMARK(BM_FirstTypo)->Iterations(5)->Unit(benchmark::kMillisecond);

void BM_ReverseGeocode(benchmark::State& state) {
    const auto places = gazetteer();
    if (!places) {
        state.SkipWithError("gazetteer.sqlite is not built");
        return;
    }
    // Points a few km off the 2000 biggest places (dense areas, many reaches overlap), and
    // uniformly random points (mostly sea, some wilderness).
    std::mt19937 random(42);
    std::uniform_real_distribution<double> jitter(-0.05, 0.05);
    std::vector<kit::maps::Coordinate> points;
    for (const auto& place : places->placesIn({-90, -180}, {90, 180}, 2000))
        points.push_back({place.coordinate.latitude + jitter(random),
                          place.coordinate.longitude + jitter(random)});
    std::uniform_real_distribution<double> lat(-60, 70), lon(-180, 180);
    for (int n = 0; n < 500; ++n) points.push_back({lat(random), lon(random)});

    places->placeAt({0, 0});  // builds the reach grid once, before timing
    std::vector<double> micros, cpu;
    std::size_t i = 0;
    for (auto _ : state) {
        const auto& point = points[i++ % points.size()];
        const auto start = std::chrono::steady_clock::now();
        const double cpuStart = cpuMicros();
        auto place = places->placeAt(point);
        cpu.push_back(cpuMicros() - cpuStart);
        micros.push_back(
            std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start)
                .count());
        benchmark::DoNotOptimize(place);
    }
    state.counters["p50_us"] = percentile(micros, 0.50);
    state.counters["p99_us"] = percentile(micros, 0.99);
    state.counters["cpu_p50_us"] = percentile(cpu, 0.50);
    state.counters["cpu_p99_us"] = percentile(cpu, 0.99);
}
BENCHMARK(BM_ReverseGeocode)->Iterations(20000)->Unit(benchmark::kMicrosecond);

}  // namespace
