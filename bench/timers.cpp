// Timer heap throughput of the virtual loop: schedule and fire many one-shot timers.
#include <benchmark/benchmark.h>

#include "platform/runloop/VirtualMainLoop.h"

using namespace quillmere::platform;

static void BM_VirtualLoopTimers(benchmark::State& state) {
  for (auto _ : state) {
    VirtualMainLoop loop;
    int fired = 0;
    for (int64_t i = 0; i < state.range(0); ++i) loop.after(std::chrono::milliseconds(i % 97), [&] { ++fired; });
    loop.advance(seconds(1));
    benchmark::DoNotOptimize(fired);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_VirtualLoopTimers)->Arg(1000)->Arg(10000);
