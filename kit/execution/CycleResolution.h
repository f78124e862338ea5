// CycleResolution: which member of a cycle to run now on a window. The members come from the library
// snapshot; the window's history says which layout it holds now (and the one before), so that repeated
// triggers step through the members, restart when the user moved the window away from the last layout,
// and step correctly through members that repeat. Resolution never fails loudly: any missing piece gives
// none, and the caller decides what none means. Main thread (window frames and the history).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "kit/execution/Action.h"
#include "kit/vocabulary/ActionID.h"
#include "kit/windows/Window.h"
#include "platform/foundation/Geometry.h"

namespace quillmere {

struct CycleResolution {
  // A non-cycle action unchanged; a cycle's next member for the window, none when the cycle feature is
  // off or nothing qualifies. A System Events window is resolved without a frame test.
  static std::optional<Action> resolveAction(const Action& action, const WindowRef& window,
                                             std::optional<platform::Rect> frame);
  // The member to run for the cycle id (without its prefix), the window id and a frame to test.
  static std::optional<Action> nextMemberAction(const std::string& cycleID, std::optional<std::uint32_t> windowID,
                                                std::optional<platform::Rect> frame);
  // The member id after the window's latest layout, matching repeated members by the layout before it.
  static std::optional<ActionID> nextMemberID(const std::vector<ActionID>& members, const std::optional<ActionID>& last,
                                              const std::optional<ActionID>& previous);
};

}  // namespace quillmere
