// SwitcherRecencyOrder: the switcher's most-recently-used order of windows and applications, and the
// sorting of a session's items by it. The recency tracker changes it from activations, focus changes and
// the window server's stacking order. Value; main thread.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "kit/switcher/SwitcherSession.h"

namespace quillmere {

struct SwitcherRecencyOrder {
  std::vector<std::uint32_t> windows;                 // most recent first, no repeats
  std::vector<std::int32_t> apps;                     // most recent first, no repeats
  std::map<std::uint32_t, std::int32_t> windowApps;  // keys: exactly the ids of `windows`

  friend bool operator==(const SwitcherRecencyOrder&, const SwitcherRecencyOrder&) = default;

  // Appends the windows and applications not yet known, in the given (window, process) order.
  void seed(const std::vector<std::pair<std::uint32_t, std::int32_t>>& entries);
  // The application first, and its most recent window first.
  void noteAppActivated(std::int32_t pid);
  // In the front application, the window goes first; in a background one, only ahead of its own
  // application's windows.
  void noteWindowFocused(std::uint32_t windowID, std::int32_t pid, bool isFrontmost);
  // Forgets the application and every window of it.
  void removeApp(std::int32_t pid);
  // Keeps only these windows; applications keep their places.
  void prune(const std::set<std::uint32_t>& keeping);

  // By window recency, then application recency, then the given order; unknowns go last.
  std::vector<SwitcherItem> ordered(std::vector<SwitcherItem> items) const;
  std::vector<std::int32_t> orderedApps(std::vector<std::int32_t> pids) const;
};

}  // namespace quillmere
