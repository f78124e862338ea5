// WindowActivator: brings another application's window forward with Accessibility: activates the owning
// application, makes the window its focused and main window and raises it, and skips the work when the
// window is already the active front window. It remembers its last check for 0.1 s and the windows whose
// activation is under way, and answers repeated requests from that memory.
//
// One process-wide instance (shared()), main thread only. Nothing here waits; the 0.1 s memory is measured
// on the loop clock's uptime.
#pragma once

#include <cstdint>
#include <optional>
#include <set>

#include "kit/windows/Window.h"

namespace quillmere {

class WindowActivator {
 public:
  static constexpr double cacheValidityDuration = 0.1;  // seconds

  struct CheckedWindow {
    std::uint32_t windowID{0};
    bool active{false};
    double time{0};  // seconds of uptime
  };

  static WindowActivator& shared();

  // Brings the window forward; with `force`, also when it seems to be in front already.
  void activate(const Window& window, bool force);
  // Whether the window is not yet the active front window.
  bool needsActivation(const Window& window);

  const std::set<std::uint32_t>& activatingWindows() const { return activatingWindows_; }
  const std::optional<CheckedWindow>& lastCheckedWindow() const { return lastCheckedWindow_; }
  // Forgets the memory (tests).
  void reset();

 private:
  // Ids whose activation is on the stack now; empty whenever no activation runs.
  std::set<std::uint32_t> activatingWindows_;
  // Overwritten by every activation and every check that reaches the backing test; stale after 0.1 s.
  std::optional<CheckedWindow> lastCheckedWindow_;
};

}  // namespace quillmere
