// ActionPresentationGroup: the seven groups into which the action pickers sort actions (layouts,
// adjustments, window, display, restore, focus, workspaces), each with its localised title, and the
// column set the picker grids share. Values.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "kit/execution/Action.h"

namespace quillmere {

enum class ActionPresentationGroup : std::uint8_t { layouts, adjustments, window, display, restore, focus, workspaces };

struct ActionPresentationGroups {
  static constexpr std::array<ActionPresentationGroup, 7> allCases{
      ActionPresentationGroup::layouts, ActionPresentationGroup::adjustments, ActionPresentationGroup::window,
      ActionPresentationGroup::display, ActionPresentationGroup::restore,     ActionPresentationGroup::focus,
      ActionPresentationGroup::workspaces};
  static std::string_view rawValue(ActionPresentationGroup group);
  // Exact: "Layouts" names no group.
  static std::optional<ActionPresentationGroup> fromRawValue(std::string_view raw);
  // "presentationGroup.<raw>" in the main table, else the English title.
  static std::string title(ActionPresentationGroup group);
  // The group of an action, by its kind alone: a nudge is an adjustment although it is a move.
  static ActionPresentationGroup of(const Action& action);
};

// The picker grids' one adaptive column: 160 to 220 pt wide, 12 pt apart.
struct ActionPickerGridColumns {
  static constexpr double minimumWidth = 160;
  static constexpr double maximumWidth = 220;
  static constexpr double spacing = 12;
  // How many columns a grid of this width shows (at least one).
  static int count(double width);
  // The width of each of those columns.
  static double columnWidth(double width);
};

}  // namespace quillmere
