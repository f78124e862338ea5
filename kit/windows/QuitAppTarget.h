// QuitAppTarget: which application is to quit (process and bundle identifier) and the operation that asks
// it to, as the quit action and the switcher pass it around; the rule that refuses this program and the
// Finder; and the two quit operations: the accessibility flavour's direct termination request, and the
// System Events flavour's request through the helper script, which then waits up to 1 s for the exit.
//
//   QuitAppTarget target{pid, bundleID, [app] { return QuitAppTarget::terminate(app); }};
//   if (target.isQuittable(ownBundleID)) outcome = co_await target.quit();
//
// Main thread. Every failure is an outcome, never an exception. The wait polls every 50 ms on the loop's
// timers against a deadline on the continuous clock.
#pragma once

#include <sys/types.h>

#include <functional>
#include <optional>
#include <string>
#include <variant>

#include "core/backends/WindowHelperWindowList.h"
#include "core/backends/WindowWriteResult.h"
#include "platform/appkit/RunningApplication.h"
#include "platform/runloop/Task.h"

namespace quillmere {

struct QuitAppTarget {
  class Outcome {
   public:
    enum class Kind { severalInstances, notSent, requested, exited, stillRunning };

    // More than one application with the identifier runs; nothing was sent. The name is the target's.
    static Outcome severalInstances(std::optional<std::string> name) {
      return Outcome(Kind::severalInstances, std::move(name), WindowWriteResult::success);
    }
    static Outcome notSent(WindowWriteResult reason) { return Outcome(Kind::notSent, std::nullopt, reason); }
    static Outcome requested() { return Outcome(Kind::requested, std::nullopt, WindowWriteResult::success); }
    static Outcome exited() { return Outcome(Kind::exited, std::nullopt, WindowWriteResult::success); }
    static Outcome stillRunning() { return Outcome(Kind::stillRunning, std::nullopt, WindowWriteResult::success); }

    Kind kind() const { return kind_; }
    const std::optional<std::string>& applicationName() const { return name_; }
    // The reason of notSent; success for the other kinds.
    WindowWriteResult reason() const { return reason_; }

    friend bool operator==(const Outcome& a, const Outcome& b) {
      if (a.kind_ != b.kind_) return false;
      if (a.kind_ == Kind::severalInstances) return a.name_ == b.name_;
      if (a.kind_ == Kind::notSent) return a.reason_ == b.reason_;
      return true;
    }

   private:
    Outcome(Kind kind, std::optional<std::string> name, WindowWriteResult reason)
        : kind_(kind), name_(std::move(name)), reason_(reason) {}
    Kind kind_;
    std::optional<std::string> name_;
    WindowWriteResult reason_;
  };

  using Quit = std::function<platform::Task<Outcome>()>;
  using ShouldExecute = std::function<bool()>;

  static constexpr double exitWait = 1.0;      // seconds after the request was accepted
  static constexpr double exitPollInterval = 0.05;

  pid_t processIdentifier{0};
  std::optional<std::string> bundleIdentifier;
  Quit quit;

  // False for this program's process, for this program's bundle identifier and for the Finder; true for a
  // target without a bundle identifier in another process. Exact, case-sensitive comparisons.
  bool isQuittable(const std::optional<std::string>& ownBundleIdentifier) const;

  // Asks the application to terminate: requested when it took the request, else notSent(failed). No wait.
  static platform::Task<Outcome> terminate(platform::RunningApplicationRef application);
  // Through the helper script (by the window's token when an identity is given), then waits for the exit.
  static platform::Task<Outcome> quitAndWait(std::optional<std::string> bundleIdentifier,
                                             platform::RunningApplicationRef application,
                                             std::optional<WindowHelperWindowFacts> identity, pid_t pid,
                                             ShouldExecute shouldExecute);
};

}  // namespace quillmere
