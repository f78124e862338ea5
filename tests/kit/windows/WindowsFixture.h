// The simulated system the window tests run on: a virtual loop, a desktop with one 1440 x 900 display, the
// platform over them, an Accessibility that records the program's writes and can fail chosen reads, and
// a logger whose history the tests read. Process-wide state of kit/windows is reset around each test.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/backends/WindowControlBackend.h"
#include "core/services/AXAccess.h"
#include "core/services/Logger.h"
#include "core/services/OwnWindowProtection.h"
#include "kit/windows/SystemEventsWindowOperations.h"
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
#include "platform/sim/SimPlatform.h"
#include "tests/support/RunTask.h"

namespace quillmere::testing {

using platform::AXElement;
using platform::AXError;
using platform::AXValue;
using platform::Point;
using platform::Rect;
using platform::Size;

// Forwards to the simulated Accessibility; records writes and actions; fails or rewrites chosen reads.
class RecordingAccessibility final : public platform::Accessibility {
 public:
  // A write as the program asked for it, kept whether or not the desktop accepted it.
  struct Write {
    AXElement element;
    std::string name;
    AXValue value;
  };
  struct Action {
    AXElement element;
    std::string name;
  };
  // Answers an error to fail a read of `name` on `element`; nullopt lets it through.
  using ReadFault = std::function<std::optional<AXError>(const AXElement&, std::string_view name)>;
  // May change a value read successfully.
  using ReadRewrite = std::function<void(const AXElement&, std::string_view name, AXValue&)>;

  // Keeps only a reference, so the wrapped Accessibility must outlive this object.
  explicit RecordingAccessibility(platform::Accessibility& inner) : inner_(inner) {}

  std::vector<Write> writes;
  std::vector<Action> actions;
  // Counts reads, writes, settable queries, hit tests and actions. A batch read counts once
  // however many names it asks for, and plain lookups such as pid or windowNumber do not count.
  int calls{0};
  ReadFault readFault;
  ReadRewrite readRewrite;
  std::optional<AXError> hitTestFault;

  // Keeps the order of the writes and any repeats, since tests compare the whole sequence.
  std::vector<std::string> writtenNames() const {
    std::vector<std::string> out;
    for (const auto& w : writes) out.push_back(w.name);
    return out;
  }
  // Forgets what was recorded but leaves the faults and the rewrite in place, so a test can
  // arrange them first and clear afterwards.
  void clear() {
    writes.clear();
    actions.clear();
    calls = 0;
  }

