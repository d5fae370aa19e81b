// The cost of the type-erased stream machinery on the paths screens use most: a short operator
// chain, a subject fanning out to a few subscribers, and subscribe/dispose churn.
#include <benchmark/benchmark.h>

#include <numeric>

#include "rx/Observable.h"
#include "rx/Subjects.h"

namespace {

// The chain is built once, outside the loop; each subscribe pushes all inputs through it again, so
// inputs 0..5 map to 0,0,1,1,2,2, distinctUntilChanged leaves 0,1,2 and the filter passes 1 and 2.
void BM_MapFilterDistinctChain(benchmark::State& state) {
    std::vector<int> input(static_cast<std::size_t>(state.range(0)));
    std::iota(input.begin(), input.end(), 0);
    auto chain = rx::Observable<int>::from(input)
                     .map([](int v) { return v / 2; })
                     .distinctUntilChanged()
                     .filter([](int v) { return v % 3 != 0; });
    for (auto _ : state) {
        // Reset for each iteration, so the sum covers one full run of the chain.
        long sum = 0;
        chain.subscribe([&](int v) { sum += v; });
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_MapFilterDistinctChain)->Arg(1000);

void BM_SubjectFanOut(benchmark::State& state) {
    rx::PublishSubject<int> subject;
    rx::DisposeBag bag;
    long sum = 0;
    for (int i = 0; i < state.range(0); ++i) {
        // The subscriptions stay in the bag for the whole benchmark, so each onNext reaches
        // range(0) handlers.
        subject.asObservable().subscribe([&](int v) { sum += v; }).disposed(bag);
    }
    int value = 0;
    for (auto _ : state) subject.onNext(++value);
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SubjectFanOut)->Arg(1)->Arg(8);

void BM_SubscribeDisposeShared(benchmark::State& state) {
    rx::BehaviorSubject<int> subject(1);
    auto shared = subject.asObservable().map([](int v) { return v + 1; }).shareReplay(1);
    rx::DisposeBag keepAlive;
    // Keeps one subscriber for the whole run, so the loop's subscribers are never the only ones on
    // the shared stream.
    shared.subscribe([](int) {}).disposed(keepAlive);
    for (auto _ : state) {
        // Each new subscriber receives the replayed latest value (1 mapped to 2) on subscribe,
        // then is disposed at once.
        auto handle = shared.subscribe([](int v) { benchmark::DoNotOptimize(v); });
        handle.dispose();
    }
}
BENCHMARK(BM_SubscribeDisposeShared);

}  // namespace
