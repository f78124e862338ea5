// SimWindowHelper: the stand-in for the window helper script on the simulated desktop. It speaks the
// helper's line protocol (one JSON request per line in, one JSON answer per line out) and carries out the
// operations on the sim::Desktop as System Events would: writes go through the applications' rules
// (Desktop::requestWindowPosition / requestWindowSize), full-screen exits take the window's transition
// time, tokens are [pid, launch time, window number].
//
// Knobs for tests and scripts: the version it answers (none: "version" is unknown, as in a script that
// predates it), a locked console, Automation or Accessibility refused, and answers that never come.
// Main thread; answers are delivered through the callback given to handleLine.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/runloop/MainLoop.h"
#include "platform/sim/Desktop.h"

namespace quillmere::sim {

class SimWindowHelper {
 public:
  struct Settings {
    std::optional<std::int64_t> version{13};
    bool consoleLocked{false};
    bool automationPermitted{true};
    bool accessibilityPermitted{true};
    bool answers{true};  // false: requests are read and never answered
  };

  explicit SimWindowHelper(Desktop& desktop) : desktop_(desktop) {}

  Settings& settings() { return settings_; }
  const Settings& settings() const { return settings_; }

  // Handles one request line (without its line feed): `answer` receives the answer line (with its line
  // feed) after `delay` of virtual time; a blank line gets no answer.
  using Answer = std::function<void(std::string line, Duration delay)>;
  void handleLine(const std::string& line, const Answer& answer);

 private:
  Desktop& desktop_;
  Settings settings_;
};

}  // namespace quillmere::sim
