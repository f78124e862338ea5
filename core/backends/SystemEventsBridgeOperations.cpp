// The operations of the System Events road: fire-and-forget and awaited window writes and commands by
// window id or by the helper's token, application and session operations, the window list, and the
// background preparation of the helper.
#include <mutex>

#include "core/backends/SystemEventsBridgeInternal.h"
#include "core/backends/SystemEventsWindowBridge.h"
#include "core/services/Logger.h"
#include "platform/Platform.h"
#include "platform/appkit/OwnApplication.h"
#include "platform/appkit/Workspace.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/runloop/Promise.h"

namespace quillmere::SystemEventsWindowBridge {

namespace {

using platform::Task;

// Set when the awaiting task is cancelled (any thread); read by the operation's should-execute test.
class CancellationFlag {
 public:
  // One-way: nothing clears the flag again, so each awaited operation gets a flag of its own.
  void mark() {
    std::lock_guard lock(mutex_);
    set_ = true;
  }
  bool isSet() const {
    std::lock_guard lock(mutex_);
    return set_;
  }

 private:
  mutable std::mutex mutex_;
  bool set_{false};
};

// Ties a flag to the token that marks it. The awaiting coroutine keeps this as a local, so the
// registration lasts as long as the wait for the result.
struct CancellationGuard {
  // Shared, because the queued operation's test and the cancellation callback each hold the flag
  // and may outlast the coroutine that made it.
  std::shared_ptr<CancellationFlag> flag;
  platform::CancellationRegistration registration;
};

// Covers a task that was cancelled before it got here as well as one cancelled later. The token
// has to come from the coroutine that awaits the operation, which is why the callers fetch it with
// co_await first.
CancellationGuard guard(const platform::CancellationToken& token) {
  CancellationGuard g{std::make_shared<CancellationFlag>(), {}};
  if (token.isCancelled()) g.flag->mark();
  g.registration = token.onCancel([flag = g.flag] { flag->mark(); });
  return g;
}

// Not cancelled, then the caller's test.
ShouldExecute unlessCancelled(std::shared_ptr<CancellationFlag> flag, ShouldExecute caller) {
  // The flag is tested first, so the caller's test is not run once the task is cancelled. An empty
  // caller test counts as consent. The answer is worked out when the test is called, not when the
  // operation is queued.
  return [flag = std::move(flag), caller = std::move(caller)] {
    if (flag->isSet()) return false;
    return caller ? caller() : true;
  };
}

// All or nothing: one value that cannot be rounded makes the whole result empty, so that no
// operation is queued with some of its coordinates missing.
std::optional<std::vector<std::int64_t>> rounded(std::initializer_list<double> values) {
  std::vector<std::int64_t> result;
  for (double v : values) {
    auto r = WindowHelperRequest::roundedCoordinate(v);
    if (!r) return std::nullopt;
    result.push_back(*r);
  }
  return result;
}

// Needs four values in the order x, y, width, height: 10, 20, 300, 200 gives "set 10,20,300x200".
std::string frameLabel(const std::vector<std::int64_t>& v) {
  return "set " + std::to_string(v[0]) + "," + std::to_string(v[1]) + "," + std::to_string(v[2]) + "x" +
         std::to_string(v[3]);
}

void warnRefused(std::string_view handler) {
  Logger::warning("[SE] " + std::string(handler) +
                  " refused: its values are not finite or too large for the window helper");
}

// Fills in what the operations addressed by window id have in common. The completions and the
// should-execute test keep their defaults; a caller that wants an answer adds a completion before
// queueing.
PendingOp windowOp(std::string handler, pid_t pid, std::optional<WindowID> windowID, std::vector<std::int64_t> values,
                   std::string label, std::optional<Rect> verify = std::nullopt) {
  PendingOp op;
  op.handler = std::move(handler);
  op.targetPID = pid;
  op.arguments = OpArguments::window(windowID, std::move(values));
  op.label = std::move(label);
  op.verify = verify;
  return op;
}

// Addresses the window by the helper's token instead of a window id. The values must already be
// whole numbers, so a caller starting from a frame passes it through rounded first.
WindowHelperRequest tokenRequest(std::string op, pid_t pid, std::string token, std::vector<std::int64_t> values,
                                 std::optional<std::string> bundleID = std::nullopt) {
  return WindowHelperRequest{.op = std::move(op), .pid = pid, .values = std::move(values),
                             .bundleID = std::move(bundleID), .token = std::move(token)};
}

// The value counts only after a success: 1 means the window was in full screen and has left it,
// while any other value, or none, means it was not in full screen.
FullScreenExit fullScreenExit(WindowWriteResult result, std::optional<std::int64_t> value) {
  if (result != WindowWriteResult::success) return FullScreenExit::failed(result);
  return value == 1 ? FullScreenExit::left() : FullScreenExit::notFullScreen();
}

// Queues `op` with a completion that hands its result to the returned future.
platform::Future<WindowWriteResult> enqueueForResult(PendingOp op) {
  platform::Promise<WindowWriteResult> promise;
  // The future has to be taken before the promise moves into the completion. From then on the
  // completion owns the promise, so an operation dropped without an answer breaks the promise
  // instead of leaving the waiter hanging.
  auto future = promise.future();
  op.completion = [promise = std::move(promise)](WindowWriteResult result, std::optional<std::int64_t>) {
    promise.set(result);
  };
  enqueue(std::move(op));
  return future;
}

// Like enqueueForResult, but keeps the helper's value, which is needed to tell a window that left
// full screen from one that was not in it.
platform::Future<FullScreenExit> enqueueForExit(PendingOp op) {
  platform::Promise<FullScreenExit> promise;
  auto future = promise.future();
  op.completion = [promise = std::move(promise)](WindowWriteResult result, std::optional<std::int64_t> value) {
    promise.set(fullScreenExit(result, value));
  };
  enqueue(std::move(op));
  return future;
}

// Turns a broken promise into an ordinary failure, so callers have one result type to check and
// need no handler for a queue reset.
Task<WindowWriteResult> awaitResult(platform::Future<WindowWriteResult> future) {
  try {
    co_return co_await future;
  } catch (const platform::BrokenPromise&) {
    co_return WindowWriteResult::failed;  // the queue was reset under it
  }
}

Task<FullScreenExit> awaitExit(platform::Future<FullScreenExit> future) {
  try {
    co_return co_await future;
  } catch (const platform::BrokenPromise&) {
    co_return FullScreenExit::failed(WindowWriteResult::failed);
  }
}

// A coroutine, so that a function which is not one itself can still return a finished failure as a
// Task. Nothing is queued. The handler is taken by value because the coroutine may run after the
// caller's string is gone.
Task<WindowWriteResult> failedAtOnce(std::string handler) {
  warnRefused(handler);
  co_return WindowWriteResult::failed;
}

// The token form of the exit, kept apart from the window id overload by its parameters;
// exitFullScreenIfNeeded is its public entry.
Task<FullScreenExit> exitFullscreenIfNeededConfirmed(pid_t pid, std::string token, ShouldExecute shouldExecute) {
  // The guard must stay a named local: it lives in the coroutine frame until the answer has
  // arrived, and with it the cancellation registration.
  auto cancellation = guard(co_await platform::currentCancellation());
  PendingOp op;
  op.handler = "exitFullScreenIfNeeded";
  op.targetPID = pid;
  op.arguments = OpArguments::request(tokenRequest("exitFullScreenIfNeeded", pid, std::move(token), {}));
  op.label = "exit fullscreen";
  op.shouldExecute = unlessCancelled(cancellation.flag, std::move(shouldExecute));
  co_return co_await awaitExit(enqueueForExit(std::move(op)));
}

// The one token shared by observeApplicationActivations and resetActivationObserver, created on
// first use.
platform::ObserverToken& activationObserver() {
  static platform::ObserverToken token;
  return token;
}

}  // namespace

void internal::resetActivationObserver() { activationObserver().reset(); }

// For operations without a condition of their own. On the awaited road it is still combined with
// the cancellation test, so a cancelled task's operation can be held back.
bool alwaysExecute() { return true; }

// ---- Fire-and-forget by window id -----------------------------------------------------------------------

void setWindowFrame(const Rect& frame, pid_t pid, std::optional<WindowID> windowID) {
  auto values = rounded({frame.x(), frame.y(), frame.width(), frame.height()});
  // Refused values are logged and dropped here; a fire-and-forget caller gets no other sign of it.
  if (!values) return warnRefused("setWindowFrame");
  // Built in a statement of its own, because the next one moves the values away and the order in
  // which arguments are evaluated is not fixed.
  std::string label = frameLabel(*values);
  // The frame to verify is the one asked for, before rounding, while the helper is sent the
  // rounded values.
  enqueue(windowOp("setWindowFrame", pid, windowID, std::move(*values), std::move(label), frame));
}

void setWindowPosition(const Point& position, pid_t pid, std::optional<WindowID> windowID) {
  auto values = rounded({position.x, position.y});
  if (!values) return warnRefused("setWindowPosition");
  std::string label = "setPos " + std::to_string((*values)[0]) + "," + std::to_string((*values)[1]);
  enqueue(windowOp("setWindowPosition", pid, windowID, std::move(*values), std::move(label)));
}

// Carries no frame to verify, as with setWindowPosition: a size alone does not say where the
// window should end up.
void setWindowSize(const Size& size, pid_t pid, std::optional<WindowID> windowID) {
  auto values = rounded({size.width, size.height});
  if (!values) return warnRefused("setWindowSize");
  std::string label = "setSize " + std::to_string((*values)[0]) + "x" + std::to_string((*values)[1]);
  enqueue(windowOp("setWindowSize", pid, windowID, std::move(*values), std::move(label)));
}

// For commands that need no values: the window and the handler's name say everything.
void enqueueWindowCommand(std::string handler, pid_t pid, std::optional<WindowID> windowID, std::string label) {
  enqueue(windowOp(std::move(handler), pid, windowID, {}, std::move(label)));
}

void minimizeWindow(pid_t pid, std::optional<WindowID> windowID) {
  enqueueWindowCommand("minimizeWindow", pid, windowID, "minimize");
}

void closeWindow(pid_t pid, std::optional<WindowID> windowID) { enqueueWindowCommand("closeWindow", pid, windowID, "close"); }

void toggleFullScreen(pid_t pid, std::optional<WindowID> windowID) {
  enqueue(windowOp("toggleFullScreen", pid, windowID, {}, "fullscreen"));
}

// ---- Awaited by window id -------------------------------------------------------------------------------

Task<WindowWriteResult> enqueueConfirmed(std::string handler, pid_t pid, OpArguments arguments, std::string label,
                                         std::optional<Rect> verify, ShouldExecute shouldExecute) {
  // Common path of most awaited operations: take the task's cancellation, fill in the operation,
  // queue it and wait. The parameters are taken by value so that they live in the coroutine frame
  // across the suspensions.
  auto cancellation = guard(co_await platform::currentCancellation());
  PendingOp op;
  op.handler = std::move(handler);
  op.targetPID = pid;
  op.arguments = std::move(arguments);
  op.label = std::move(label);
  op.verify = verify;
  // The operation gets its own share of the flag, so its test stays valid even if this coroutine
  // ends first.
  op.shouldExecute = unlessCancelled(cancellation.flag, std::move(shouldExecute));
  co_return co_await awaitResult(enqueueForResult(std::move(op)));
}

// Not a coroutine itself: the values are rounded and the label is built during the call, then one
// of two tasks is returned, the immediate failure or the queued write.
Task<WindowWriteResult> setWindowFrameConfirmed(Rect frame, pid_t pid, std::optional<WindowID> windowID) {
  auto values = rounded({frame.x(), frame.y(), frame.width(), frame.height()});
  if (!values) return failedAtOnce("setWindowFrame");
  std::string label = frameLabel(*values);
  return enqueueConfirmed("setWindowFrame", pid, OpArguments::window(windowID, std::move(*values)), std::move(label),
                          frame, alwaysExecute);
}

Task<WindowWriteResult> minimizeWindowConfirmed(pid_t pid, std::optional<WindowID> windowID) {
  return enqueueConfirmed("minimizeWindow", pid, OpArguments::window(windowID), "minimize", std::nullopt, alwaysExecute);
}

Task<WindowWriteResult> closeWindowConfirmed(pid_t pid, std::optional<WindowID> windowID) {
  return enqueueConfirmed("closeWindow", pid, OpArguments::window(windowID), "close", std::nullopt, alwaysExecute);
}

Task<WindowWriteResult> toggleFullScreenConfirmed(pid_t pid, std::optional<WindowID> windowID) {
  return enqueueConfirmed("toggleFullScreen", pid, OpArguments::window(windowID), "fullscreen", std::nullopt,
                          alwaysExecute);
}

Task<WindowWriteResult> raiseWindowConfirmed(pid_t pid, std::optional<WindowID> windowID) {
  return enqueueConfirmed("raiseWindow", pid, OpArguments::window(windowID), "raise", std::nullopt, alwaysExecute);
}

// The operation is queued during this call, since the argument is evaluated before awaitExit
// starts; the returned task only waits for the answer. No should-execute test is attached.
Task<FullScreenExit> exitFullscreenIfNeededConfirmed(pid_t pid, std::optional<WindowID> windowID) {
  return awaitExit(enqueueForExit(windowOp("exitFullScreenIfNeeded", pid, windowID, {}, "exit fullscreen")));
}

// ---- By token ---------------------------------------------------------------------------------------------

void enqueueWindowOp(std::string op, pid_t pid, std::string token, std::vector<std::int64_t> values,
                     ShouldExecute shouldExecute) {
  PendingOp pending;
  // The name is copied into handler and label first, because building the request below moves it
  // away.
  pending.handler = op;
  pending.targetPID = pid;
  pending.label = op;
  pending.arguments = OpArguments::request(tokenRequest(std::move(op), pid, std::move(token), std::move(values)));
  pending.shouldExecute = std::move(shouldExecute);
  enqueue(std::move(pending));
}

Task<WindowWriteResult> enqueueWindowOpConfirmed(std::string op, pid_t pid, std::string token,
                                                 std::vector<std::int64_t> values, std::optional<std::string> bundleID,
                                                 ShouldExecute shouldExecute) {
  // Label and request are made from copies before the name is moved into the call; doing it all
  // within one argument list could read a string that was already moved from.
  std::string label = op;
  auto request = tokenRequest(op, pid, std::move(token), std::move(values), std::move(bundleID));
  return enqueueConfirmed(std::move(op), pid, OpArguments::request(std::move(request)), std::move(label), std::nullopt,
                          std::move(shouldExecute));
}

// Unlike the window id overload, a success carries the frame the window actually reached, which
// may differ from the one asked for.
Task<platform::Expected<Rect, WindowWriteResult>> setWindowFrameConfirmed(Rect frame, pid_t pid, std::string token,
                                                                           ShouldExecute shouldExecute) {
  auto values = rounded({frame.x(), frame.y(), frame.width(), frame.height()});
  // Returns before anything is queued, so a refused frame never reaches the helper.
  if (!values) {
    warnRefused("setWindowFrame");
    co_return platform::unexpected(WindowWriteResult(WindowWriteResult::failed));
  }
  auto cancellation = guard(co_await platform::currentCancellation());
  platform::Promise<platform::Expected<Rect, WindowWriteResult>> promise;
  auto future = promise.future();
  PendingOp op;
  op.handler = "setWindowFrame";
  op.targetPID = pid;
  op.arguments = OpArguments::request(tokenRequest("setWindowFrame", pid, std::move(token), std::move(*values)));
  op.label = "set window frame";
  op.shouldExecute = unlessCancelled(cancellation.flag, std::move(shouldExecute));
  // Answers through frameCompletion, not completion, because the plain one has no place for the
  // reached frame.
  op.frameCompletion = [promise = std::move(promise)](WindowWriteResult result, std::optional<Rect> reached) {
    if (result != WindowWriteResult::success) {
      promise.set(platform::unexpected(result));
    } else if (!reached) {
      // A success without a frame is reported as failed, since the caller is promised a frame
      // along with every success.
      promise.set(platform::unexpected(WindowWriteResult(WindowWriteResult::failed)));
    } else {
      promise.set(*reached);
    }
  };
  enqueue(std::move(op));
  try {
    co_return co_await future;
  } catch (const platform::BrokenPromise&) {
    co_return platform::unexpected(WindowWriteResult(WindowWriteResult::failed));
  }
}

Task<FullScreenExit> exitFullScreenIfNeeded(pid_t pid, std::string token, ShouldExecute shouldExecute) {
  return exitFullscreenIfNeededConfirmed(pid, std::move(token), std::move(shouldExecute));
}

// ---- Applications, processes, session --------------------------------------------------------------------

Task<WindowWriteResult> quitApplication(pid_t pid, std::string bundleIdentifier, ShouldExecute shouldExecute) {
  // Made before the identifier is moved into the arguments.
  std::string label = "quit " + bundleIdentifier;
  return enqueueConfirmed("quitApplication", pid, OpArguments::application(std::move(bundleIdentifier)),
                          std::move(label), std::nullopt, std::move(shouldExecute));
}

Task<WindowWriteResult> hideApplication(pid_t pid, ShouldExecute shouldExecute) {
  return enqueueConfirmed("hideApplication", pid, OpArguments::process(), "hide app", std::nullopt,
                          std::move(shouldExecute));
}

Task<WindowWriteResult> setProcessVisible(pid_t pid, bool visible, ShouldExecute shouldExecute) {
  // The flag travels as a number: 1 for visible, 0 for hidden.
  WindowHelperRequest request{.op = "setProcessVisible", .pid = pid, .values = {visible ? 1 : 0}};
  return enqueueConfirmed("setProcessVisible", pid, OpArguments::request(std::move(request)), "process visibility",
                          std::nullopt, std::move(shouldExecute));
}

// Concerns no particular process, hence process id 0 and no arguments.
Task<WindowWriteResult> checkSessionAvailable() {
  return enqueueConfirmed("checkSessionAvailable", 0, OpArguments::none(), "check session", std::nullopt, alwaysExecute);
}

// ---- Window list --------------------------------------------------------------------------------------------

Task<platform::Expected<WindowHelperWindowList, WindowWriteResult>> listWindows(pid_t pid) {
  using Answer = platform::Expected<WindowHelperWindowList, WindowWriteResult>;
  platform::Promise<Answer> promise;
  auto future = promise.future();
  PendingOp op;
  op.handler = "listWindows";
  op.targetPID = pid;
  op.arguments = OpArguments::process();
  op.label = "list windows";
  // The list has a completion of its own. Each of the three outcomes sets the promise once: the
  // helper's error, failed for a success without a list, or the list itself.
  op.inventoryCompletion = [promise = std::move(promise)](WindowWriteResult result,
                                                          std::optional<WindowHelperWindowList> list) {
    if (result != WindowWriteResult::success) {
      promise.set(Answer(platform::unexpected(result)));
    } else if (!list) {
      promise.set(Answer(platform::unexpected(WindowWriteResult(WindowWriteResult::failed))));
    } else {
      promise.set(Answer(std::move(*list)));
    }
  };
  enqueue(std::move(op));
  try {
    co_return co_await future;
  } catch (const platform::BrokenPromise&) {
    co_return platform::unexpected(WindowWriteResult(WindowWriteResult::failed));
  }
}

Task<platform::Expected<std::optional<WindowHelperWindowFacts>, WindowWriteResult>> windowFacts(pid_t pid,
                                                                                                WindowID windowID) {
  // There is no query for a single window here: the process's whole list is fetched and searched,
  // so each call costs a full listing.
  auto listed = co_await listWindows(pid);
  if (!listed) co_return platform::unexpected(listed.error());
  // Entries without a window id cannot match and are passed over. A match counts even when the
  // list is partial.
  for (const auto& facts : listed.value().windows)
    if (facts.windowID && *facts.windowID == windowID) co_return std::optional<WindowHelperWindowFacts>(facts);
  // A window missing from a partial list may still exist, so that is an error; only a complete
  // list allows the answer that there is no such window, given below as an empty optional.
  if (listed.value().isPartial) co_return platform::unexpected(WindowWriteResult(WindowWriteResult::failed));
  co_return std::optional<WindowHelperWindowFacts>();
}

// ---- Preparation --------------------------------------------------------------------------------------------

void prepareProcess(pid_t pid) {
  // The program's own process is not prepared.
  if (pid == platform::Platform::current().ownApplication->processIdentifier()) return;
  // Both checks are needed: the hook may not be set, and a hook that is set may have no script to
  // offer. Either way nothing is queued.
  if (!hooks().scriptURL || !hooks().scriptURL()) return;
  PendingOp op;
  op.handler = "prepareProcess";
  op.targetPID = pid;
  op.arguments = OpArguments::process();
  op.label = "prepare process " + std::to_string(pid);
  op.isBackground = true;
  enqueue(std::move(op));
}

// Queues a ping ahead of the frontmost application's preparation. Both are background operations
// without a completion, so a failure is not reported to the caller.
void warmUp() {
  if (!hooks().scriptURL || !hooks().scriptURL()) return;
  PendingOp op;
  op.handler = "ping";
  op.arguments = OpArguments::none();
  op.label = "warm-up";
  op.isBackground = true;
  enqueue(std::move(op));
  if (auto app = platform::Platform::current().workspace->frontmostApplication()) prepareProcess(app->processIdentifier());
}

void observeApplicationActivations() {
  // Makes repeated calls harmless: a second observer would queue each preparation twice.
  if (activationObserver().isActive()) return;
  activationObserver() = platform::Platform::current().workspace->notificationCenter().addObserver(
      platform::Workspace::kDidActivateApplication, [](const platform::Notification& notification) {
        const auto* app = notification.info<platform::RunningApplicationRef>(platform::Workspace::kApplicationKey);
        // Covers both a notification without an application entry and an entry that holds no
        // application.
        if (!app || !*app) return;
        auto channel = currentChannel();
        // Merely switching applications must not queue work for a channel that is absent or not
        // running, so preparation waits until something else has started it.
        if (!channel || !channel->isRunning()) return;
        prepareProcess((*app)->processIdentifier());
      });
}

}  // namespace quillmere::SystemEventsWindowBridge
