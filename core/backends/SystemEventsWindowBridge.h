// SystemEventsWindowBridge: the System Events road of the sandboxed flavour. Every window operation is a
// request to the window helper script (over WindowHelperChannel), run strictly one after another from one
// process-wide queue on the main loop:
//
//   - the queue drops work that became pointless (background preparation once real work arrives; an older
//     frame, position or size write to the same window still waiting), lets an operation decline when its
//     turn comes, gates everything on the installed script and its version, builds one helper request per
//     operation, reads verified frame writes back from the window list and corrects them once, and ends
//     every operation with exactly one WindowWriteResult and one "[SE]" log line;
//   - the operations (fire-and-forget, and awaited Tasks) that the window object, the engines and the Dock
//     services call;
//   - the helper script's installation through a save panel, and the version handshake before the first
//     operation sent to a script file;
//   - window-list targeting: the frontmost target, the window at a point, and whether a window may be in
//     native full screen (which decides the request's "mayBeFullScreen").
//
//   SystemEventsWindowBridge::setWindowFrame({0, 25, 800, 600}, pid, windowID);              // queued
//   WindowWriteResult r = co_await SystemEventsWindowBridge::raiseWindowConfirmed(pid, windowID);
//
// It takes plain values (pid, window number, frame, bundle identifier); kit/windows calls it, never the
// other way round. Threads: main loop only (asserted), apart from the cancellation of an awaiting task.
// Time: the readback re-reads are 8 ms timers on the main loop; start times read absolute time.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/backends/DomainError.h"
#include "core/backends/WindowHelperChannel.h"
#include "core/backends/WindowHelperRequest.h"
#include "core/backends/WindowHelperWindowList.h"
#include "core/backends/WindowWriteResult.h"
#include "platform/cg/WindowList.h"
#include "platform/foundation/Expected.h"
#include "platform/foundation/FileError.h"
#include "platform/foundation/Geometry.h"
#include "platform/runloop/Task.h"

namespace quillmere::SystemEventsWindowBridge {

using platform::Point;
using platform::Rect;
using platform::Size;
using WindowID = std::uint32_t;

// ---- Write results ---------------------------------------------------------------------------------------

// An error of the helper channel as a write result: none gives success; the channel's session error itself
// sessionUnavailable; -1743 anywhere in the chain automationNotPermitted; -25211 anywhere in the chain
// (status code, AppleScript error number or trailing number of the failure reason)
// accessibilityNotPermitted; anything else failed. Pure; any thread.
WindowWriteResult writeResult(const std::optional<DomainError>& error);
// The number in parentheses that ends a text (white space after it allowed): "... (-25211)\n" gives
// -25211; none when anything else follows the parenthesis or it holds no decimal integer.
std::optional<std::int64_t> trailingErrorNumber(std::string_view text);

// ---- The operation queue -----------------------------------------------------------------------------------

using Completion = std::function<void(WindowWriteResult, std::optional<std::int64_t> value)>;
using InventoryCompletion = std::function<void(WindowWriteResult, std::optional<WindowHelperWindowList>)>;
using FrameCompletion = std::function<void(WindowWriteResult, std::optional<Rect>)>;
using ShouldExecute = std::function<bool()>;

// How an operation's request is built.
struct OpArguments {
  enum class Kind { window, application, request, none, process };

  // A window named by process and window id (none: the process's first window).
  static OpArguments window(std::optional<WindowID> windowID, std::vector<std::int64_t> values = {});
  // An application named by bundle identifier.
  static OpArguments application(std::string bundleIdentifier);
  // A complete request (token operations, requests built by the caller).
  static OpArguments request(WindowHelperRequest request);
  static OpArguments none();
  static OpArguments process();

  Kind kind{Kind::none};
  std::optional<WindowID> windowID;
  std::vector<std::int64_t> values;
  std::string bundleIdentifier;
  WindowHelperRequest helperRequest;

