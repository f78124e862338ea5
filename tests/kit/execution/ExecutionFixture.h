// The simulated system the action engine's tests run on: a virtual loop, a desktop with one 1440 x 900
// display (menu bar 24 pt, Dock 64 pt at the bottom, so the safe frame is 0,24,1440,812), the platform
// over them, a library snapshot with the built-in cycles bound for the test, a logger whose history the
// tests read, and the process-wide window state reset around each test.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/backends/WindowControlBackend.h"
#include "core/services/Logger.h"
#include "core/services/OwnWindowProtection.h"
#include "kit/execution/AXWindowChangeObserver.h"
#include "kit/execution/ActionExecutor.h"
#include "kit/execution/ActionLookup.h"
#include "kit/execution/ActionWindowHistory.h"
#include "kit/library/store/LibraryRuntimeSnapshot.h"
#include "kit/library/store/SnapshotBox.h"
#include "kit/vocabulary/BuiltinCycle.h"
#include "kit/windows/Window.h"
#include "kit/windows/WindowActivator.h"
#include "kit/windows/WindowChangeObservation.h"
#include "kit/windows/WindowFrameTransition.h"
#include "kit/windows/WindowUtil.h"
#include "platform/Platform.h"
#include "platform/foundation/TemporaryDirectory.h"
#include "platform/runloop/Promise.h"
#include "platform/runloop/Task.h"
#include "platform/runloop/VirtualMainLoop.h"
#include "platform/sim/Desktop.h"
#include "platform/sim/SimAccessibility.h"
#include "platform/sim/SimPlatform.h"
#include "tests/support/RunTask.h"

namespace quillmere::testing {

using platform::Point;
using platform::Rect;
using platform::Size;

inline constexpr Rect kSafe{0, 24, 1440, 812};

inline LibraryRuntimeSnapshot snapshotWithBuiltinCycles() {
  LibraryRuntimeSnapshot snapshot = LibraryRuntimeSnapshot::empty();
  std::int64_t order = 0;
  for (const BuiltinCycle& cycle : BuiltinCycle::all()) {
    snapshot.cycles[cycle.actionID()] = LibraryRuntimeSnapshot::CycleEntry{cycle.name, cycle.defaultMemberIDs(), true, order++};
  }
  snapshot.triggerSettings.keyboardPresentation = TriggerPresentation::instant;
  snapshot.triggerSettings.gesturePresentation = TriggerPresentation::instant;
  return snapshot;
}

class ExecutionTest : public ::testing::Test {
 protected:
  ExecutionTest() : sim(loop, desktop, options()), installed(record()), logger(loggerOptions()), sharedLogger(logger) {
    display = desktop.addDisplay(Size{1440, 900});
    box.store(std::make_shared<const LibraryRuntimeSnapshot>(snapshotWithBuiltinCycles()));
    resetProcessState();
    // As in the program: moves of the windows looked at empty the cached window list.
    WindowChangeObservation::setObserver([this](pid_t pid) { changeObserver.observe(pid); });
  }
  ~ExecutionTest() override { resetProcessState(); }

  static void resetProcessState() {
    WindowUtil::invalidateCache();
    WindowActivator::shared().reset();
    WindowFrameTransition::activeTransitions().clear();
    WindowChangeObservation::setObserver({});
    OwnWindowProtection::resetWindowListCache();
    OwnWindowProtection::resetEventSnapshotCache();
    WindowHistory::shared().removeAll();
    ActionLookup::install({});
  }

  sim::SimPlatform::Options options() {
    sim::SimPlatform::Options o;
    o.root = home.path();
    return o;
  }
  platform::Platform& record() {
    platformRecord = sim.record();
    return platformRecord;
  }
  Logger::Options loggerOptions() {
    Logger::Options o;
    o.debuggerAttached = true;
    o.clock = &loop;
    o.echoToStandardOutput = false;
    return o;
  }

