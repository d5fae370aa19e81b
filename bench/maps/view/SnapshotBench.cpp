// Offline snapshot render time: the location list's 80×80 thumbnail in each map type, and larger
// views for scale. The data files are loaded once before timing, as in a running app.
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <cstdlib>

#include "kit/maps/view/OfflineSnapshotter.h"

namespace {

using kit::maps::MapType;

void snapshot(benchmark::State& state, MapType type, double span, int points, double scale) {
    const kit::maps::MapRenderer renderer;
    if (!renderer.hasBasemap()) {
        state.SkipWithError("basemap.bin not found; build the lumora_basemap target");
        return;
    }
    kit::maps::SnapshotOptions options;
    options.center = {48.8584, 2.2945};
    options.latitudeDelta = options.longitudeDelta = span;
    options.width = options.height = points;
    options.scale = scale;
    options.mapType = type;
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            kit::maps::OfflineSnapshotter::render(renderer, options, std::nullopt));
    }
}

BENCHMARK_CAPTURE(snapshot, standard_80pt_2x, MapType::standard, 0.0055, 80, 2.0)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(snapshot, standard_80pt_1x, MapType::standard, 0.0055, 80, 1.0)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(snapshot, satellite_80pt_2x, MapType::satellite, 0.0055, 80, 2.0)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(snapshot, hybrid_80pt_2x, MapType::hybrid, 0.0055, 80, 2.0)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(snapshot, standard_country_400pt_2x, MapType::standard, 10.0, 400, 2.0)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(snapshot, standard_world_400pt_1x, MapType::standard, 150.0, 400, 1.0)
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // Labels need fonts, so a GUI application, but no display.
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QGuiApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
