// SystemEventsWindowOperations: the System Events bridge as the window object calls it, one replaceable
// table of the bridge's targeting and window operations. The window code routes every System Events read
// and write through it, so it can be built and tested apart from the bridge; the process installs the
// bridge's operations at start-up, tests install fakes.
//
//   SystemEventsWindowOperations ops = SystemEventsWindowOperations::unavailable();
//   ops.targetPID = [] { return std::optional<pid_t>(1001); };
//   ScopedSystemEventsWindowOperations installed(ops);
//
// The default table is `bridge()`: the operations of core/backends' SystemEventsWindowBridge. The table
// `unavailable()` stands for no bridge at all: targeting finds nothing, fire-and-forget writes do nothing
// (one info line each) and awaited operations answer `failed`; it is the base that tests fill with fakes.
// Main thread; the awaited operations are tasks on the main loop. Integer values handed to token
// operations are already rounded by the caller; the window-id operations take points and round themselves
// (halves away from zero).
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/backends/WindowWriteResult.h"
#include "platform/cg/WindowList.h"
#include "platform/foundation/Expected.h"
#include "platform/foundation/Geometry.h"
#include "platform/runloop/Task.h"

namespace quillmere {

// A window named by its process and window-server id.
struct SystemEventsWindowTarget {
  pid_t pid{0};
  std::uint32_t windowID{0};
  friend bool operator==(const SystemEventsWindowTarget&, const SystemEventsWindowTarget&) = default;
};

struct SystemEventsWindowOperations {
  using ShouldExecute = std::function<bool()>;
  using FullScreenExit = SystemEventsWindowBridge::FullScreenExit;
  using WindowListProvider = std::function<std::vector<platform::WindowDict>()>;

  // -- Targeting (read the public window list; never fail)
  // The frontmost application's pid unless it is this program.
  std::function<std::optional<pid_t>()> targetPID;
  // The front window of the frontmost application (the program included).
  std::function<std::optional<platform::Rect>()> frontmostWindowFrame;
  // The target process's front window.
  std::function<std::optional<SystemEventsWindowTarget>()> frontmostTargetWindowID;
  // The window under a global point, the program's own windows excepted.
  std::function<std::optional<SystemEventsWindowTarget>(platform::Point)> windowTarget;
  // Whether a window of that frame and layer may be in native full screen.
  std::function<bool(std::optional<platform::Rect> frame, std::optional<int> layer,
                     const std::vector<platform::Rect>& displays)>
      looksFullScreen;
  std::function<bool(std::optional<platform::Rect> frame, std::optional<int> layer, pid_t pid,
                     const std::vector<platform::Rect>& displays, const WindowListProvider& windowList)>
      mayBeFullScreen;

  // -- Fire and forget, by process and window id
  std::function<void(platform::Rect, pid_t, std::optional<std::uint32_t>)> setWindowFrame;
  std::function<void(platform::Point, pid_t, std::optional<std::uint32_t>)> setWindowPosition;
  std::function<void(platform::Size, pid_t, std::optional<std::uint32_t>)> setWindowSize;
  std::function<void(pid_t, std::optional<std::uint32_t>)> minimizeWindow;
  std::function<void(pid_t, std::optional<std::uint32_t>)> closeWindow;
  std::function<void(pid_t, std::optional<std::uint32_t>)> toggleFullScreen;
  // By the helper's token: (op, pid, token, values, should-execute).
  std::function<void(std::string, pid_t, std::string, std::vector<std::int64_t>, ShouldExecute)> enqueueWindowOp;

  // -- Awaited
  // (op, pid, token, values, bundle id, should-execute).
  std::function<platform::Task<WindowWriteResult>(std::string, pid_t, std::string, std::vector<std::int64_t>,
                                                  std::optional<std::string>, ShouldExecute)>
      enqueueWindowOpConfirmed;
  // By token: the frame the helper observed after the write, or the failure.
  std::function<platform::Task<platform::Expected<platform::Rect, WindowWriteResult>>(platform::Rect, pid_t,
                                                                                      std::string, ShouldExecute)>
      setWindowFrameConfirmedByToken;
  std::function<platform::Task<WindowWriteResult>(platform::Rect, pid_t, std::optional<std::uint32_t>)>
      setWindowFrameConfirmed;
  std::function<platform::Task<WindowWriteResult>(pid_t, std::optional<std::uint32_t>)> minimizeWindowConfirmed;
  std::function<platform::Task<WindowWriteResult>(pid_t, std::optional<std::uint32_t>)> closeWindowConfirmed;
  std::function<platform::Task<WindowWriteResult>(pid_t, std::optional<std::uint32_t>)> toggleFullScreenConfirmed;
  std::function<platform::Task<WindowWriteResult>(pid_t, std::optional<std::uint32_t>)> raiseWindowConfirmed;
  std::function<platform::Task<FullScreenExit>(pid_t, std::optional<std::uint32_t>)> exitFullscreenIfNeededConfirmed;
  // By token.
  std::function<platform::Task<FullScreenExit>(pid_t, std::string, ShouldExecute)> exitFullScreenIfNeeded;
  // (pid, bundle id, should-execute).
  std::function<platform::Task<WindowWriteResult>(pid_t, std::string, ShouldExecute)> quitApplication;

  // Every entry filled with the behaviour described in the header comment.
  static SystemEventsWindowOperations unavailable();
  // Every entry calling the System Events bridge.
  static SystemEventsWindowOperations bridge();

  // The installed table (bridge() until something installs another).
  static const SystemEventsWindowOperations& current();
  // Installs `operations`; entries left empty take unavailable()'s. Main thread, at start-up or in tests.
  static void install(SystemEventsWindowOperations operations);
};

// Installs a table for a scope and puts the previous one back (tests).
class ScopedSystemEventsWindowOperations {
 public:
  explicit ScopedSystemEventsWindowOperations(SystemEventsWindowOperations operations);
  ~ScopedSystemEventsWindowOperations();
  ScopedSystemEventsWindowOperations(const ScopedSystemEventsWindowOperations&) = delete;
  ScopedSystemEventsWindowOperations& operator=(const ScopedSystemEventsWindowOperations&) = delete;

 private:
  SystemEventsWindowOperations previous_;
};

}  // namespace quillmere
