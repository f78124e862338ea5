// The gesture state machine's cost per input sample in a running session (hot key held, so the session
// stays open), with selection of the bound action; and from the event that ends a swipe to the apply
// handler's request through the executor.
#include <benchmark/benchmark.h>

#include "kit/actions/ActionCatalog.h"
#include "kit/actions/ActionRegistry.h"
#include "kit/gestures/GestureActionExecutor.h"
#include "kit/gestures/GestureStateMachine.h"
#include "kit/library/store/LibraryRuntimeSnapshot.h"
#include "platform/Platform.h"
#include "platform/foundation/TemporaryDirectory.h"
#include "platform/runloop/VirtualMainLoop.h"
#include "platform/sim/Desktop.h"
#include "platform/sim/SimGestures.h"
#include "platform/sim/SimPlatform.h"

using namespace quillmere;
using platform::Event;
using platform::EventFlags;
using platform::EventPhase;
using platform::Point;
using platform::Rect;

namespace {

// A free coroutine taking its arguments by value: the pointer and the request live in the
// coroutine frame, and only the counter itself must outlive the task.
platform::Task<ActionResult> countRequest(int* count, ActionExecutionRequest) {
  ++*count;
  co_return ActionResult::of(ActionResult::Outcome::success);
}

// A state machine wired to an executor over a simulated desktop. The providers read this object's
// fields when called, so a benchmark steers the session by changing flags, or the virtual clock
// through loop.
struct MachineBench {
  MachineBench() : sim(loop, desktop, options()), installed(sim.record()) {
    desktop.addDisplay(platform::Size{1440, 900});
    catalog->update(snapshot);
    // The registry was built over this catalog while it was still empty of the snapshot, so the
    // rebuild has to follow the update.
    registry.rebuild();
    ProductAnalytics::Dependencies a;
    a.sendEvent = [](const AnalyticsEvent&) {};
    // Analytics are switched off and the sender does nothing, which keeps reporting out of the
    // measured time.
    a.isEnabled = [] { return false; };
    a.configurations = [] { return std::vector<AnalyticsConfiguration>{}; };
    analytics = std::make_unique<ProductAnalytics>(a);

    GestureStateMachine::Dependencies d;
    d.recognizer = std::make_unique<GestureRecognizer>([] { return true; }, [] { return true; });
    d.cursorLockController = CursorLockController([this] { return pointer; });
    d.hotkeyStateTracker.triggerHotkeyEnabledProvider = [] { return true; };
    d.hotkeyStateTracker.triggerModifierProvider = [] { return GestureTriggerModifier(GestureTriggerModifier::option); };
    d.hotkeyStateTracker.globalModifierFlagsProvider = [this] { return flags; };
    d.hotkeyStateTracker.gestureLevelsProvider = [this] { return snapshot.gestureLevels; };
    // The pointer at (400, 115) is inside the frame, 15 points below its top edge, so the window
    // is found; a point outside gives a null reference.
    d.windowUnderCursorProvider = [this](Point p) -> WindowRef { return frame.contains(p) ? window : nullptr; };
    d.windowFrameProvider = [this](const Window&) { return frame; };
    d.draggingWindowProvider = [] { return WindowRef(); };
    d.windowDraggingStateProvider = [] { return false; };
    d.primaryMouseButtonPressedProvider = [] { return false; };
    d.isOwnWindowProvider = [](const Window&) { return false; };
    // The machine's clock is the virtual loop's uptime, which is separate from the event
    // timestamps made in scroll(). Sending events does not move it; advancing the loop does.
    d.currentDateProvider = [this] { return platform::toSeconds(loop.uptime()); };
    d.isPointerProtectedProvider = [](Point) { return false; };
    d.isPointerOverDockProvider = [](Point) { return false; };
    d.warpCursor = [](Point) {};
    d.gestureMappingsProvider = [this] { return snapshot.gestureMappings; };
    d.registryProvider = [this]() -> const ActionRegistry* { return &registry; };
    // A raw pointer, here and in the executor's dependencies. It holds because analytics is
    // declared before both users and so is destroyed after them.
    d.productAnalytics = analytics.get();
    machine = std::make_unique<GestureStateMachine>(std::move(d));

    GestureActionExecutor::Dependencies e;
    // Preview first: the commit itself sends the request (a live presentation would have written it already).
    e.executionSettingsProvider = [] {
      return TriggerExecutionSettings{TriggerPresentation::previewFirst, TriggerPresentation::instant,
                                      TriggerPresentation::instant, false};
    };
    // This lambda is no coroutine itself: it passes the counter's address on, so the task does not
    // depend on the lambda's captures.
    e.actionApplyHandler = [this](ActionExecutionRequest r) { return countRequest(&requests, std::move(r)); };
    e.isFullscreenProvider = [](const Window&) { return false; };
    e.screenProvider = [](const WindowRef&) {
      // The second rectangle leaves out the top 25 points of the screen: 25 + 875 = 900.
      return std::optional(platform::Screen{1, Rect{0, 0, 1440, 900}, Rect{0, 25, 1440, 875}, 2.0, 60, "Main"});
    };
    e.haptic = [] {};
    e.activateWindow = [](const WindowRef&) {};
    e.productAnalytics = analytics.get();
    e.loop = &loop;
    executor = GestureActionExecutor::make(std::move(e));
    // Joins the two halves: what the machine decides reaches the executor here, on the same call
    // stack as handle(). The executor is made first because the handler dereferences it.
    machine->onIntent = [this](const GestureStateMachineIntent& i) {
      using K = GestureStateMachineIntent::Kind;
      switch (i.kind) {
        case K::sessionStarted: executor->sessionStarted(i.window, i.source); break;
        case K::preview: executor->preview(i.layout, i.window, i.source); break;
        // A commit must carry a layout, since it is dereferenced here; a preview passes its layout
        // on as it is.
        case K::commit: executor->commit(*i.layout, i.window, i.source); break;
        case K::hotkeyTriggerChanged: executor->hotkeyTriggerChanged(i.isActive, i.centersPreview); break;
        // A cancel falls through and ends the session just as a normal end does.
        case K::cancel:
        case K::end: executor->endSession(true); break;
      }
    };
  }
  sim::SimPlatform::Options options() {
    sim::SimPlatform::Options o;
    o.root = home.path();
    return o;
  }
  // Builds the next scroll sample from the current pointer and flags. Every call moves the stamp
  // on by 10'000'000, so events must be sent in the order they are made for their times to rise.
  Event scroll(double dx, uint32_t phase) {
    Event e = sim::GestureEvents::scroll(pointer, flags, dx, 0, phase, EventPhase::none, true);
    stamp += 10'000'000;
    e.timestamp = stamp;
    return e;
  }

