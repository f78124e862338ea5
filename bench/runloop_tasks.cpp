// Costs of the run loop's hot paths: posting, rescheduling a debounce timer, spawning a task and awaiting
// tasks that finish at once, on the virtual loop.
#include <benchmark/benchmark.h>

#include "platform/runloop/Task.h"
#include "platform/runloop/VirtualMainLoop.h"

using namespace quillmere::platform;

// Each benchmark builds its own virtual loop, queues work on it and, except for the timer one,
// drains it inside the timed part, so both queueing and running are measured. The item counts turn
// the totals into a cost per callback, reschedule, task or await.
static void BM_PostAndRun(benchmark::State& state) {
  VirtualMainLoop loop;
  int ran = 0;
  for (auto _ : state) {
    for (int64_t i = 0; i < state.range(0); ++i) loop.post([&] { ++ran; });
    loop.runUntilIdle();
  }
  benchmark::DoNotOptimize(ran);
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_PostAndRun)->Arg(1000);

static void BM_RescheduleDebounceTimer(benchmark::State& state) {
  VirtualMainLoop loop;
  TimerHandle timer = loop.after(seconds(1), [] {});
  // The same timer is moved on every pass and the loop is not run here, so its empty callback
  // stays out of the figure.
  for (auto _ : state) timer.rescheduleAfter(seconds(1));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RescheduleDebounceTimer);

namespace {
Task<int> immediate(int value) { co_return value; }

Task<void> awaitMany(int count, int& total) {
  // The coroutine keeps a reference to `total`, so the caller's variable must outlive the task;
  // the caller drains the loop before its scope ends.
  for (int i = 0; i < count; ++i) total += co_await immediate(i);
}

Task<void> nothing() { co_return; }
}  // namespace

static void BM_SpawnTask(benchmark::State& state) {
  VirtualMainLoop loop;
  for (auto _ : state) {
    for (int64_t i = 0; i < state.range(0); ++i) spawn(loop, nothing());
    loop.runUntilIdle();
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_SpawnTask)->Arg(1000);

static void BM_AwaitImmediateTask(benchmark::State& state) {
  VirtualMainLoop loop;
  int total = 0;
  for (auto _ : state) {
    spawn(loop, awaitMany(static_cast<int>(state.range(0)), total));
    loop.runUntilIdle();
  }
  benchmark::DoNotOptimize(total);
  // An item is one await, not one spawned task: with the argument 10000, each iteration spawns a
  // single task and counts 10000 items.
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_AwaitImmediateTask)->Arg(10000);