  friend bool operator==(const OpArguments&, const OpArguments&) = default;
};

// One queued operation. Each result callback it has is called exactly once, on the main loop;
// shouldExecute is asked at most once, when its turn comes.
struct PendingOp {
  std::string handler;    // the request's "op"
  pid_t targetPID{0};     // 0: none
  OpArguments arguments;
  std::string label;      // its name in log lines
  std::optional<Rect> verify;  // verified frame writes: the frame the write must produce
  Completion completion;
  bool isBackground{false};  // cancelled by any foreground operation
  InventoryCompletion inventoryCompletion;
  FrameCompletion frameCompletion;
  ShouldExecute shouldExecute;
};

inline constexpr double readbackDelay = 0.008;  // seconds between verification re-reads
inline constexpr int readbackAttempts = 8;      // re-reads before the one correction
// "setWindowFrame", "setWindowPosition", "setWindowSize": a newer one replaces the last queued one of the
// same window.
bool isSupersedable(std::string_view handler);

void enqueue(PendingOp op);
// Runs the next operation when none is in flight.
void pump();
void finish(PendingOp op, std::optional<std::int64_t> value, std::optional<DomainError> error, double startedAt);
// Ends every queued operation with `result`, in queue order (operations their callbacks enqueue stay).
void failAll(WindowWriteResult result);

struct FrameCorrection {
  std::string op;  // "setWindowFrame", "setWindowPosition" or "setWindowSize"
  std::vector<std::int64_t> values;
  friend bool operator==(const FrameCorrection&, const FrameCorrection&) = default;
};
// The request that puts `actual` where `want` (rounded) is, when it is more than a point off; none
// otherwise (a difference of exactly one point is not off).
std::optional<FrameCorrection> frameCorrection(const Rect& want, const Rect& actual);

using FrameProvider = std::function<std::optional<Rect>(pid_t)>;
void logVerifiedWrite(std::string_view label, const Rect& want, std::int64_t ms, pid_t targetPID, bool isLoggingEnabled,
                      const FrameProvider& frameProvider = nullptr);

// The channel for `url`: the current one when it was made for an equal URL, else a new one (the old one
// shut down).
std::shared_ptr<WindowHelperChannel> channel(const std::filesystem::path& url);
// The current channel, if any.
std::shared_ptr<WindowHelperChannel> currentChannel();
// Shuts the current channel down and forgets it (application termination); the queue stays.
void shutDown();

// State, for tests and diagnostics.
bool isBusy();
std::size_t queuedCount();
std::vector<std::string> queuedLabels();

// ---- Hooks -----------------------------------------------------------------------------------------------

struct WindowFrameAndLayer {
  Rect frame;
  std::int64_t layer{0};
  friend bool operator==(const WindowFrameAndLayer&, const WindowFrameAndLayer&) = default;
};

using SendCompletion = std::function<void(std::optional<std::int64_t> value, std::optional<DomainError> error)>;

// Process-wide seams, each with a working default; the program replaces only the two report hooks.
struct Hooks {
  // Sends a request to the helper of a script; fails when the helper cannot be started. Default: the
  // channel for the URL, handing on the success value and the error.
  std::function<platform::Expected<void, DomainError>(const std::filesystem::path& url, WindowHelperRequest request,
                                                      SendCompletion completion)>
      send;
  // The script to run. Default: the Application Scripts folder's "QuillmereWindowHelper" when it exists.
  std::function<std::optional<std::filesystem::path>()> scriptURL;
  // Default: the warning "[SystemEventsWindowBridge] Window control script is not installed".
  std::function<void()> onScriptMissing;
  // Default: the warning "[SystemEventsWindowBridge] Window control script is outdated".
  std::function<void()> onScriptOutdated;
  // A window's frame and layer from the window list. Default: the list including that one window.
  std::function<std::optional<WindowFrameAndLayer>(WindowID)> windowInfoProvider;
  // Default: the on-screen window list without desktop elements, front to back (empty when unreadable).
  std::function<std::vector<platform::WindowDict>()> windowListProvider;
  // How a new channel starts its helper. Default: WindowHelperChannel::defaultLauncher().
  WindowHelperChannel::Launcher channelLauncher;
};
Hooks& hooks();
// Every hook back to its default.
void restoreDefaultHooks();
// Forgets all process-wide state: the queue (its operations end as failed), the busy flag, the channel
// (shut down), the verified script, the activation observer, and the hooks (tests, the simulator's end).
void reset();

// ---- Script installation and version handshake -----------------------------------------------------------

enum class ScriptInstallState { installed, missing, outdated };

class HandshakeOutcome {
 public:
  enum class Kind { failed, compatible, outdated };
  static HandshakeOutcome failed(WindowWriteResult result) { return {Kind::failed, result}; }
  static HandshakeOutcome compatible() { return {Kind::compatible, WindowWriteResult::success}; }
  static HandshakeOutcome outdated() { return {Kind::outdated, WindowWriteResult::success}; }
  Kind kind() const { return kind_; }
  WindowWriteResult result() const { return result_; }
  friend bool operator==(const HandshakeOutcome& a, const HandshakeOutcome& b) {
    return a.kind_ == b.kind_ && (a.kind_ != Kind::failed || a.result_ == b.result_);
  }

