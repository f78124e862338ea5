/*
 * Builds the table of System Events calls in two forms, one that forwards to the bridge and one
 * that answers as if there were no bridge, and holds the single installed table. Callers read it
 * through current(); install() fills the gaps of a new table from unavailable() before it replaces
 * the old one, so readers find no empty entry. The scoped class saves the installed table and puts
 * it back when it ends. The table is a plain static without a lock, which is why its use stays on
 * one thread.
 */
#include "kit/windows/SystemEventsWindowOperations.h"

#include <utility>

#include "core/backends/SystemEventsWindowBridge.h"
#include "core/services/Logger.h"

namespace quillmere {

namespace {

using platform::Task;

// Coroutines are plain functions here (see Task.h on coroutines that are lambdas or static members).
Task<WindowWriteResult> failedResult() { co_return WindowWriteResult::failed; }
// The failure travels as the unexpected side, so the awaiting code gets no rectangle at all rather
// than an empty one it could take for an observed frame.
Task<platform::Expected<platform::Rect, WindowWriteResult>> failedFrame() {
  co_return platform::unexpected(WindowWriteResult(WindowWriteResult::failed));
}
Task<SystemEventsWindowBridge::FullScreenExit> failedExit() {
  co_return SystemEventsWindowBridge::FullScreenExit::failed(WindowWriteResult::failed);
}

void noteDropped(const char* what) {
  Logger::info(std::string("[SE] ") + what + " dropped: the System Events bridge is not available");
}

// The table is built from bridge() on the first access, whether that is a read or an install, and
// lives until the process ends. Building it only stores closures; no bridge operation runs.
SystemEventsWindowOperations& installed() {
  static SystemEventsWindowOperations table = SystemEventsWindowOperations::bridge();
  return table;
}

// An entry counts as missing when its std::function is empty. An entry that is set stays as the
// caller gave it, so a table may mix its own operations with fallbacks.
template <typename F>
void fill(F& entry, const F& fallback) {
  if (!entry) entry = fallback;
}

}  // namespace

// Each entry must be set here, because install() takes its fallbacks from this table. One left out
// would stay empty after the fill, and calling an empty std::function throws
// std::bad_function_call.
SystemEventsWindowOperations SystemEventsWindowOperations::unavailable() {
  SystemEventsWindowOperations ops;
  ops.targetPID = [] { return std::optional<pid_t>(); };
  ops.frontmostWindowFrame = [] { return std::optional<platform::Rect>(); };
  ops.frontmostTargetWindowID = [] { return std::optional<SystemEventsWindowTarget>(); };
  ops.windowTarget = [](platform::Point) { return std::optional<SystemEventsWindowTarget>(); };
  // Without the bridge's rule every window may be in full screen: the cautious answer.
  ops.looksFullScreen = [](std::optional<platform::Rect>, std::optional<int>, const std::vector<platform::Rect>&) {
    return true;
  };
  // Gives the same cautious answer without calling the window list provider.
  ops.mayBeFullScreen = [](std::optional<platform::Rect>, std::optional<int>, pid_t,
                           const std::vector<platform::Rect>&, const WindowListProvider&) { return true; };
  ops.setWindowFrame = [](platform::Rect, pid_t, std::optional<std::uint32_t>) { noteDropped("set frame"); };
  ops.setWindowPosition = [](platform::Point, pid_t, std::optional<std::uint32_t>) { noteDropped("set position"); };
  ops.setWindowSize = [](platform::Size, pid_t, std::optional<std::uint32_t>) { noteDropped("set size"); };
  ops.minimizeWindow = [](pid_t, std::optional<std::uint32_t>) { noteDropped("minimize"); };
  ops.closeWindow = [](pid_t, std::optional<std::uint32_t>) { noteDropped("close"); };
  ops.toggleFullScreen = [](pid_t, std::optional<std::uint32_t>) { noteDropped("fullscreen"); };
  // The log line gets a pointer into `op`, which lives until the lambda returns; noteDropped()
  // copies the text into its message before that. The should-execute closure is not asked, since
  // there is nothing to hold back.
  ops.enqueueWindowOp = [](std::string op, pid_t, std::string, std::vector<std::int64_t>, ShouldExecute) {
    noteDropped(op.c_str());
  };
  // The awaited entries write no log line. Their caller learns of the failure from the task's
  // result, while a fire-and-forget caller has no result to look at.
  ops.enqueueWindowOpConfirmed = [](std::string, pid_t, std::string, std::vector<std::int64_t>,
                                    std::optional<std::string>, ShouldExecute) { return failedResult(); };
  ops.setWindowFrameConfirmedByToken = [](platform::Rect, pid_t, std::string, ShouldExecute) { return failedFrame(); };
  ops.setWindowFrameConfirmed = [](platform::Rect, pid_t, std::optional<std::uint32_t>) { return failedResult(); };
  ops.minimizeWindowConfirmed = [](pid_t, std::optional<std::uint32_t>) { return failedResult(); };
  ops.closeWindowConfirmed = [](pid_t, std::optional<std::uint32_t>) { return failedResult(); };
  ops.toggleFullScreenConfirmed = [](pid_t, std::optional<std::uint32_t>) { return failedResult(); };
  ops.raiseWindowConfirmed = [](pid_t, std::optional<std::uint32_t>) { return failedResult(); };
  ops.exitFullscreenIfNeededConfirmed = [](pid_t, std::optional<std::uint32_t>) { return failedExit(); };
  ops.exitFullScreenIfNeeded = [](pid_t, std::string, ShouldExecute) { return failedExit(); };
  ops.quitApplication = [](pid_t, std::string, ShouldExecute) { return failedResult(); };
  return ops;
}

// Wraps each bridge function in a lambda with the table's signature. Most only pass their
// arguments on; the small helpers below convert where the bridge's types differ from the table's.
// A new entry in the struct needs a line here, in unavailable() and in install().
SystemEventsWindowOperations SystemEventsWindowOperations::bridge() {
  namespace se = SystemEventsWindowBridge;
  // Turns the bridge's pair into the named struct, in the order process, then window: (501, 42)
  // becomes pid 501 and windowID 42. No pair stays no target.
  auto target = [](std::optional<std::pair<pid_t, std::uint32_t>> pair) -> std::optional<SystemEventsWindowTarget> {
    if (!pair) return std::nullopt;
    return SystemEventsWindowTarget{pair->first, pair->second};
  };
  // Widens a present layer to 64 bits and keeps an absent one absent. An unknown layer must not
  // turn into 0, which would be a real value to the bridge's rule.
  auto layer = [](std::optional<int> l) -> std::optional<std::int64_t> {
    if (!l) return std::nullopt;
    return *l;
  };
  SystemEventsWindowOperations ops;
  ops.targetPID = [] { return se::targetPID(); };
  ops.frontmostWindowFrame = [] { return se::frontmostWindowFrame(); };
  // The converter is captured by value, so the stored closure does not refer to a local of this
  // function after it returns.
  ops.frontmostTargetWindowID = [target] { return target(se::frontmostTargetWindowID()); };
  ops.windowTarget = [target](platform::Point p) { return target(se::windowTarget(p)); };
  ops.looksFullScreen = [layer](std::optional<platform::Rect> frame, std::optional<int> level,
                                const std::vector<platform::Rect>& displays) {
    return se::looksFullScreen(frame, layer(level), displays);
  };
  ops.mayBeFullScreen = [layer](std::optional<platform::Rect> frame, std::optional<int> level, pid_t pid,
                                const std::vector<platform::Rect>& displays, const WindowListProvider& windowList) {
    return se::mayBeFullScreen(frame, layer(level), pid, displays, windowList);
  };
  ops.setWindowFrame = [](platform::Rect f, pid_t p, std::optional<std::uint32_t> id) { se::setWindowFrame(f, p, id); };
  ops.setWindowPosition = [](platform::Point pt, pid_t p, std::optional<std::uint32_t> id) {
    se::setWindowPosition(pt, p, id);
  };
  ops.setWindowSize = [](platform::Size s, pid_t p, std::optional<std::uint32_t> id) { se::setWindowSize(s, p, id); };
  ops.minimizeWindow = [](pid_t p, std::optional<std::uint32_t> id) { se::minimizeWindow(p, id); };
  ops.closeWindow = [](pid_t p, std::optional<std::uint32_t> id) { se::closeWindow(p, id); };
  ops.toggleFullScreen = [](pid_t p, std::optional<std::uint32_t> id) { se::toggleFullScreen(p, id); };
  // The strings, the values and the closure arrive by value and are moved on, so the lambda makes
  // no further copy of them.
  ops.enqueueWindowOp = [](std::string op, pid_t p, std::string token, std::vector<std::int64_t> values,
                           ShouldExecute shouldExecute) {
    se::enqueueWindowOp(std::move(op), p, std::move(token), std::move(values), std::move(shouldExecute));
  };
  ops.enqueueWindowOpConfirmed = [](std::string op, pid_t p, std::string token, std::vector<std::int64_t> values,
                                    std::optional<std::string> bundleID, ShouldExecute shouldExecute) {
    return se::enqueueWindowOpConfirmed(std::move(op), p, std::move(token), std::move(values), std::move(bundleID),
                                        std::move(shouldExecute));
  };
  // This entry and the next one call the same bridge name; the argument types choose the overload.
  // A token string with a closure gives the observed frame or a failure, an optional window id
  // gives only a write result.
  ops.setWindowFrameConfirmedByToken = [](platform::Rect f, pid_t p, std::string token, ShouldExecute shouldExecute) {
    return se::setWindowFrameConfirmed(f, p, std::move(token), std::move(shouldExecute));
  };
  ops.setWindowFrameConfirmed = [](platform::Rect f, pid_t p, std::optional<std::uint32_t> id) {
    return se::setWindowFrameConfirmed(f, p, id);
  };
  ops.minimizeWindowConfirmed = [](pid_t p, std::optional<std::uint32_t> id) { return se::minimizeWindowConfirmed(p, id); };
  ops.closeWindowConfirmed = [](pid_t p, std::optional<std::uint32_t> id) { return se::closeWindowConfirmed(p, id); };
  ops.toggleFullScreenConfirmed = [](pid_t p, std::optional<std::uint32_t> id) {
    return se::toggleFullScreenConfirmed(p, id);
  };
  ops.raiseWindowConfirmed = [](pid_t p, std::optional<std::uint32_t> id) { return se::raiseWindowConfirmed(p, id); };
  ops.exitFullscreenIfNeededConfirmed = [](pid_t p, std::optional<std::uint32_t> id) {
    return se::exitFullscreenIfNeededConfirmed(p, id);
  };
  ops.exitFullScreenIfNeeded = [](pid_t p, std::string token, ShouldExecute shouldExecute) {
    return se::exitFullScreenIfNeeded(p, std::move(token), std::move(shouldExecute));
  };
  ops.quitApplication = [](pid_t p, std::string bundleID, ShouldExecute shouldExecute) {
    return se::quitApplication(p, std::move(bundleID), std::move(shouldExecute));
  };
  return ops;
}

// The reference is to the one static table, which install() assigns in place. A reference kept
// across an install therefore shows the new entries; copy the table to keep the old ones, as the
// scoped class does.
const SystemEventsWindowOperations& SystemEventsWindowOperations::current() { return installed(); }

// Works on its own copy of the table, so the caller's object is unchanged unless it was moved in.
// A table with only targetPID set ends up with that entry and the fallback for the rest, not with
// the bridge's operations.
void SystemEventsWindowOperations::install(SystemEventsWindowOperations operations) {
  const SystemEventsWindowOperations fallback = unavailable();
  fill(operations.targetPID, fallback.targetPID);
  fill(operations.frontmostWindowFrame, fallback.frontmostWindowFrame);
  fill(operations.frontmostTargetWindowID, fallback.frontmostTargetWindowID);
  fill(operations.windowTarget, fallback.windowTarget);
  fill(operations.looksFullScreen, fallback.looksFullScreen);
  fill(operations.mayBeFullScreen, fallback.mayBeFullScreen);
  fill(operations.setWindowFrame, fallback.setWindowFrame);
  fill(operations.setWindowPosition, fallback.setWindowPosition);
  fill(operations.setWindowSize, fallback.setWindowSize);
  fill(operations.minimizeWindow, fallback.minimizeWindow);
  fill(operations.closeWindow, fallback.closeWindow);
  fill(operations.toggleFullScreen, fallback.toggleFullScreen);
  fill(operations.enqueueWindowOp, fallback.enqueueWindowOp);
  fill(operations.enqueueWindowOpConfirmed, fallback.enqueueWindowOpConfirmed);
  fill(operations.setWindowFrameConfirmedByToken, fallback.setWindowFrameConfirmedByToken);
  fill(operations.setWindowFrameConfirmed, fallback.setWindowFrameConfirmed);
  fill(operations.minimizeWindowConfirmed, fallback.minimizeWindowConfirmed);
  fill(operations.closeWindowConfirmed, fallback.closeWindowConfirmed);
  fill(operations.toggleFullScreenConfirmed, fallback.toggleFullScreenConfirmed);
  fill(operations.raiseWindowConfirmed, fallback.raiseWindowConfirmed);
  fill(operations.exitFullscreenIfNeededConfirmed, fallback.exitFullscreenIfNeededConfirmed);
  fill(operations.exitFullScreenIfNeeded, fallback.exitFullScreenIfNeeded);
  fill(operations.quitApplication, fallback.quitApplication);
  // Assigned last, after the fills, so the installed table goes from one complete state to the
  // next.
  installed() = std::move(operations);
}

// The initialiser copies the installed table before the body replaces it. Scopes must end in
// reverse order of their start: if A is installed and then B, ending B brings back A, and ending A
// brings back what was there before.
ScopedSystemEventsWindowOperations::ScopedSystemEventsWindowOperations(SystemEventsWindowOperations operations)
    : previous_(SystemEventsWindowOperations::current()) {
  SystemEventsWindowOperations::install(std::move(operations));
}

// Goes through install() again, but the saved table was already complete, so the fills change
// nothing.
ScopedSystemEventsWindowOperations::~ScopedSystemEventsWindowOperations() {
  SystemEventsWindowOperations::install(std::move(previous_));
}

}  // namespace quillmere
