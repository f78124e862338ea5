// WindowHelperChannel: the program's side of the conversation with one window helper script. It starts
// the helper on demand, numbers every request, keeps it pending until the answer with its number arrives,
// fails it after the op's time-out, resends read-only lookups once when the helper dies, retires a helper
// that has been idle for 1 second and fails everything outstanding when it is shut down.
//
//   auto channel = WindowHelperChannel::make(scriptPath);
//   channel->send(WindowHelperRequest::ping(), [](auto response, auto error) { ... });  // main loop, once
//
// Every request that send() accepted completes exactly once, on the main loop: with the answer on a
// success answer; with an error on a failure answer (status-code domain, the helper's number and
// message), a locked console (sessionUnavailableError()), a time-out (-1712), the helper's end (domain
// "Quillmere.WindowHelper", code 1), a shut-down (code 2) or a request that cannot be encoded (-50, on the
// next turn). A helper that cannot start makes send() fail and records nothing.
//
// Bounded input: an answer line over 16 MiB retires the helper as if it had ended. Answers that do not
// decode, answers with an unknown or already answered id and output of a replaced helper are dropped.
//
// Time: time-outs and the idle retirement are timers on the main loop (uptime); the idle test compares the
// continuous clock. Threads: main loop only (asserted).
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/backends/DomainError.h"
#include "core/backends/WindowHelperLineFramer.h"
#include "core/backends/WindowHelperProcess.h"
#include "core/backends/WindowHelperProtocol.h"
#include "core/backends/WindowHelperRequest.h"
#include "platform/foundation/Expected.h"
#include "platform/runloop/MainLoop.h"

namespace quillmere {

class WindowHelperChannel : public std::enable_shared_from_this<WindowHelperChannel> {
 public:
  using Response = WindowHelperProtocol::Response;
  using Completion = std::function<void(std::optional<Response>, std::optional<DomainError>)>;
  using ValueCompletion = std::function<void(std::optional<std::int64_t>, std::optional<DomainError>)>;
  using Launcher = std::function<platform::Expected<std::shared_ptr<WindowHelperProcess>, DomainError>(
      const std::filesystem::path& url, WindowHelperProcessEvents events)>;
  using Timeout = std::function<platform::Duration(std::string_view op)>;

  static constexpr const char* errorDomain = "Quillmere.WindowHelper";
  enum class ErrorCode : int { exited = 1, shutDown = 2 };
  static constexpr double idleTime = 1.0;  // seconds

  // domain "Quillmere.WindowHelper.Session", code 1, "The console session is unavailable."; made once.
  static const DomainError& sessionUnavailableError();
  // The channel's own error of `code`: its domain, the raw value, no user info.
  static DomainError channelError(ErrorCode code);
  // "version", "ping", "prepareProcess", "listWindows": read-only lookups, resent once after a helper end.
  static bool isLookup(std::string_view op);
  // A user script task of the platform's launcher, for scripts in the Application Scripts folder only.
  static Launcher defaultLauncher();
  // 5 s for "version" and "ping", 30 s for every other op.
  static platform::Duration defaultTimeout(std::string_view op);

  // A channel in the idle state (no helper yet). Without a loop, the installed platform's main loop.
  static std::shared_ptr<WindowHelperChannel> make(std::filesystem::path url, Launcher launcher = defaultLauncher(),
                                                   Timeout timeout = defaultTimeout, platform::MainLoop* loop = nullptr);
  ~WindowHelperChannel();
  WindowHelperChannel(const WindowHelperChannel&) = delete;
  WindowHelperChannel& operator=(const WindowHelperChannel&) = delete;

  // Sends `request` with the next id; fails only when the helper is not running and cannot be started.
  platform::Expected<void, DomainError> send(WindowHelperRequest request, Completion completion);
  // The same for operations that answer one number: the success value, none on a failure.
  platform::Expected<void, DomainError> sendForValue(WindowHelperRequest request, ValueCompletion completion);
  // Ends the helper and fails everything pending with code 2, in ascending id order, after the helper was
  // told to end. The channel stays usable: the next send starts a new helper.
  void shutDown();

  const std::filesystem::path& url() const { return url_; }
  bool isRunning() const { return static_cast<bool>(process_); }
  std::size_t pendingCount() const { return pending_.size(); }
  // The current helper incarnation's number; grows at every start, end, retirement and shut-down.
  std::int64_t generation() const { return generation_; }

  struct Token {};  // make_shared access
  WindowHelperChannel(Token, std::filesystem::path url, Launcher launcher, Timeout timeout, platform::MainLoop& loop);

 private:
  struct Pending {
    WindowHelperRequest request;
    std::string line;  // the encoded request, written again on a resend
    Completion completion;
    std::int64_t generation{0};
    bool resent{false};
    platform::ScopedTimer timeout;
    platform::PendingWork owed;
  };

  platform::Expected<std::int64_t, DomainError> ensureProcess();
  void transmit(std::int64_t id);
  void receive(const std::string& chunk, std::int64_t generation);
  void handleLine(const std::string& line, std::int64_t generation);
  void armIdleRetirement();
  void idleCheck();
  void timedOut(std::int64_t id, std::int64_t generation);
  void helperExited(std::int64_t generation);
  platform::Duration now() const;

  std::filesystem::path url_;
  Launcher launcher_;
  Timeout timeout_;
  platform::MainLoop& loop_;
  std::shared_ptr<WindowHelperProcess> process_;
  std::int64_t generation_{0};
  WindowHelperLineFramer framer_;
  std::int64_t nextID_{0};
  std::map<std::int64_t, Pending> pending_;  // ascending ids
  platform::ScopedTimer idleTimer_;
  std::int64_t idleGeneration_{0};
  platform::Duration lastActivity_{0};  // continuous clock
};

}  // namespace quillmere
