/*
 * Sorts action IDs by prefix alone: custom layouts and workspaces count as user content at once,
 * cycles only when they are not built in, others never.
 */
#include "kit/library/store/TolerantFetch.h"

#include "kit/execution/ActionID.h"
#include "kit/execution/BuiltinCycle.h"

namespace quillmere {

bool isUserContentActionID(std::string_view actionID) {
  auto starts = [&](std::string_view prefix) { return actionID.substr(0, prefix.size()) == prefix; };
  if (starts(ActionID::customLayoutPrefix) || starts(ActionID::workspacePrefix)) return true;
  if (starts(ActionID::cyclePrefix)) return !BuiltinCycle::isBuiltinCycleID(actionID);
  return false;
}

}  // namespace quillmere