  AXElement systemWide() override { return inner_.systemWide(); }
  AXElement application(pid_t pid) override { return inner_.application(pid); }
  // A fault is answered without asking the simulation, and the output is emptied so that no
  // earlier value can be taken for a result. The rewrite sees successful reads only.
  AXError copyAttribute(const AXElement& element, std::string_view name, AXValue& out) override {
    ++calls;
    if (readFault) {
      if (auto fault = readFault(element, name)) {
        out = AXValue();
        return *fault;
      }
    }
    AXError e = inner_.copyAttribute(element, name, out);
    if (e == AXError::success && readRewrite) readRewrite(element, name, out);
    return e;
  }
  // Reads the whole batch first and then applies faults item by item. With three names and a fault
  // on the second, the call still returns success and out[1] holds the error, so callers have to
  // check each item.
  AXError copyAttributes(const AXElement& element, std::span<const std::string> names,
                         std::vector<AXValue>& out) override {
    ++calls;
    AXError e = inner_.copyAttributes(element, names, out);
    if (e != AXError::success) return e;
    // Bounded by both lengths, in case fewer values than names come back.
    for (std::size_t i = 0; i < names.size() && i < out.size(); ++i) {
      if (readFault) {
        if (auto fault = readFault(element, names[i])) {
          out[i] = AXValue(*fault);
          continue;
        }
      }
      // An item that already holds an error is not passed to the rewrite, in line with the single
      // read.
      if (readRewrite && !out[i].is<AXError>()) readRewrite(element, names[i], out[i]);
    }
    return e;
  }
  AXError copyAttributeNames(const AXElement& element, std::vector<std::string>& out) override {
    return inner_.copyAttributeNames(element, out);
  }
  AXError setAttribute(const AXElement& element, std::string_view name, const AXValue& value) override {
    ++calls;
    // Recorded before forwarding, so a write that the desktop refuses still appears in the list.
    writes.push_back({element, std::string(name), value});
    return inner_.setAttribute(element, name, value);
  }
  AXError isSettable(const AXElement& element, std::string_view name, bool& out) override {
    ++calls;
    return inner_.isSettable(element, name, out);
  }
  // The hit-test fault applies to all positions, unlike the read fault, which can choose by
  // element and name.
  AXError elementAtPosition(const AXElement& element, float x, float y, AXElement& out) override {
    ++calls;
    if (hitTestFault) {
      out = AXElement();
      return *hitTestFault;
    }
    return inner_.elementAtPosition(element, x, y, out);
  }
  AXError pid(const AXElement& element, pid_t& out) override { return inner_.pid(element, out); }
  AXError copyActionNames(const AXElement& element, std::vector<std::string>& out) override {
    return inner_.copyActionNames(element, out);
  }
  AXError performAction(const AXElement& element, std::string_view action) override {
    ++calls;
    actions.push_back({element, std::string(action)});
    return inner_.performAction(element, action);
  }
  AXError setMessagingTimeout(const AXElement& element, float seconds) override {
    return inner_.setMessagingTimeout(element, seconds);
  }
  bool isProcessTrusted(bool prompt) override { return inner_.isProcessTrusted(prompt); }
  std::optional<uint32_t> windowNumber(const AXElement& element) override { return inner_.windowNumber(element); }
  platform::Expected<platform::AXObserver, AXError> createObserver(pid_t pid,
                                                                   platform::AXObserverCallback callback) override {
    return inner_.createObserver(pid, std::move(callback));
  }
  AXError addNotification(platform::AXObserver& observer, const AXElement& element, std::string_view notification,
                          void* refcon) override {
    return inner_.addNotification(observer, element, notification, refcon);
  }
  AXError removeNotification(platform::AXObserver& observer, const AXElement& element,
                             std::string_view notification) override {
    return inner_.removeNotification(observer, element, notification);
  }

 private:
  platform::Accessibility& inner_;
};

inline Logger::Options loggerOptions(platform::VirtualMainLoop& loop) {
  Logger::Options o;
  o.debuggerAttached = true;  // keeps the history and the debug lines
  // Log entries take their time from the virtual clock. The logger gets a pointer, so the loop
  // must outlive it.
  o.clock = &loop;
  o.echoToStandardOutput = false;
  return o;
}

class WindowsTest : public ::testing::Test {
 protected:
  // Members are initialised in the order of their declaration at the end of the class. Each step
  // uses the one before: sim needs the home directory through options(), the recorder wraps sim's
  // Accessibility, record carries the recorder, and installed puts that platform in force.
  WindowsTest()
      : sim(loop, desktop, options()),
        recorder(sim.accessibility()),
        record(withRecorder(sim.record(), recorder)),
        installed(record),
        logger(loggerOptions(loop)),
        sharedLogger(logger) {
    display = desktop.addDisplay(Size{1440, 900});
    // Runs with the new platform already installed, so nothing cached by an earlier test is
    // carried into this one.
    resetProcessState();
    AXTimeoutPolicy::configureSystemWideDefault();
  }
  // The body runs before the members are destroyed, so the reset still finds the platform and the
  // logger in place.
  ~WindowsTest() override { resetProcessState(); }

