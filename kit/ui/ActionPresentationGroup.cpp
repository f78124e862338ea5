/*
 * Maps groups to their stored names and titles through one table, sorts actions into groups, and
 * works out the picker grid's columns. The table is read by the group's numeric value, and the
 * reverse lookup searches with the same names, so both directions stay in step. The column width
 * builds on the column count, so a caller gets matching figures by passing the same width to both.
 */
#include "kit/ui/ActionPresentationGroup.h"

#include <algorithm>
#include <cmath>

#include "kit/vocabulary/Localized.h"

namespace quillmere {

namespace {

struct GroupText {
  std::string_view raw, key, english, comment;
};

// One row per group, in the enum's order: the group's value is the index, so moving a row would
// give groups each other's names.
constexpr GroupText kTexts[] = {
    {"layouts", "presentationGroup.layouts", "Layouts", "Layouts group"},
    {"adjustments", "presentationGroup.adjustments", "Adjustments", "Adjustments group"},
    {"window", "presentationGroup.window", "Window", "Window group"},
    {"display", "presentationGroup.display", "Display", "Display group"},
    {"restore", "presentationGroup.restore", "Restore", "Restore group"},
    {"focus", "presentationGroup.focus", "Focus", "Focus group"},
    {"workspaces", "presentationGroup.workspaces", "Workspaces", "Workspaces group"},
};

}  // namespace

std::string_view ActionPresentationGroups::rawValue(ActionPresentationGroup group) {
  return kTexts[static_cast<std::size_t>(group)].raw;
}

std::optional<ActionPresentationGroup> ActionPresentationGroups::fromRawValue(std::string_view raw) {
  // Compares whole strings, case included, and answers none when nothing matches.
  for (auto g : allCases)
    if (rawValue(g) == raw) return g;
  return std::nullopt;
}

std::string ActionPresentationGroups::title(ActionPresentationGroup group) {
  const auto& t = kTexts[static_cast<std::size_t>(group)];
  return appshell::localized(t.key, t.english, t.comment);
}

ActionPresentationGroup ActionPresentationGroups::of(const Action& action) {
  switch (action.kind()) {
    case Action::Kind::layout: {
      const LayoutAction& layout = *action.layout();
      // Resizes and nudges arrive as layout actions, so they must be picked out before the general
      // answer.
      if (layout.resize()) return ActionPresentationGroup::adjustments;
      if (const MoveAction* move = layout.move(); move && move->nudge()) return ActionPresentationGroup::adjustments;
      return ActionPresentationGroup::layouts;
    }
    case Action::Kind::cycle:
      return ActionPresentationGroup::layouts;
    case Action::Kind::windowControl:
    case Action::Kind::quick:
      return ActionPresentationGroup::window;
    case Action::Kind::screen:
      return ActionPresentationGroup::display;
    case Action::Kind::restore:
      return ActionPresentationGroup::restore;
    case Action::Kind::focus:
      return ActionPresentationGroup::focus;
    case Action::Kind::workspace:
      return ActionPresentationGroup::workspaces;
  }
  return ActionPresentationGroup::layouts;
}

int ActionPickerGridColumns::count(double width) {
  // n columns have n - 1 gaps, so one spacing is added to the width to count a gap per column. For
  // 520 points, 532 / 172 is 3.09, giving 3 columns.
  const int n = static_cast<int>(std::floor((width + spacing) / (minimumWidth + spacing)));
  // A width of 100 would give 0 columns, and columnWidth divides by this count.
  return std::max(1, n);
}

double ActionPickerGridColumns::columnWidth(double width) {
  const int n = count(width);
  const double w = (width - spacing * (n - 1)) / n;
  // At 520 points, (520 - 24) / 3 gives about 165.3. At 500 there are 2 columns of 244 before the
  // clamp, which holds them to 220.
  return std::clamp(w, minimumWidth, maximumWidth);
}

}  // namespace quillmere
