// The two Dock taps' per-event work on the event-tap thread: the Dock gesture decider's answer for a
// pointer move away from the Dock and for a swipe over an icon, and the Dock lock's fence for a move in
// and out of a fenced zone. Each counts the heap allocations it makes per event (the goal is none).
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>

#include "kit/dock/DockGestureTapDecider.h"
#include "kit/dock/DockLockController.h"

namespace {
std::atomic<long> allocations{0};
}  // namespace

// Every allocation of the program goes through here and is counted. Kept out of line, so that the
// compiler does not pair an inlined new with free() and warn about a mismatch that is none.
__attribute__((noinline)) void* operator new(std::size_t size) {
  allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
__attribute__((noinline)) void operator delete(void* p) noexcept { std::free(p); }
__attribute__((noinline)) void operator delete(void* p, std::size_t) noexcept { std::free(p); }

using namespace quillmere;
using platform::Event;
using platform::EventPhase;
using platform::EventType;
using platform::Point;
using platform::Rect;

namespace {

DockGestureTapDecider& decider() {
  static std::unique_ptr<DockGestureTapDecider> d = [] {
    DockGestureTapDecider::Environment env;
    static double now = 0;
    env.now = [] { return now += 0.001; };
    env.warpCursor = [](Point) {};
    env.send = [](DockGestureTapBatch) {};
    auto made = std::make_unique<DockGestureTapDecider>(std::move(env));
    DockGestureTapInputs inputs;
    inputs.layout.nearDockBands = {Rect{0, 790, 1440, 110}};
    inputs.triggers.isTrackpadGestureEnabled = true;
    inputs.triggers.isMouseGestureEnabled = true;
    for (std::int64_t level : {0, 1})
      for (auto g : GestureType::allCases)
        if (g != GestureType::forceClick) inputs.activeGestures[level].insert(g);
    made->updateInputs(inputs);
    DockHoverState hover;
    hover.target = DockAppTarget{"com.example.editor", "file:///Applications/Editor.app/", 42, "Editor",
                                 Rect{700, 840, 48, 48}};
    hover.isObserving = true;
    made->updateHover(hover);
    return made;
  }();
  return *d;
}

void reportAllocations(benchmark::State& state, long before) {
  state.counters["allocs/event"] =
      benchmark::Counter(static_cast<double>(allocations.load() - before), benchmark::Counter::kAvgIterations);
}

void BM_DockDeciderMoveAwayFromTheDock(benchmark::State& state) {
  DockGestureTapDecider& d = decider();
  Event e(EventType::mouseMoved, Point{400, 300});
  const long before = allocations.load();
  for (auto _ : state) benchmark::DoNotOptimize(d.decide(e));
  reportAllocations(state, before);
}
BENCHMARK(BM_DockDeciderMoveAwayFromTheDock);

// A swipe's changed samples over an icon (the session runs; the begin and the end happen outside).
void BM_DockDeciderSwipeSampleOnAnIcon(benchmark::State& state) {
  DockGestureTapDecider& d = decider();
  const Point onIcon{724, 864};
  d.decide(Event::trackpadScroll(onIcon, 0, 0, EventPhase::began));
  Event sample = Event::trackpadScroll(onIcon, -0.01, 0, EventPhase::changed);
  for (int i = 0; i < 100; ++i) d.decide(sample);  // past recognition: what follows is the steady state
  const long before = allocations.load();
  for (auto _ : state) benchmark::DoNotOptimize(d.decide(sample));
  reportAllocations(state, before);
  d.cancelGesture();
}
BENCHMARK(BM_DockDeciderSwipeSampleOnAnIcon);

void BM_DockLockFence(benchmark::State& state) {
  DockLockTapState fence({[](Point) {}});
  fence.setSnapshot({{{0, 1440, 900}, {1440, 3360, 1080}, {3360, 4000, 1200}}, false});
  Event inside(EventType::mouseMoved, Point{2000, 1079});
  Event outside(EventType::mouseMoved, Point{2000, 500});
  bool flip = false;
  const long before = allocations.load();
  for (auto _ : state) {
    Event& e = (flip = !flip) ? inside : outside;
    e.location.y = flip ? 1079 : 500;
    fence.handle(e);
    benchmark::DoNotOptimize(e.location);
  }
  reportAllocations(state, before);
}
BENCHMARK(BM_DockLockFence);

}  // namespace