  void publish(const LibraryRuntimeSnapshot& snapshot) {
    box.store(std::make_shared<const LibraryRuntimeSnapshot>(snapshot));
  }

  // Runs `task` on the loop, moving virtual time up to `limit` (runTask).
  template <typename T>
  std::optional<T> run(platform::Task<T> task, platform::Duration limit = platform::seconds(10)) {
    return runTask(loop, std::move(task), limit);
  }
  bool run(platform::Task<void> task, platform::Duration limit = platform::seconds(10)) {
    return runTask(loop, std::move(task), limit);
  }

  pid_t launch(std::string bundleIdentifier, std::vector<sim::WindowSpec> windows) {
    sim::AppSpec spec;
    spec.bundleIdentifier = std::move(bundleIdentifier);
    spec.windows = std::move(windows);
    pid_t pid = desktop.launchApplication(std::move(spec));
    loop.runUntilIdle();
    WindowUtil::invalidateCache();
    return pid;
  }
  static sim::WindowSpec spec(std::string title, Rect frame, std::optional<sim::WindowRules> rules = std::nullopt) {
    sim::WindowSpec s;
    s.title = std::move(title);
    s.frame = frame;
    s.rules = rules;
    return s;
  }
  // One application with one window; answers the window number.
  std::uint32_t openWindow(Rect frame, std::optional<sim::WindowRules> rules = std::nullopt,
                           std::string bundle = "com.example.editor") {
    pid_t pid = launch(std::move(bundle), {spec("Window", frame, rules)});
    return desktop.windowsOf(pid).back()->number;
  }
  WindowRef window(std::uint32_t number) const {
    return Window::make(AXUIElement(sim::SimAccessibility::windowElement(*desktop.window(number))));
  }
  Rect frameOf(std::uint32_t number) const { return desktop.window(number)->frame; }

  bool logged(std::string_view text) const {
    for (const auto& entry : logger.history()) {
      if (entry.message.find(text) != std::string::npos) return true;
    }
    return false;
  }

  platform::TemporaryDirectory home{"quillmere-execution-test"};
  platform::VirtualMainLoop loop;
  sim::Desktop desktop{loop};
  sim::SimPlatform sim;
  platform::Platform platformRecord;
  platform::ScopedPlatform installed;
  Logger logger;
  Logger::ScopedShared sharedLogger;
  ScopedWindowControlBackend backend{WindowControlBackend::accessibility};
  SnapshotBox box;
  SnapshotBox::ScopedBinding binding{box};
  AXWindowChangeObserver changeObserver;
  std::uint32_t display{0};
};

// An executor over the simulated desktop whose keyboard targeting is fixed by the test.
class ExecutorTest : public ExecutionTest {
 protected:
  ExecutorTest() : executor(makeDependencies()) {}

  ActionExecutor::Dependencies makeDependencies() {
    ActionExecutor::Dependencies d = ActionExecutor::defaultDependencies();
    d.shortcutRaiser = [this](WindowRef w) { return noteRaise(std::move(w)); };
    return d;
  }
  platform::Task<void> noteRaise(WindowRef w) {
    raised.push_back(w);
    co_return;
  }

  // Runs an action as a keyboard shortcut on the given window (or none); the result, rethrowing errors.
  ActionResult perform(const Action& action, WindowRef target, TriggerSource source = TriggerSource::keyboard,
                       std::optional<platform::Rect> dragStartFrame = std::nullopt) {
    ResolvedActionExecutionRequest request{action.actionID(), action, source, std::move(target), std::nullopt,
                                           std::nullopt,      dragStartFrame};
    auto result = run(executor.execute(std::move(request)), platform::seconds(30));
    if (!result) throw std::runtime_error("the action did not finish");
    return *result;
  }
  ActionResult perform(const Action& action, std::uint32_t number, TriggerSource source = TriggerSource::keyboard) {
    return perform(action, window(number), source);
  }

  ActionExecutor executor;
  std::vector<WindowRef> raised;
};

}  // namespace quillmere::testing