  // These values belong to the process and not to the fixture, so without this step one test could
  // see windows or observers from another test's desktop. Empty braces remove the lookup and the
  // observer. New process-wide state in the window code has to be added here.
  static void resetProcessState() {
    WindowUtil::invalidateCache();
    WindowActivator::shared().reset();
    WindowFrameTransition::activeTransitions().clear();
    Window::setWindowIDLookup({});
    WindowChangeObservation::setObserver({});
    OwnWindowProtection::resetWindowListCache();
    OwnWindowProtection::resetEventSnapshotCache();
  }

  sim::SimPlatform::Options options() {
    sim::SimPlatform::Options o;
    o.root = home.path();
    return o;
  }
  // Works on a copy and swaps only the Accessibility pointer; the other services stay those of the
  // simulation. Static, because it is called while the fixture is still being constructed.
  static platform::Platform withRecorder(platform::Platform p, RecordingAccessibility& recorder) {
    p.accessibility = &recorder;
    return p;
  }

  // Runs `task` on the loop, moving virtual time up to `limit` (runTask).
  template <typename T>
  std::optional<T> run(platform::Task<T> task, platform::Duration limit = platform::seconds(10)) {
    return runTask(loop, std::move(task), limit);
  }
  bool run(platform::Task<void> task, platform::Duration limit = platform::seconds(10)) {
    return runTask(loop, std::move(task), limit);
  }

  // Lets the loop settle so that work queued by the launch is done, then drops the window cache,
  // which might still describe the desktop from before the launch.
  pid_t launch(std::string bundleIdentifier, std::vector<sim::WindowSpec> windows, sim::AppFaults faults = {}) {
    sim::AppSpec spec;
    spec.bundleIdentifier = std::move(bundleIdentifier);
    spec.windows = std::move(windows);
    spec.faults = faults;
    pid_t pid = desktop.launchApplication(std::move(spec));
    loop.runUntilIdle();
    WindowUtil::invalidateCache();
    return pid;
  }
  static sim::WindowSpec spec(std::string title, Rect frame) {
    sim::WindowSpec s;
    s.title = std::move(title);
    s.frame = frame;
    return s;
  }
  // The application must have at least one window, since front() on an empty list is undefined.
  std::uint32_t firstWindow(pid_t pid) const { return desktop.windowsOf(pid).front()->number; }
  // The number must belong to a window on the desktop, because the lookup is dereferenced
  // unchecked.
  AXElement element(std::uint32_t number) const {
    return sim::SimAccessibility::windowElement(*desktop.window(number));
  }
  WindowRef window(std::uint32_t number) const { return Window::make(AXUIElement(element(number))); }
  // Asks the desktop directly and not through the recorder, so it adds no call and is not touched
  // by read faults.
  Rect frameOf(std::uint32_t number) const { return desktop.window(number)->frame; }

  // Searches the whole history for a substring. Nothing clears the history between steps, so a
  // match may stem from an earlier step of the same test.
  bool logged(std::string_view text) const {
    for (const auto& entry : logger.history()) {
      if (entry.message.find(text) != std::string::npos) return true;
    }
    return false;
  }
  int loggedCount(std::string_view text) const {
    int n = 0;
    // Adds one for each matching entry, even if the text occurs in it twice.
    for (const auto& entry : logger.history()) n += entry.message.find(text) != std::string::npos;
    return n;
  }

  // The order of these members matters. Each is built from those above it, and destruction runs in
  // reverse, so the platform and the shared logger are uninstalled before the objects they point
  // to go away.
  platform::TemporaryDirectory home{"quillmere-windows-test"};
  platform::VirtualMainLoop loop;
  sim::Desktop desktop{loop};
  sim::SimPlatform sim;
  RecordingAccessibility recorder;
  platform::Platform record;
  platform::ScopedPlatform installed;
  Logger logger;
  Logger::ScopedShared sharedLogger;
  // Accessibility is the default for all window tests; a derived fixture can put another backend
  // scope on top.
  ScopedWindowControlBackend backend{WindowControlBackend::accessibility};
  std::uint32_t display{0};
};

}  // namespace quillmere::testing
