// SwitcherServerWindow: one entry of the window server's list as the switcher reads it, for the windows
// on other desktops and the recency order's seed.
#pragma once

#include <cstdint>

namespace quillmere {

struct SwitcherServerWindow {
  std::uint32_t windowID{0};
  std::int32_t pid{0};
  int layer{0};            // 0 when the entry has none
  bool isOnScreen{false};  // false when the entry has none
  friend bool operator==(const SwitcherServerWindow&, const SwitcherServerWindow&) = default;
};

}  // namespace quillmere
