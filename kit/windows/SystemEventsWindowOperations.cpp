#include "kit/windows/SystemEventsWindowOperations.h"

#include <utility>

#include "core/services/Logger.h"

namespace quillmere {

namespace {

using platform::Task;

// Coroutines are plain functions here (see Task.h on coroutines that are lambdas or static members).
Task<WindowWriteResult> failedResult() { co_return WindowWriteResult::failed; }
Task<platform::Expected<platform::Rect, WindowWriteResult>> failedFrame() {
  co_return platform::unexpected(WindowWriteResult(WindowWriteResult::failed));
}
Task<SystemEventsWindowBridge::FullScreenExit> failedExit() {
  co_return SystemEventsWindowBridge::FullScreenExit::failed(WindowWriteResult::failed);
}

void noteDropped(const char* what) {
  Logger::info(std::string("[SE] ") + what + " dropped: the System Events bridge is not available");
}

SystemEventsWindowOperations& installed() {
  static SystemEventsWindowOperations table = SystemEventsWindowOperations::unavailable();
  return table;
}

template <typename F>
void fill(F& entry, const F& fallback) {
  if (!entry) entry = fallback;
}

}  // namespace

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
  ops.mayBeFullScreen = [](std::optional<platform::Rect>, std::optional<int>, pid_t,
                           const std::vector<platform::Rect>&, const WindowListProvider&) { return true; };
  ops.setWindowFrame = [](platform::Rect, pid_t, std::optional<std::uint32_t>) { noteDropped("set frame"); };
  ops.setWindowPosition = [](platform::Point, pid_t, std::optional<std::uint32_t>) { noteDropped("set position"); };
  ops.setWindowSize = [](platform::Size, pid_t, std::optional<std::uint32_t>) { noteDropped("set size"); };
  ops.minimizeWindow = [](pid_t, std::optional<std::uint32_t>) { noteDropped("minimize"); };
  ops.closeWindow = [](pid_t, std::optional<std::uint32_t>) { noteDropped("close"); };
  ops.toggleFullScreen = [](pid_t, std::optional<std::uint32_t>) { noteDropped("fullscreen"); };
  ops.enqueueWindowOp = [](std::string op, pid_t, std::string, std::vector<std::int64_t>, ShouldExecute) {
    noteDropped(op.c_str());
  };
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

const SystemEventsWindowOperations& SystemEventsWindowOperations::current() { return installed(); }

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
  installed() = std::move(operations);
}

ScopedSystemEventsWindowOperations::ScopedSystemEventsWindowOperations(SystemEventsWindowOperations operations)
    : previous_(SystemEventsWindowOperations::current()) {
  SystemEventsWindowOperations::install(std::move(operations));
}

ScopedSystemEventsWindowOperations::~ScopedSystemEventsWindowOperations() {
  SystemEventsWindowOperations::install(std::move(previous_));
}

}  // namespace quillmere
