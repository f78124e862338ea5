// The bridge's process-wide queue: supersession, the script gate and version handshake, request building,
// readback and correction of verified frame writes, and the one finishing path of every operation.
#include <cassert>
#include <cmath>
#include <deque>

#include "core/backends/SystemEventsBridgeInternal.h"
#include "core/backends/SystemEventsWindowBridge.h"
#include "core/services/Logger.h"
#include "platform/Platform.h"
#include "platform/cg/WindowServer.h"
#include "platform/foundation/FileLocations.h"
#include "platform/foundation/SharedStateResets.h"
#include "platform/runloop/MainLoop.h"

namespace quillmere::SystemEventsWindowBridge {

namespace {

using platform::WindowDict;

// Domain of the bridge's own refusals (a window gone from the window list, a frame that cannot be sent).
constexpr const char* kBridgeErrorDomain = "Quillmere.SystemEventsWindowBridge";

// One instance serves the whole process, reached through state(). At most one request is in flight
// at a time, so a single timer and a single busy flag are enough.
struct State {
  std::deque<PendingOp> queue;  // oldest first
  bool isBusy{false};           // an operation or the handshake is in flight
  // Made on first use by channel(url) and replaced when the script's path changes; null before the
  // first send and after shutDown().
  std::shared_ptr<WindowHelperChannel> channel;
  // Set by a compatible handshake and compared by path, not by contents. Whoever replaces the file
  // at the same path must clear it, or the new file runs without a version check.
  std::optional<std::filesystem::path> verifiedScriptURL;
  Hooks hooks;
  // Kept here so that reset() can cancel a pending readback. isBusy stays true while it runs, so
  // no second operation needs a timer meanwhile.
  platform::ScopedTimer readbackTimer;
  std::uint64_t epoch{0};  // bumped by reset(): answers of an earlier epoch are dropped
  bool hooksInitialised{false};
};

// The names of the operations whose log lines these are, as the diagnostic log gives them (a line
// written inside a callback still names the operation it belongs to).
constexpr const char* kPump = "pump()";
constexpr const char* kFinish = "finish(op:value:error:startedAt:)";
constexpr const char* kVerifyScriptVersion = "verifyScriptVersion(at:)";
constexpr const char* kLogVerifiedWrite = "logVerifiedWrite(label:want:ms:targetPID:isLoggingEnabled:frameProvider:)";

State& state() {
  static State s;
  if (!s.hooksInitialised) {
    // Must be set before the next call: restoreDefaultHooks() calls state() again and would
    // otherwise recurse without end.
    s.hooksInitialised = true;
    restoreDefaultHooks();
    // The channel's task runs on the platform's loop: it ends with the platform, before the loop does.
    static const bool registered = platform::SharedStateResets::add("SystemEventsWindowBridge", [] { reset(); });
    (void)registered;
  }
  return s;
}

void assertMainThread() {
  // Passes when no platform or no main loop is installed, so the queue can also be driven without
  // them.
  assert(!platform::Platform::installed() || !platform::Platform::current().mainLoop ||
         platform::Platform::current().mainLoop->onMainThread());
}

double absoluteNow() {
  if (platform::Platform::installed() && platform::Platform::current().clock)
    return platform::Platform::current().clock->absoluteTime();
  // Without an installed platform clock the system clock stands in, so timing works before the
  // platform is set up.
  return platform::SystemClock().absoluteTime();
}

std::int64_t elapsedMilliseconds(double startedAt) {
  double ms = (absoluteNow() - startedAt) * 1000.0;
  // Converting NaN or an infinity to an integer is undefined behaviour in C++, so such a span is
  // reported as 0. A span of 0.0129 s gives 12.
  if (!std::isfinite(ms)) return 0;
  return static_cast<std::int64_t>(ms);  // the fraction dropped
}

// Unlike absoluteNow() this has no fallback: the platform and its loop must exist once a readback
// is scheduled.
platform::MainLoop& mainLoop() { return *platform::Platform::current().mainLoop; }

bool sameURL(const std::optional<std::filesystem::path>& a, const std::filesystem::path& b) {
  // Compares spelling only: "/a/./b" equals "/a/b", but symbolic links are not resolved. An empty
  // `a` matches nothing, which is what forces the first handshake.
  return a && a->lexically_normal() == b.lexically_normal();
}

// Calls every result callback the operation has with `result` and nothing else.
void deliver(PendingOp& op, WindowWriteResult result) {
  // The callbacks stay set after the call, so an operation delivered here must not go on to
  // finish(), which would call `completion` a second time.
  if (op.completion) op.completion(result, std::nullopt);
  if (op.inventoryCompletion) op.inventoryCompletion(result, std::nullopt);
  if (op.frameCompletion) op.frameCompletion(result, std::nullopt);
}

std::optional<Rect> readBounds(const WindowDict& entry) {
  auto it = entry.find(platform::WindowKey::bounds);
  if (it == entry.end()) return std::nullopt;
  const auto* d = it->second.dictionary();
  if (!d) return std::nullopt;
  auto x = d->find("X"), y = d->find("Y"), w = d->find("Width"), h = d->find("Height");
  // A bounds dictionary lacking one of the four keys counts as no bounds at all, rather than as a
  // frame with zeros that a request might then be built on.
  if (x == d->end() || y == d->end() || w == d->end() || h == d->end()) return std::nullopt;
  return Rect{x->second, y->second, w->second, h->second};
}

// Ends every queued operation with `result`, then calls `report` when one of them was foreground work.
void failAllAndReport(WindowWriteResult result, const std::function<void()>& report) {
  // Worked out before failAll(), which empties the queue. With nothing but background work
  // waiting, the operations still fail but the report hook stays silent.
  bool anyForeground = false;
  for (const auto& op : state().queue) anyForeground = anyForeground || !op.isBackground;
  failAll(result);
  if (anyForeground && report) report();
}

// The gate at the head of the queue. Answers the script to run, or none when the queue must wait or was
// failed.
std::optional<std::filesystem::path> scriptGate() {
  State& s = state();
  // Asked again for each operation that reaches the head of the queue, so a script removed or
  // moved between two operations is noticed at the second.
  auto url = s.hooks.scriptURL ? s.hooks.scriptURL() : std::nullopt;
  if (!url) {
    failAllAndReport(WindowWriteResult::scriptMissing, s.hooks.onScriptMissing);
    return std::nullopt;
  }
  // Repeated before every operation and not just at the handshake, because the file's owner or
  // mode may have changed since.
  if (!isScriptFileSafe(*url)) {
    Logger::warning("[SE] window helper at " + url->string() +
                    " is not a regular file of this user that only the user can write; not running it",
                    __FILE__, kPump);
    // Once the file has been refused, even the same path has to pass a new handshake before it
    // runs again.
    s.verifiedScriptURL.reset();
    failAllAndReport(WindowWriteResult::scriptMissing, s.hooks.onScriptOutdated);
    return std::nullopt;
  }
  if (!sameURL(s.verifiedScriptURL, *url)) {
    // The queue is left as it is: the handshake marks the bridge busy, and a compatible answer
    // calls pump(), which then passes this gate. If the handshake fails, the waiting operations
    // are failed there.
    verifyScriptVersion(*url);
    return std::nullopt;
  }
  return url;
}

DomainError bridgeError(std::int64_t code, std::string message) {
  return DomainError(kBridgeErrorDomain, code, std::move(message));
}

// An operation that cannot be sent at all ends like a failed one: the warning line, `failed` to every
// callback, and the next operation.
void refuse(PendingOp op, DomainError error, double startedAt) {
  Logger::warning("[SE] " + op.label + " ERR=" + error.description() + " in " +
                      std::to_string(elapsedMilliseconds(startedAt)) + "ms",
                  __FILE__, kFinish);
  // The operation never reached the helper, yet its callbacks hear the result the error maps to,
  // as they would for an error answered by the helper.
  deliver(op, writeResult(error));
  state().isBusy = false;
  pump();
}

void verificationStep(PendingOp op, std::filesystem::path url, std::optional<std::int64_t> value, double startedAt,
                      int attempt, std::uint64_t epoch);

void scheduleVerification(PendingOp op, std::filesystem::path url, std::optional<std::int64_t> value, double startedAt,
                          int attempt) {
  // Captured when the step is scheduled, not when it runs, so that a reset() in between makes the
  // step recognisable as belonging to an earlier epoch.
  std::uint64_t epoch = state().epoch;
  state().readbackTimer = mainLoop().after(
      platform::seconds(readbackDelay),
      [op = std::move(op), url = std::move(url), value, startedAt, attempt, epoch]() mutable {
        verificationStep(std::move(op), std::move(url), value, startedAt, attempt, epoch);
      });
}

void verificationStep(PendingOp op, std::filesystem::path url, std::optional<std::int64_t> value, double startedAt,
                      int attempt, std::uint64_t epoch) {
  State& s = state();
  if (epoch != s.epoch) return;
  // answerA() starts the count at 0, so the first delayed reading is attempt 1. Were
  // readbackAttempts 3, readings 1 and 2 would wait again and reading 3 would send the correction.
  attempt += 1;
  // The window ID and `verify` can be dereferenced unchecked because answerA(), where this chain
  // begins, schedules it only when both are present.
  auto info = s.hooks.windowInfoProvider(*op.arguments.windowID);
  auto correction = info ? frameCorrection(*op.verify, info->frame) : std::nullopt;
  if (!correction) {
    finish(std::move(op), value, std::nullopt, startedAt);  // a window gone meanwhile counts as written
    return;
  }
  // The window gets another delay to reach its frame by itself before a second write is sent.
  if (attempt < readbackAttempts) {
    scheduleVerification(std::move(op), std::move(url), value, startedAt, attempt);
    return;
  }
  // A copy, not a move: the send-failure path below still needs the original's completion after
  // the answer handler has captured the corrected one.
  PendingOp corrected = op;
  corrected.label = op.label + " (+" + correction->op + ")";
  // The start frame is the one just read, not the one from before the first write, since the
  // window may have moved part of the way.
  auto from = WindowHelperRequest::integerFrame(info->frame);
  if (!from) {
    finish(std::move(corrected), std::nullopt,
           bridgeError(2, "The window's frame cannot be handed to the window helper."), startedAt);
    return;
  }
  // This answer goes straight to finish() and not through answerA(), so a correction is sent at
  // most once per operation and is never itself corrected.
  WindowHelperRequest request{.op = correction->op,
                              .pid = op.targetPID,
                              .from = std::move(*from),
                              .values = correction->values,
                              .mayBeFullScreen = false,
                              .readback = false};
  auto sent = s.hooks.send(url, std::move(request),
                           [corrected, startedAt, epoch](std::optional<std::int64_t> v, std::optional<DomainError> e) mutable {
                             // After a reset() the busy flag may already belong to a newer
                             // operation, so a late answer tells its callbacks and leaves the
                             // queue alone.
                             if (epoch != state().epoch) return deliver(corrected, WindowWriteResult::failed);
                             finish(std::move(corrected), v, std::move(e), startedAt);
                           });
  if (!sent) {
    Logger::warning("[SE] " + corrected.label + " ERR=" + sent.error().description() + " in " +
                        std::to_string(elapsedMilliseconds(startedAt)) + "ms",
                    __FILE__, kFinish);
    // Calling `completion` alone is enough: pump() sends an operation down the readback path only
    // when it has neither a window-list nor a frame callback.
    if (op.completion) op.completion(writeResult(sent.error()), std::nullopt);
    s.isBusy = false;
    pump();
  }
}

// Answer handling A: operations that take a value and an error.
void answerA(PendingOp op, const std::filesystem::path& url, bool readback, std::optional<std::int64_t> value,
             std::optional<DomainError> error, double startedAt) {
  State& s = state();
  // pump() asks for readback on setWindowFrame with a known window, so position-only and size-only
  // writes finish on the helper's word. An error skips the readback too, as there is no successful
  // write to check.
  if (!error && readback && op.arguments.kind == OpArguments::Kind::window && op.arguments.windowID && op.verify) {
    auto info = s.hooks.windowInfoProvider(*op.arguments.windowID);
    if (info && frameCorrection(*op.verify, info->frame)) {
      // isBusy is still true here and remains so through the readings. The next operation
      // therefore cannot move the window while this one is being verified.
      scheduleVerification(std::move(op), url, value, startedAt, 0);
      return;
    }
    // Reached when the window already sits within the tolerance, and also when it has vanished
    // from the window list: neither leaves anything to correct.
    finish(std::move(op), value, std::nullopt, startedAt);
    return;
  }
  finish(std::move(op), value, std::move(error), startedAt);
}

// Answer handling B: operations with a window-list or frame callback.
void answerB(PendingOp op, std::optional<WindowHelperChannel::Response> response, std::optional<DomainError> error,
             double startedAt) {
  WindowWriteResult result = writeResult(error);
  if (op.inventoryCompletion) {
    std::optional<WindowHelperWindowList> list;
    if (response) list = response->windows;
    // Taken out and cleared before the call, so the operation passed on to finish() no longer
    // holds it. The bridge is still busy during the call, so anything the callback enqueues waits
    // its turn.
    auto callback = std::move(op.inventoryCompletion);
    op.inventoryCompletion = nullptr;
    callback(result, std::move(list));
  }
  if (op.frameCompletion) {
    std::optional<Rect> frame;
    if (response) frame = response->frame;
    auto callback = std::move(op.frameCompletion);
    op.frameCompletion = nullptr;
    callback(result, frame);
  }
  finish(std::move(op), std::nullopt, std::move(error), startedAt);
}

}  // namespace

// ---- Hooks ------------------------------------------------------------------------------------------------

Hooks& hooks() { return state().hooks; }

void restoreDefaultHooks() {
  Hooks& h = state().hooks;
  // Reduces the helper's response to an integer value. The value stays empty when the result is
  // not a success, and callers judge the outcome by the error, not by a missing value.
  h.send = [](const std::filesystem::path& url, WindowHelperRequest request,
              SendCompletion completion) -> platform::Expected<void, DomainError> {
    return channel(url)->send(std::move(request), [completion = std::move(completion)](
                                                      std::optional<WindowHelperChannel::Response> response,
                                                      std::optional<DomainError> error) {
      std::optional<std::int64_t> value;
      if (response && response->result.isSuccess()) value = response->result.value();
      completion(value, std::move(error));
    });
  };
  h.scriptURL = []() -> std::optional<std::filesystem::path> { return installedScriptURL(applicationScriptsFolder()); };
  h.onScriptMissing = [] { Logger::warning("[SystemEventsWindowBridge] Window control script is not installed"); };
  h.onScriptOutdated = [] { Logger::warning("[SystemEventsWindowBridge] Window control script is outdated"); };
  h.windowInfoProvider = [](WindowID id) -> std::optional<WindowFrameAndLayer> {
    auto* server = platform::Platform::current().windowServer;
    if (!server) return std::nullopt;
    auto list = server->copyWindowList(platform::WindowListOption::includingWindow, id);
    if (!list || list->empty()) return std::nullopt;
    const WindowDict& entry = list->front();
    auto bounds = readBounds(entry);
    auto layer = entry.find(platform::WindowKey::layer);
    // An entry without bounds or without an integer layer is answered like a missing window, so
    // pump() refuses the operation instead of guessing a start frame.
    if (!bounds || layer == entry.end() || !layer->second.integer()) return std::nullopt;
    return WindowFrameAndLayer{*bounds, *layer->second.integer()};
  };
  h.windowListProvider = []() -> std::vector<WindowDict> {
    auto* server = platform::Platform::current().windowServer;
    if (!server) return {};
    auto list = server->copyWindowList(
        platform::WindowListOption::onScreenOnly | platform::WindowListOption::excludeDesktopElements,
        platform::kNullWindowID);
    return list ? std::move(*list) : std::vector<WindowDict>{};
  };
  h.channelLauncher = WindowHelperChannel::defaultLauncher();
}

// ---- Queue ------------------------------------------------------------------------------------------------

bool isSupersedable(std::string_view handler) {
  // For these handlers a later call replaces the target of an earlier one, so a waiting call may
  // be dropped in favour of its successor. Adding a handler whose effects add up would lose work.
  return handler == "setWindowFrame" || handler == "setWindowPosition" || handler == "setWindowSize";
}

OpArguments OpArguments::window(std::optional<WindowID> windowID, std::vector<std::int64_t> values) {
  OpArguments a;
  a.kind = Kind::window;
  // May be empty. pump() then sends a start frame of four zeros without looking a window up, and
  // no readback follows.
  a.windowID = windowID;
  a.values = std::move(values);
  return a;
}
OpArguments OpArguments::application(std::string bundleIdentifier) {
  OpArguments a;
  a.kind = Kind::application;
  a.bundleIdentifier = std::move(bundleIdentifier);
  return a;
}
OpArguments OpArguments::request(WindowHelperRequest request) {
  OpArguments a;
  a.kind = Kind::request;
  a.helperRequest = std::move(request);
  return a;
}
OpArguments OpArguments::none() { return OpArguments{}; }
OpArguments OpArguments::process() {
  OpArguments a;
  a.kind = Kind::process;
  return a;
}

void enqueue(PendingOp op) {
  assertMainThread();
  State& s = state();
  // A new background prepareProcess replaces the waiting ones, whatever process they name, and
  // foreground work clears out waiting background work. Erased operations get no callback; one
  // already in flight has left the queue and is not affected.
  if (op.isBackground && op.handler == "prepareProcess") {
    std::erase_if(s.queue, [](const PendingOp& q) { return q.handler == "prepareProcess"; });
  } else if (!op.isBackground) {
    std::erase_if(s.queue, [](const PendingOp& q) { return q.isBackground; });
  }
  // Just the last entry is compared, which keeps the order of everything before it. With frame and
  // then size waiting for window 7, a new frame write for 7 is appended, because the last entry
  // has another handler; a new size write would replace the waiting one.
  if (isSupersedable(op.handler) && op.arguments.kind == OpArguments::Kind::window && !s.queue.empty()) {
    PendingOp& last = s.queue.back();
    if (last.arguments.kind == OpArguments::Kind::window && last.handler == op.handler &&
        last.targetPID == op.targetPID && last.arguments.windowID == op.arguments.windowID) {
      // The new operation takes its slot before the old callback runs. That callback may enqueue
      // again and change the queue, after which the reference `last` could dangle.
      PendingOp replaced = std::move(last);
      s.queue.back() = std::move(op);
      if (replaced.completion) replaced.completion(WindowWriteResult::superseded, std::nullopt);
      pump();
      return;
    }
  }
  s.queue.push_back(std::move(op));
  pump();
}

void pump() {
  assertMainThread();
  State& s = state();
  // While busy this does nothing, and whatever ends the current operation calls pump() again.
  // Every path that sets isBusy therefore has to clear it and, if operations may still wait, pump.
  if (s.isBusy || s.queue.empty()) return;
  // The gate comes before the pop, so that an operation waiting for the handshake keeps its place
  // and is failed with the others if the script is refused.
  auto url = scriptGate();
  if (!url) return;

  PendingOp op = std::move(s.queue.front());
  s.queue.pop_front();
  // Asked when the operation's turn comes, not when it was enqueued, so work that became pointless
  // while waiting is dropped without a request. The bridge is not busy yet, hence the direct call
  // of pump().
  if (op.shouldExecute && !op.shouldExecute()) {
    deliver(op, WindowWriteResult::superseded);
    pump();
    return;
  }
  // Set before the hooks below are called, so that a nested pump() cannot start a second operation
  // while this one's request is being built.
  s.isBusy = true;
  double startedAt = absoluteNow();

  WindowHelperRequest request;
  const OpArguments& args = op.arguments;
  switch (args.kind) {
    case OpArguments::Kind::window:
      if (!args.windowID) {
        request = {.op = op.handler, .pid = op.targetPID, .from = std::vector<std::int64_t>{0, 0, 0, 0},
                   .values = args.values};
      } else {
        // The start frame is read now, not at enqueue time, because operations that ran earlier
        // may have moved the window.
        auto info = s.hooks.windowInfoProvider(*args.windowID);
        if (!info) {
          // Never the process's first window in its place: that would move the wrong window.
          refuse(std::move(op), bridgeError(1, "The window is no longer in the window list."), startedAt);
          return;
        }
        auto from = WindowHelperRequest::integerFrame(info->frame);
        if (!from) {
          refuse(std::move(op), bridgeError(2, "The window's frame cannot be handed to the window helper."), startedAt);
          return;
        }
        bool suspicion = mayBeFullScreen(info->frame, info->layer, op.targetPID, displayBounds(),
                                         s.hooks.windowListProvider);
        request = {.op = op.handler, .pid = op.targetPID, .from = std::move(*from), .values = args.values,
                   .mayBeFullScreen = suspicion, .readback = op.handler == "setWindowFrame"};
      }
      break;
    case OpArguments::Kind::application:
      request = {.op = op.handler, .bundleID = args.bundleIdentifier};
      break;
    case OpArguments::Kind::request:
      // The prepared request goes out as it is; the operation's own handler and process ID do not
      // enter into it.
      request = args.helperRequest;
      break;
    case OpArguments::Kind::none:
      request = {.op = op.handler};
      break;
    case OpArguments::Kind::process:
      request = {.op = op.handler, .pid = op.targetPID};
      break;
  }

  std::uint64_t epoch = s.epoch;
  platform::Expected<void, DomainError> sent;
  // Copies for the send-failure path: the answer may already own the operation when send returns.
  std::string label = op.label;
  Completion completion = op.completion;
  InventoryCompletion inventoryCompletion = op.inventoryCompletion;
  FrameCompletion frameCompletion = op.frameCompletion;
  // The send hook passes on an integer only. Operations that want a window list or a frame need
  // the full response and so go to the channel directly, which means a replaced send hook does not
  // see them.
  if (!op.inventoryCompletion && !op.frameCompletion) {
    // Read out before the request is moved away in the next statement.
    bool readback = request.readback;
    sent = s.hooks.send(*url, std::move(request),
                        [op = std::move(op), url = *url, readback, startedAt, epoch](
                            std::optional<std::int64_t> value, std::optional<DomainError> error) mutable {
                          // An epoch that no longer matches means reset() has run: the callbacks
                          // hear `failed`, but neither the busy flag nor the queue is touched.
                          if (epoch != state().epoch) return deliver(op, WindowWriteResult::failed);
                          answerA(std::move(op), url, readback, value, std::move(error), startedAt);
                        });
  } else {
    sent = channel(*url)->send(std::move(request),
                               [op = std::move(op), startedAt, epoch](std::optional<WindowHelperChannel::Response> response,
                                                                      std::optional<DomainError> error) mutable {
                                 if (epoch != state().epoch) return deliver(op, WindowWriteResult::failed);
                                 answerB(std::move(op), std::move(response), std::move(error), startedAt);
                               });
  }
  if (!sent) {
    // `op` has been moved into the answer handler by now, so this path works with the copies taken
    // above.
    Logger::warning("[SE] " + label + " helper start failed: " + sent.error().description(), __FILE__, kPump);
    if (completion) completion(WindowWriteResult::failed, std::nullopt);
    if (inventoryCompletion) inventoryCompletion(WindowWriteResult::failed, std::nullopt);
    if (frameCompletion) frameCompletion(WindowWriteResult::failed, std::nullopt);
    s.isBusy = false;
    pump();
  }
}

void finish(PendingOp op, std::optional<std::int64_t> value, std::optional<DomainError> error, double startedAt) {
  assertMainThread();
  State& s = state();
  std::int64_t ms = elapsedMilliseconds(startedAt);
  if (error) {
    Logger::warning("[SE] " + op.label + " ERR=" + error->description() + " in " + std::to_string(ms) + "ms", __FILE__,
                    kFinish);
  } else if (op.isBackground) {
    Logger::info("[SE] window helper " + op.label + " done in " + std::to_string(ms) + "ms", __FILE__, kFinish);
  } else if (!op.verify) {
    Logger::info("[SE] " + op.label + " ok in " + std::to_string(ms) + "ms", __FILE__, kFinish);
  } else {
    std::optional<WindowID> windowID = op.arguments.windowID;
    // The label says what was written; the frame read back for the log comes from the window with
    // this ID and, if that is gone, from the process's front window. The provider runs inside this
    // call, and only if logging is enabled.
    logVerifiedWrite(op.label, *op.verify, ms, op.targetPID, Logger::isDebuggerAttached(),
                     [windowID](pid_t pid) -> std::optional<Rect> {
                       if (windowID)
                         if (auto info = state().hooks.windowInfoProvider(*windowID)) return info->frame;
                       return frontWindowInfo(pid);
                     });
  }
  // The other two callbacks are not called here: answerB() has already served them, and operations
  // from answerA() have none.
  if (op.completion) op.completion(writeResult(error), value);
  // Cleared after the callback, so an operation enqueued inside it just joins the queue, and the
  // pump() below picks the oldest one rather than the newest.
  s.isBusy = false;
  pump();
}

void failAll(WindowWriteResult result) {
  // The queue is moved out first, since a callback may enqueue again: the new operation lands in
  // the fresh queue and is neither failed here nor able to disturb the loop. An operation in
  // flight is not in the queue and is left alone.
  std::deque<PendingOp> taken = std::move(state().queue);
  // A moved-from deque is valid but its contents are unspecified, so it is emptied explicitly.
  state().queue.clear();
  for (auto& op : taken) deliver(op, result);
}

// Picks the smallest write that repairs the frame. Wanted 100,50 800x600 and found 100,50 790x600,
// the width is off by 10 and the position fits, so setWindowSize with 800, 600 is chosen. A wanted
// frame that cannot be rounded gives no correction, which callers treat as a match.
std::optional<FrameCorrection> frameCorrection(const Rect& want, const Rect& actual) {
  auto x = WindowHelperRequest::roundedCoordinate(want.x());
  auto y = WindowHelperRequest::roundedCoordinate(want.y());
  auto w = WindowHelperRequest::roundedCoordinate(want.width());
  auto h = WindowHelperRequest::roundedCoordinate(want.height());
  if (!x || !y || !w || !h) return std::nullopt;
  auto off = [](double actualValue, std::int64_t wanted) {
    // Compared with the rounded target, as that is what a correction would send. A difference of
    // exactly 1 is accepted; 1.5 is not.
    return std::fabs(actualValue - static_cast<double>(wanted)) > 1.0;
  };
  bool sizeOff = off(actual.width(), *w) || off(actual.height(), *h);
  bool positionOff = off(actual.minX(), *x) || off(actual.minY(), *y);
  if (sizeOff && positionOff) return FrameCorrection{"setWindowFrame", {*x, *y, *w, *h}};
  if (positionOff) return FrameCorrection{"setWindowPosition", {*x, *y}};
  if (sizeOff) return FrameCorrection{"setWindowSize", {*w, *h}};
  return std::nullopt;
}

void logVerifiedWrite(std::string_view label, const Rect& want, std::int64_t ms, pid_t targetPID, bool isLoggingEnabled,
                      const FrameProvider& frameProvider) {
  // Returns before the provider is asked, so without logging no window is looked up.
  if (!isLoggingEnabled) return;
  std::optional<Rect> frame = frameProvider ? frameProvider(targetPID) : frontWindowInfo(targetPID);
  auto whole = [](double v) { return std::isfinite(v) ? std::to_string(static_cast<std::int64_t>(v)) : "nan"; };
  std::string readback = "readback ";
  bool matches = false;
  if (frame) {
    readback += whole(frame->x()) + "," + whole(frame->y()) + " " + whole(frame->width()) + "x" + whole(frame->height());
    // Affects the mark in the log line alone. The bounds are strict: 7 off in x still gets the
    // tick, 8 off does not. This is looser than the 1 allowed by frameCorrection().
    matches = std::fabs(frame->minX() - want.minX()) < 8 && std::fabs(frame->minY() - want.minY()) < 8 &&
              std::fabs(frame->width() - want.width()) < 8 && std::fabs(frame->height() - want.height()) < 8;
  } else {
    readback += "nil";
  }
  readback += matches ? " \u2713" : " \u2260target";
  Logger::info("[SE] " + std::string(label) + " ok in " + std::to_string(ms) + "ms \u2014 " + readback, __FILE__,
               kLogVerifiedWrite);
}

std::shared_ptr<WindowHelperChannel> channel(const std::filesystem::path& url) {
  State& s = state();
  if (s.channel && s.channel->url().lexically_normal() == url.lexically_normal()) return s.channel;
  if (s.channel) {
    // Taken out of the state before it is shut down, so that anything running during shutDown()
    // finds no channel instead of a dying one.
    auto old = std::move(s.channel);
    s.channel.reset();
    old->shutDown();
  }
  s.channel = WindowHelperChannel::make(url, s.hooks.channelLauncher ? s.hooks.channelLauncher
                                                                     : WindowHelperChannel::defaultLauncher());
  return s.channel;
}

// Never creates a channel, in contrast to channel(url), so the answer may be null.
std::shared_ptr<WindowHelperChannel> currentChannel() { return state().channel; }

// Ends the helper channel but leaves the queue, the busy flag and the verified path as they are.
// The next send makes a new channel.
void shutDown() {
  State& s = state();
  if (!s.channel) return;
  auto old = std::move(s.channel);
  s.channel.reset();
  old->shutDown();
}

bool isBusy() { return state().isBusy; }
// Counts waiting operations; the one in flight was popped by pump() and is not included.
std::size_t queuedCount() { return state().queue.size(); }
std::vector<std::string> queuedLabels() {
  std::vector<std::string> labels;
  for (const auto& op : state().queue) labels.push_back(op.label);
  return labels;
}

// ---- Version handshake --------------------------------------------------------------------------------------

std::optional<std::filesystem::path> verifiedScriptURL() { return state().verifiedScriptURL; }

// For integers this means at least the required version: were 5 required, 4 > 4 fails and 5 > 4
// passes. No version at all is incompatible.
bool isCompatible(std::optional<std::int64_t> version) { return version && *version > requiredScriptVersion - 1; }

HandshakeOutcome handshakeOutcome(std::optional<std::int64_t> version, const std::optional<DomainError>& error) {
  if (!error) return isCompatible(version) ? HandshakeOutcome::compatible() : HandshakeOutcome::outdated();
  // A script that does not know the version request answers with this status, so it counts as
  // outdated and the user can be told to reinstall. Other errors say nothing about the version and
  // keep their own result.
  for (std::int64_t code : error->statusCodes())
    if (code == WindowHelperProtocol::eventNotHandled) return HandshakeOutcome::outdated();
  return HandshakeOutcome::failed(writeResult(error));
}

void verifyScriptVersion(const std::filesystem::path& url) {
  assertMainThread();
  State& s = state();
  // Holds the queue while the version request is out. Set before sending, because the answer may
  // arrive before send() returns.
  s.isBusy = true;
  double startedAt = absoluteNow();
  std::uint64_t epoch = s.epoch;
  auto sent = s.hooks.send(url, WindowHelperRequest::version(),
                           [url, startedAt, epoch](std::optional<std::int64_t> version, std::optional<DomainError> error) {
                             State& st = state();
                             // Nothing is delivered for an old epoch: the handshake has no
                             // callbacks of its own, and reset() already failed the operations
                             // that waited for it.
                             if (epoch != st.epoch) return;
                             // Cleared before the outcome is handled, so that pump() can go on,
                             // and so that an operation enqueued from a failed one's callback can
                             // start by itself.
                             st.isBusy = false;
                             std::int64_t ms = elapsedMilliseconds(startedAt);
                             HandshakeOutcome outcome = handshakeOutcome(version, error);
                             switch (outcome.kind()) {
                               case HandshakeOutcome::Kind::compatible:
                                 Logger::info("[SE] window helper version " + std::to_string(*version) + " checked in " +
                                                  std::to_string(ms) + "ms",
                                              __FILE__, kVerifyScriptVersion);
                                 // Has to precede pump(): the gate would otherwise find the path
                                 // unverified and start another handshake.
                                 st.verifiedScriptURL = url;
                                 pump();
                                 break;
                               case HandshakeOutcome::Kind::outdated:
                                 Logger::warning("[SE] window helper version " +
                                                 (version ? std::to_string(*version) : std::string("nil")) + " below " +
                                                 std::to_string(requiredScriptVersion) + ": " +
                                                     (error ? error->description() : std::string("no error")),
                                                 __FILE__, kVerifyScriptVersion);
                                 // The path is not recorded, so the next enqueued operation
                                 // repeats the handshake and an updated script is picked up.
                                 failAllAndReport(WindowWriteResult::scriptMissing, st.hooks.onScriptOutdated);
                                 break;
                               case HandshakeOutcome::Kind::failed:
                                 Logger::warning("[SE] window helper version check failed: " +
                                                     (error ? error->description() : std::string("no error")),
                                                 __FILE__, kVerifyScriptVersion);
                                 // The script may be fine, so the outdated hook is not called; the
                                 // waiting operations just receive the result the error maps to.
                                 failAll(outcome.result());
                                 break;
                             }
                           });
  if (!sent) {
    Logger::warning("[SE] window helper start failed: " + sent.error().description(), __FILE__, kVerifyScriptVersion);
    s.isBusy = false;
    failAll(WindowWriteResult::failed);
  }
}

void internal::forgetVerifiedScript() { state().verifiedScriptURL.reset(); }

// ---- Reset --------------------------------------------------------------------------------------------------

void reset() {
  State& s = state();
  // Raised first, so that answers arriving during the steps below already count as old. An
  // operation in flight is not in the queue; it hears `failed` when its answer comes in.
  ++s.epoch;
  s.readbackTimer.cancel();
  failAll(WindowWriteResult::failed);
  s.isBusy = false;
  // Drops what the callbacks of the failed operations may have enqueued in the meantime, so that
  // nothing waits across the reset.
  s.queue.clear();
  if (s.channel) {
    auto old = std::move(s.channel);
    s.channel.reset();
    old->shutDown();
  }
  s.verifiedScriptURL.reset();
  internal::resetActivationObserver();
  restoreDefaultHooks();
}

}  // namespace quillmere::SystemEventsWindowBridge
