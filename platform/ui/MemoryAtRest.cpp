#include "platform/ui/MemoryAtRest.h"

#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/Platform.h"
#include "platform/foundation/SharedStateResets.h"
#include "platform/runloop/MainLoop.h"
#include "platform/ui/PixelMemoryPool.h"

namespace quillmere::platform::ui {

namespace {

struct Releases {
  std::mutex mutex;
  std::vector<std::pair<std::string, std::function<void()>>> all;
  // Main thread only.
  TimerHandle rest;
  MainLoop* restLoop{nullptr};
  // While the rest gives memory back: what the caches let go then goes with it, and counts no new rest.
  bool releasing{false};
};

Releases& releases() {
  static Releases r;
  return r;
}

void registerReset() {
  static const bool registered = SharedStateResets::add("MemoryAtRest", [] {
    Releases& r = releases();
    r.rest.cancel();
    r.rest = {};
    r.restLoop = nullptr;
  });
  (void)registered;
}

#ifdef __GLIBC__
// The free memory at the heap's top goes back to the kernel, what lies free below it stays: the allocator
// gives its top back as a block of 64 KB or more is freed while the top is beyond the trim threshold.
void trimHeapTop() {
  mallopt(M_TRIM_THRESHOLD, 0);
  // Held through a volatile, so that the pair is not left out as doing nothing.
  void* volatile block = std::malloc(128u << 10);
  std::free(block);
  mallopt(M_TRIM_THRESHOLD, static_cast<int>(PixelMemoryPool::kTrimThreshold));
}
#endif

}  // namespace

bool MemoryAtRest::add(const std::string& name, std::function<void()> release) {
  Releases& r = releases();
  const std::lock_guard lock(r.mutex);
  for (const auto& [known, _] : r.all)
    if (known == name) return true;
  r.all.emplace_back(name, std::move(release));
  return true;
}

void MemoryAtRest::memoryLetGo() {
  if (!Platform::installed()) return;
  MainLoop* loop = Platform::current().mainLoop;
  if (!loop || !loop->onMainThread()) return;
  registerReset();
  Releases& r = releases();
  if (r.releasing) return;
  if (r.rest && r.restLoop == loop && r.rest.isActive()) {
    r.rest.rescheduleAfter(seconds(kRest));
    return;
  }
  r.restLoop = loop;
  r.rest = loop->after(seconds(kRest), [] { releaseNow(); });
}

namespace {
std::atomic<std::uint64_t> releaseCount{0};
}  // namespace

std::uint64_t MemoryAtRest::timesReleased() { return releaseCount.load(std::memory_order_relaxed); }

void MemoryAtRest::releaseNow() {
  releaseCount.fetch_add(1, std::memory_order_relaxed);
  std::vector<std::function<void()>> all;
  Releases& r = releases();
  {
    const std::lock_guard lock(r.mutex);
    for (const auto& [_, release] : r.all) all.push_back(release);
  }
  const bool wasReleasing = std::exchange(r.releasing, true);
  for (const auto& release : all) release();
  // The pool last, once the caches above have given their bitmaps' memory back to it.
  PixelMemoryPool::shared().removeAll();
  r.releasing = wasReleasing;
#ifdef __GLIBC__
  // The free memory below the heap's top is the small blocks' of the last drawings (the small bitmaps and
  // masks, the node trees), which the next drawing takes again: given back only beyond kFreeKept, as each
  // page of it costs that drawing a fault.
  const struct mallinfo2 heap = mallinfo2();
  if (heap.fordblks - heap.keepcost > kFreeKept)
    malloc_trim(0);
  else
    trimHeapTop();
#endif
}

bool MemoryAtRest::waiting() {
  const Releases& r = releases();
  return r.rest && r.rest.isActive();
}

}  // namespace quillmere::platform::ui
