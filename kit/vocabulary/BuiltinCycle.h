// The twelve built-in cycles: each a slug, an English name and its default members (preset placements,
// repeats kept). Every library holds them under "layout.cycle." + slug; resolution of a cycle to the
// member to run belongs to the execution engine.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kit/vocabulary/ActionID.h"

namespace quillmere {

struct BuiltinCycle {
  std::string slug;
  std::string name;
  std::vector<std::string> defaultMembers;  // preset names ("leftHalf", ...)

  ActionID actionID() const { return ActionID(std::string(ActionID::cyclePrefix) + slug); }
  // "layout.place.preset." + each member, in order.
  std::vector<ActionID> defaultMemberIDs() const;

  // In their fixed order; the index is the cycle's sort order among the built-ins.
  static const std::vector<BuiltinCycle>& all();
  // Whether `actionID` is "layout.cycle." + the slug of one of them (exact text).
  static bool isBuiltinCycleID(std::string_view actionID);
  // The localised name of the built-in cycle with that id: the English name is the key, with an empty
  // default (an untranslated name shows the English name); none for any other id.
  static std::optional<std::string> localizedName(std::string_view actionID);
};

}  // namespace quillmere
