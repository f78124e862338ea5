// The gesture tap thread's answer for one event (the hot-key blocker's decision over the live
// environment on the simulated desktop), and the recognition of one gesture sample.
#include <benchmark/benchmark.h>

#include "core/services/OwnWindowProtection.h"
#include "kit/gestures/GestureRecognitionCore.h"
#include "kit/gestures/GestureTapDecider.h"
#include "platform/Platform.h"
#include "platform/foundation/TemporaryDirectory.h"
#include "platform/runloop/VirtualMainLoop.h"
#include "platform/sim/Desktop.h"
#include "platform/sim/SimPlatform.h"

using namespace quillmere;
using platform::Event;
using platform::EventFlags;
using platform::EventPhase;
using platform::EventType;

namespace {

// A desktop with an application window and one of the program's own windows, and a decider fed as the
// event source feeds it.
struct DeciderBench {
  // The members are already built when the body runs, so the display, windows and inputs are set
  // up on a desktop whose simulated platform is installed.
  DeciderBench() : sim(loop, desktop, options()), installed(sim.record()) {
    desktop.addDisplay(platform::Size{1440, 900});
    sim::AppSpec app;
    app.bundleIdentifier = "com.example.editor";
    app.windows = {sim::WindowSpec{.title = "Doc", .frame = {100, 100, 700, 600}}};
    desktop.launchApplication(app);
    loop.runUntilIdle();
    sim::OwnWindow own;
    own.frame = {1000, 100, 300, 300};
    desktop.addOwnWindow(own);
    GestureTapInputs inputs;
    inputs.isExecutionAvailable = true;
    inputs.isMonitoringAvailable = true;
    // Read after addOwnWindow, so that the geometry handed to the decider is taken with the
    // program's window already on the desktop.
    inputs.ownWindows = OwnWindowProtection::Geometry::current();
    // The strip spans y 830 to 900, the bottom 70 points of the display. The benchmarks' pointer
    // at (400, 400) lies outside it and outside the own window (x 1000 to 1300), but inside the
    // application's frame (x 100 to 800, y 100 to 700).
    inputs.dockReservedStrips = {platform::Rect{0, 830, 1440, 70}};
    decider.updateInputs(inputs);
  }
  // Runs while sim is being initialised, so it may use only members declared above sim; home is
  // the one it needs.
  sim::SimPlatform::Options options() {
    sim::SimPlatform::Options o;
    o.root = home.path();
    return o;
  }
  // Declaration order matters from here down: each member is built from those above it, and
  // destruction runs in reverse, so the decider goes first and the directory last.
  platform::TemporaryDirectory home{"quillmere-gestures-bench"};
  platform::VirtualMainLoop loop;
  sim::Desktop desktop{loop};
  sim::SimPlatform sim;
  platform::ScopedPlatform installed;
  std::shared_ptr<LibraryRuntimeSnapshot> settings = std::make_shared<LibraryRuntimeSnapshot>();
  // The callback captures this, so a DeciderBench must stay where it was built. Each call hands
  // out another shared reference to the same settings, read-only.
  GestureTapDecider decider{GestureTapDecider::Environment::live(),
                            [this] { return std::shared_ptr<const LibraryRuntimeSnapshot>(settings); }};
};

}  // namespace

static void BM_TapDecisionPointerMoveWithTrigger(benchmark::State& state) {
  DeciderBench b;
  Event move(EventType::mouseMoved, {400, 400}, EventFlags::option, 1);
  for (auto _ : state) {
    // Each decision gets a later timestamp than the one before, so the samples form a moving
    // sequence in time and not one event repeated.
    ++move.timestamp;
    benchmark::DoNotOptimize(b.decider.decide(move));
  }
}
BENCHMARK(BM_TapDecisionPointerMoveWithTrigger)->Unit(benchmark::kNanosecond);

static void BM_TapDecisionTrackpadScrollInSequence(benchmark::State& state) {
  DeciderBench b;
  Event began = Event::trackpadScroll({400, 400}, 0, 0, EventPhase::began);
  began.flags = EventFlags::option;
  b.decider.decide(began);  // the sequence's one window-list read
  Event changed = Event::trackpadScroll({400, 400}, 3, 1, EventPhase::changed);
  changed.flags = EventFlags::option;
  // The same changed event is sent each time, and no ended phase follows, so the sequence opened
  // above stays open for the whole run.
  for (auto _ : state) benchmark::DoNotOptimize(b.decider.decide(changed));
}
BENCHMARK(BM_TapDecisionTrackpadScrollInSequence)->Unit(benchmark::kNanosecond);