 private:
  HandshakeOutcome(Kind kind, WindowWriteResult result) : kind_(kind), result_(result) {}
  Kind kind_;
  WindowWriteResult result_;
};

inline constexpr const char* scriptFileName = "QuillmereWindowHelper";
inline constexpr std::int64_t requiredScriptVersion = 13;

// The program's Application Scripts folder (not created); none without an installed platform.
std::optional<std::filesystem::path> applicationScriptsFolder();
ScriptInstallState scriptInstallState();
ScriptInstallState scriptInstallState(const std::optional<std::filesystem::path>& folder, std::string_view expected);
// The folder's "QuillmereWindowHelper" when a file exists there.
std::optional<std::filesystem::path> installedScriptURL(const std::optional<std::filesystem::path>& folder);
// The file holds exactly `expected`, the user may execute it, and it is safe to run.
bool isScriptCurrent(const std::filesystem::path& url, std::string_view expected);
// A regular file (not a link) owned by this user that neither its group nor others may write, in a folder
// that neither its group nor others may write: anything else could have been changed or replaced by
// someone else, so the program does not run it.
bool isScriptFileSafe(const std::filesystem::path& url);
// Writes `bytes` atomically, then sets the permissions to 0755 (the file stays written if that fails).
platform::Expected<void, platform::FileError> writeScript(std::string_view bytes, const std::filesystem::path& url);
// Shows the install panel (unless the current script is already installed) and writes the carried script
// where the user confirms; answers whether the install state is now installed.
bool installScript();
// Sends "version" to the script's helper; the answer arrives on the main loop and accepts the script,
// reports it outdated, or fails the queue.
void verifyScriptVersion(const std::filesystem::path& url);
HandshakeOutcome handshakeOutcome(std::optional<std::int64_t> version, const std::optional<DomainError>& error);
// The version is present and at least 13.
bool isCompatible(std::optional<std::int64_t> version);
// The script whose version was accepted in this run.
std::optional<std::filesystem::path> verifiedScriptURL();

// ---- Operations ------------------------------------------------------------------------------------------

// Asked when an awaited operation's turn comes; the default always answers true.
bool alwaysExecute();

// Fire-and-forget, by process id and window id (none: the process's first window). A frame that is not
// finite or out of range is refused with a warning.
void setWindowFrame(const Rect& frame, pid_t pid, std::optional<WindowID> windowID);
void setWindowPosition(const Point& position, pid_t pid, std::optional<WindowID> windowID);
void setWindowSize(const Size& size, pid_t pid, std::optional<WindowID> windowID);
void minimizeWindow(pid_t pid, std::optional<WindowID> windowID);
void closeWindow(pid_t pid, std::optional<WindowID> windowID);
void toggleFullScreen(pid_t pid, std::optional<WindowID> windowID);
void enqueueWindowCommand(std::string handler, pid_t pid, std::optional<WindowID> windowID, std::string label);

// Awaited, by process id and window id; only the awaiting task's cancellation (before the turn) stops them.
platform::Task<WindowWriteResult> setWindowFrameConfirmed(Rect frame, pid_t pid, std::optional<WindowID> windowID);
platform::Task<WindowWriteResult> minimizeWindowConfirmed(pid_t pid, std::optional<WindowID> windowID);
platform::Task<WindowWriteResult> closeWindowConfirmed(pid_t pid, std::optional<WindowID> windowID);
platform::Task<WindowWriteResult> toggleFullScreenConfirmed(pid_t pid, std::optional<WindowID> windowID);
platform::Task<WindowWriteResult> raiseWindowConfirmed(pid_t pid, std::optional<WindowID> windowID);
// Not cancellable: 1 in the answer gives left, another value or none notFullScreen, a failure failed.
platform::Task<FullScreenExit> exitFullscreenIfNeededConfirmed(pid_t pid, std::optional<WindowID> windowID);
// The awaited form behind the operations above: declines (superseded) when the task was cancelled before
// the turn, else asks `shouldExecute`.
platform::Task<WindowWriteResult> enqueueConfirmed(std::string handler, pid_t pid, OpArguments arguments,
                                                   std::string label, std::optional<Rect> verify,
                                                   ShouldExecute shouldExecute);

// By the helper's window token (WindowHelperWindowFacts::token).
void enqueueWindowOp(std::string op, pid_t pid, std::string token, std::vector<std::int64_t> values,
                     ShouldExecute shouldExecute);
platform::Task<WindowWriteResult> enqueueWindowOpConfirmed(std::string op, pid_t pid, std::string token,
                                                           std::vector<std::int64_t> values,
                                                           std::optional<std::string> bundleID,
                                                           ShouldExecute shouldExecute);
// The frame the helper reports after the write; failed when a success answer carries none.
platform::Task<platform::Expected<Rect, WindowWriteResult>> setWindowFrameConfirmed(Rect frame, pid_t pid,
                                                                                     std::string token,
                                                                                     ShouldExecute shouldExecute);
platform::Task<FullScreenExit> exitFullScreenIfNeeded(pid_t pid, std::string token, ShouldExecute shouldExecute);

// Applications, processes and the session.
platform::Task<WindowWriteResult> quitApplication(pid_t pid, std::string bundleIdentifier, ShouldExecute shouldExecute);
platform::Task<WindowWriteResult> hideApplication(pid_t pid, ShouldExecute shouldExecute);
platform::Task<WindowWriteResult> setProcessVisible(pid_t pid, bool visible, ShouldExecute shouldExecute);
platform::Task<WindowWriteResult> checkSessionAvailable();

// The helper's window list of a process; failed when a success answer carries none. Not cancellable.
platform::Task<platform::Expected<WindowHelperWindowList, WindowWriteResult>> listWindows(pid_t pid);
// The listed window with that id; none when a complete list lacks it, failed when a partial one does.
platform::Task<platform::Expected<std::optional<WindowHelperWindowFacts>, WindowWriteResult>> windowFacts(
    pid_t pid, WindowID windowID);

// Background preparation (dropped by any foreground operation).
void warmUp();
void prepareProcess(pid_t pid);
// Once per process: on every application activation, prepares that process while a helper is running.
void observeApplicationActivations();

// ---- Window-list targeting ---------------------------------------------------------------------------------

std::optional<pid_t> frontmostTargetPID();
std::optional<pid_t> targetPID();
std::optional<std::pair<pid_t, WindowID>> frontmostTargetWindowID();
std::optional<Rect> frontmostWindowFrame();
std::optional<Rect> frontWindowInfo(pid_t pid);
std::optional<std::pair<pid_t, WindowID>> windowTarget(const Point& point);
std::vector<Rect> displayBounds();

struct NormalLayerWindow {
  WindowID id{0};
  pid_t pid{0};
  Rect frame;
  friend bool operator==(const NormalLayerWindow&, const NormalLayerWindow&) = default;
};
std::vector<NormalLayerWindow> normalLayerWindows(const std::vector<platform::WindowDict>& entries);
bool looksFullScreen(const std::optional<Rect>& frame, const std::optional<std::int64_t>& layer,
                     const std::vector<Rect>& displays);
bool isFullScreenTitleStrip(const Rect& strip, const Rect& window, const std::vector<Rect>& displays);
bool mayBeFullScreen(const std::optional<Rect>& frame, const std::optional<std::int64_t>& layer, pid_t pid,
                     const std::vector<Rect>& displays,
                     const std::function<std::vector<platform::WindowDict>()>& windowList);
WindowID canonicalWindowID(WindowID id, const std::vector<platform::WindowDict>& windows, const std::vector<Rect>& displays);

}  // namespace quillmere::SystemEventsWindowBridge
