// The analytics names of actions and gestures: the feature key that action events and configuration
// values carry ("left_half", "custom_layout", "focus_next_in_stack", "cycle", ...), the grid details of a
// placement on a custom or inline grid, and the snake_case name of each gesture.
//
// An action is described here by AnalyticsAction: its id, which names every fixed action and family
// exactly, plus the grid rectangle a custom placement carries (an inline placement's id spells its
// rectangle out). The execution engine's Action converts to it. Pure; any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>

#include "core/appearance/GridRect.h"
#include "kit/vocabulary/ActionID.h"
#include "kit/vocabulary/AnalyticsVocabulary.h"
#include "kit/vocabulary/GestureVocabulary.h"

namespace quillmere {

struct AnalyticsAction {
  ActionID id;
  // The rectangle of a custom placement (and of an inline one, when the caller has it at hand).
  std::optional<GridRect> gridRect;

  AnalyticsAction() = default;
  explicit AnalyticsAction(ActionID actionID, std::optional<GridRect> rect = std::nullopt)
      : id(std::move(actionID)), gridRect(rect) {}

  bool isCycle() const { return id.hasPrefix(ActionID::cyclePrefix); }

  // The feature key: none for an id that no action formats to (an unknown preset name, a stray family).
  std::optional<std::string> analyticsName() const;
  // {"grid_x", "grid_y", "grid_width", "grid_height"} of a custom or inline placement; empty otherwise
  // (and for an inline id whose rectangle does not parse, when none was given).
  AnalyticsProperties analyticsProperties() const;

  friend bool operator==(const AnalyticsAction&, const AnalyticsAction&) = default;
};

// The rectangle spelled by an inline placement id ("layout.place.inline.0.0.6.12"); none when the id is
// not one or its four numbers do not parse.
std::optional<GridRect> inlinePlacementRect(std::string_view actionID);

// snakeCased of a preset's name, from the table made once for all 64 presets; none for other names.
std::optional<std::string> presetAnalyticsName(std::string_view presetName);

// "layout.cycle." + the slug of every built-in cycle, made once.
const std::unordered_set<std::string>& builtinCycleActionIDs();

// "swipe_left", ..., "magnify_out_second_stage", "magnify_in_second_stage", ..., "force_click".
std::string_view analyticsName(GestureType gesture);

}  // namespace quillmere