static void BM_TapDecisionWithoutTrigger(benchmark::State& state) {
  DeciderBench b;
  // No modifier flags are set; otherwise this is the pointer move of the first benchmark, which
  // makes the two times comparable.
  Event move(EventType::mouseMoved, {400, 400}, 0, 1);
  for (auto _ : state) benchmark::DoNotOptimize(b.decider.decide(move));
}
BENCHMARK(BM_TapDecisionWithoutTrigger)->Unit(benchmark::kNanosecond);

static void BM_RecognizeSwipeSample(benchmark::State& state) {
  GestureRecognitionCore core;
  double t = 1;
  int i = 0;
  for (auto _ : state) {
    t += 0.01;
    // Swipes of 40 samples that turn now and then, each begun afresh.
    const uint32_t phase = i % 40 == 0 ? EventPhase::began : EventPhase::changed;
    // Direction flips every 10 samples: i 0 to 9 gives -8, 10 to 19 gives 12, 20 to 29 gives -8
    // again. A swipe of 40 thus turns three times, and its began sample already carries movement.
    const double dx = (i / 10) % 2 ? 12.0 : -8.0;
    benchmark::DoNotOptimize(core.scroll(dx, 6.0, t, phase));
    ++i;
  }
}
BENCHMARK(BM_RecognizeSwipeSample)->Unit(benchmark::kNanosecond);

static void BM_RecognizePointerSwipeSample(benchmark::State& state) {
  GestureRecognitionCore core;
  double t = 1;
  for (auto _ : state) {
    t += 0.01;
    // Pointer moves carry no phase, so all iterations feed one unbroken movement in a single
    // direction.
    benchmark::DoNotOptimize(core.pointerMove(-14, 3, t));
  }
}
BENCHMARK(BM_RecognizePointerSwipeSample)->Unit(benchmark::kNanosecond);

static void BM_RecognizePinchSampleBelowStart(benchmark::State& state) {
  GestureRecognitionCore core;
  core.magnify(0, EventPhase::began, 1);
  double t = 1;
  int i = 0;
  for (auto _ : state) {
    t += 0.01;
    // The first sample is -0.01 and the next 0.01, so the changes cancel in pairs and their sum
    // never strays beyond 0.01 from zero, however many iterations run.
    benchmark::DoNotOptimize(core.magnify(i++ % 2 ? 0.01 : -0.01, EventPhase::changed, t));
  }
}
BENCHMARK(BM_RecognizePinchSampleBelowStart)->Unit(benchmark::kNanosecond);

// A recognised pinch logs its direction on every sample; this counts the log line in.
static void BM_RecognizePinchSampleRecognised(benchmark::State& state) {
  GestureRecognitionCore core;
  core.magnify(0, EventPhase::began, 1);
  core.magnify(0.2, EventPhase::changed, 1.01);
  // Starts at the time of the sample that got the pinch recognised, so that the timed samples
  // carry on forwards from it.
  double t = 1.01;
  int i = 0;
  for (auto _ : state) {
    t += 0.01;
    benchmark::DoNotOptimize(core.magnify(i++ % 2 ? 0.001 : -0.001, EventPhase::changed, t));
  }
}
BENCHMARK(BM_RecognizePinchSampleRecognised)->Unit(benchmark::kNanosecond);

static void BM_RecognizeRotationSample(benchmark::State& state) {
  GestureRecognitionCore core;
  core.rotate(0, EventPhase::began);
  int i = 0;
  // Steps of -0.4 and 0.5 change sign each time but do not cancel: each pair adds 0.1, so 100
  // samples add up to 5.
  for (auto _ : state) benchmark::DoNotOptimize(core.rotate(i++ % 2 ? 0.5 : -0.4, EventPhase::changed));
}
BENCHMARK(BM_RecognizeRotationSample)->Unit(benchmark::kNanosecond);