  // The order of the members is the order of construction. The machine and the executor come last,
  // so they are destroyed before the loop, window, registry and analytics they refer to.
  platform::TemporaryDirectory home{"quillmere-gestures-machine-bench"};
  platform::VirtualMainLoop loop;
  sim::Desktop desktop{loop};
  sim::SimPlatform sim;
  platform::ScopedPlatform installed;
  LibraryRuntimeSnapshot snapshot;
  std::shared_ptr<ActionCatalog> catalog = std::make_shared<ActionCatalog>();
  ActionRegistry registry{catalog};
  std::unique_ptr<ProductAnalytics> analytics;
  WindowRef window = Window::make(4242, 77u);
  Rect frame{100, 100, 700, 600};
  Point pointer{400, 115};
  uint64_t flags{0};
  uint64_t stamp{0};
  int requests{0};
  std::unique_ptr<GestureStateMachine> machine;
  std::shared_ptr<GestureActionExecutor> executor;
};

}  // namespace

// One changed scroll sample of a running session, alternating direction so that selection keeps changing.
static void BM_StateMachineSample(benchmark::State& state) {
  MachineBench b;
  b.flags = EventFlags::option;
  // The flags field is set before this event, so the event and the modifier provider agree that
  // the key is held when the scroll begins.
  b.machine->handle(Event(platform::EventType::flagsChanged, b.pointer, b.flags));
  b.machine->handle(b.scroll(0, EventPhase::began));
  int i = 0;
  for (auto _ : state) {
    // The sign changes every 8 samples: i 0 to 7 gives -12, 8 to 15 gives 12, so the sum runs to
    // -96 and back to 0. Building the event is part of the measured time.
    Event e = b.scroll((i++ / 8) % 2 ? 12.0 : -12.0, EventPhase::changed);
    b.machine->handle(e);
  }
}
BENCHMARK(BM_StateMachineSample);

// The ended phase of a swipe on a title bar: commit through the executor to the apply handler's request.
static void BM_SwipeEndToRequest(benchmark::State& state) {
  // Flags stay 0 here, so the swipe runs without the hot key and relies on the pointer's place
  // near the top of the window.
  MachineBench b;
  for (auto _ : state) {
    state.PauseTiming();
    b.loop.advance(std::chrono::milliseconds(300));  // past the commit cool-down
    b.machine->handle(b.scroll(0, EventPhase::began));
    // Six samples of -20 make a swipe of -120 in total, all handled while the timer is paused.
    for (int k = 0; k < 6; ++k) b.machine->handle(b.scroll(-20, EventPhase::changed));
    // Built before timing resumes, so only its handling and the loop's work are measured.
    Event end = b.scroll(0, EventPhase::ended);
    state.ResumeTiming();
    b.machine->handle(end);
    // Draining the loop inside the timed part counts work the commit left queued there, and keeps
    // it from running into the next iteration's untimed setup.
    b.loop.runUntilIdle();
  }
  // The total over all iterations, not a rate. Compare it with the iteration count to see whether
  // the swipes really led to requests.
  state.counters["requests"] = b.requests;
}
BENCHMARK(BM_SwipeEndToRequest);
