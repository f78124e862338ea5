/*
 * Holds the table of built-in cycles and answers questions about it by action id. The table is
 * built on first use and then only read; the id set is derived from it once, and name lookup walks
 * it directly. Adding a cycle to the table is therefore enough for both lookups to find it.
 */
#include "kit/vocabulary/BuiltinCycle.h"

#include <unordered_set>

#include "platform/Platform.h"
#include "platform/foundation/Localizer.h"

namespace quillmere {

std::vector<ActionID> BuiltinCycle::defaultMemberIDs() const {
  std::vector<ActionID> ids;
  ids.reserve(defaultMembers.size());
  // The table stores bare preset names, so "leftHalf" becomes "layout.place.preset.leftHalf" here.
  for (const auto& m : defaultMembers) ids.emplace_back(std::string(ActionID::presetPrefix) + m);
  return ids;
}

const std::vector<BuiltinCycle>& BuiltinCycle::all() {
  // Row order is the sort order, so inserting a row in the middle shifts the index of those after
  // it. A member may occur twice: "left" returns to leftHalf between the third and the two thirds,
  // so a member's id alone does not give its position in the cycle.
  static const std::vector<BuiltinCycle> cycles{
      {"maximize", "Cycle Maximize", {"fill", "almostMaximize", "center"}},
      {"center", "Cycle Center", {"horizontalCenterHalf", "horizontalCenterThird", "horizontalCenterHalf", "centerTwoThirds"}},
      {"left", "Cycle Left", {"leftHalf", "leftThird", "leftHalf", "leftTwoThirds"}},
      {"right", "Cycle Right", {"rightHalf", "rightThird", "rightHalf", "rightTwoThirds"}},
      {"top", "Cycle Top", {"topHalf", "topThird", "topHalf", "topTwoThirds"}},
      {"bottom", "Cycle Bottom", {"bottomHalf", "bottomThird", "bottomHalf", "bottomTwoThirds"}},
      {"left-right", "Cycle Left to Right",
       {"leftTwoThirds", "leftHalf", "leftThird", "rightThird", "rightHalf", "rightTwoThirds"}},
      {"right-left", "Cycle Right to Left",
       {"rightTwoThirds", "rightHalf", "rightThird", "leftThird", "leftHalf", "leftTwoThirds"}},
      {"top-bottom", "Cycle Top to Bottom",
       {"topTwoThirds", "topHalf", "topThird", "bottomThird", "bottomHalf", "bottomTwoThirds"}},
      {"bottom-top", "Cycle Bottom to Top",
       {"bottomTwoThirds", "bottomHalf", "bottomThird", "topThird", "topHalf", "topTwoThirds"}},
      {"halves-horizontal", "Cycle Horizontal Halves", {"leftHalf", "rightHalf"}},
      {"halves-vertical", "Cycle Vertical Halves", {"topHalf", "bottomHalf"}},
  };
  return cycles;
}

bool BuiltinCycle::isBuiltinCycleID(std::string_view actionID) {
  static const std::unordered_set<std::string> ids = [] {
    std::unordered_set<std::string> set;
    for (const auto& c : all()) set.insert(c.actionID().rawValue());
    return set;
  }();
  return ids.count(std::string(actionID)) > 0;
}

std::optional<std::string> BuiltinCycle::localizedName(std::string_view actionID) {
  for (const BuiltinCycle& cycle : all()) {
    if (cycle.actionID().rawValue() != actionID) continue;
    // Without an installed platform or a localizer the English name is returned, so this can be
    // called before either is set up.
    if (platform::Platform::installed() && platform::Platform::current().localizer) {
      std::string text = platform::Platform::current().localizer->string(cycle.name, "", "Built-in cycle name");
      if (!text.empty()) return text;
    }
    return cycle.name;
  }
  return std::nullopt;
}

}  // namespace quillmere
