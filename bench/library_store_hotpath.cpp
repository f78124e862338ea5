// Reading the published snapshot on the engines' hot path from a thread other than the publisher's,
// alone and while the main thread keeps publishing.
#include <benchmark/benchmark.h>

#include <atomic>
#include <thread>

#include "kit/library/store/LibraryRuntimeSnapshot.h"
#include "kit/library/store/SnapshotBox.h"

namespace quillmere::bench {
namespace {

std::shared_ptr<const LibraryRuntimeSnapshot> bigSnapshot() {
  auto s = std::make_shared<LibraryRuntimeSnapshot>();
  for (int i = 0; i < 500; ++i) s->customLayouts[ActionID("layout.place.custom." + std::to_string(i))] = {};
  return s;
}

void BM_CurrentFromAnotherThread(benchmark::State& state) {
  SnapshotBox::shared().store(bigSnapshot());
  for (auto _ : state) benchmark::DoNotOptimize(LibraryRuntimeSnapshot::current());
}
BENCHMARK(BM_CurrentFromAnotherThread)->Threads(1);

void BM_CurrentWhilePublishing(benchmark::State& state) {
  std::atomic<bool> stop{false};
  std::thread publisher;
  if (state.thread_index() == 0) {
    publisher = std::thread([&] {
      auto a = bigSnapshot(), b = bigSnapshot();
      while (!stop.load(std::memory_order_relaxed)) {
        SnapshotBox::shared().store(a);
        SnapshotBox::shared().store(b);
      }
    });
  }
  for (auto _ : state) benchmark::DoNotOptimize(LibraryRuntimeSnapshot::current()->customLayouts.size());
  stop = true;
  if (publisher.joinable()) publisher.join();
}
BENCHMARK(BM_CurrentWhilePublishing)->Threads(1);

}  // namespace
}  // namespace quillmere::bench
