/*
 * Maps action ids and gestures to the fixed words that analytics events carry. An id is matched by
 * family prefix, and the rest of it is then checked against the names that family knows; ids
 * outside those families are looked up whole in a small table. Placements on a custom or inline
 * grid also yield their rectangle as properties, taken from the caller or parsed out of the id.
 * The lookup tables are built on first use and not changed afterwards.
 */
#include "kit/vocabulary/AnalyticsActionNames.h"

#include <charconv>
#include <iterator>
#include <unordered_map>
#include <vector>

#include "kit/vocabulary/BuiltinCycle.h"
#include "kit/vocabulary/PresetLayout.h"

namespace quillmere {

namespace {

constexpr std::string_view inlinePrefix = "layout.place.inline.";

bool contains(const std::vector<std::string>& names, std::string_view name) {
  for (const auto& n : names)
    if (n == name) return true;
  return false;
}

// The suffix after `prefix`, when `id` has that prefix.
std::optional<std::string_view> suffix(std::string_view id, std::string_view prefix) {
  // substr stops at the end of a short id, so that simply fails to match. An id equal to the
  // prefix gives an empty suffix, which still counts as a match.
  if (id.substr(0, prefix.size()) != prefix) return std::nullopt;
  return id.substr(prefix.size());
}

std::optional<std::string> resizeName(std::string_view step) {
  if (step == "larger") return "resize_larger";
  if (step == "smaller") return "resize_smaller";
  for (const char* s : {"scaleUp", "scaleDown", "largerWidth", "smallerWidth", "largerHeight", "smallerHeight"})
    if (step == s) return snakeCased(step);
  return std::nullopt;
}

std::optional<std::string> fixedName(std::string_view id) {
  // The keys and values are views of string literals, which live as long as the program.
  static const std::unordered_map<std::string_view, std::string_view> names{
      {"layout.move.macOSCenter", "macos_center"},
      {"core.fullscreen.entireScreen", "fullscreen"},
      {"core.window.minimize", "minimize"},
      {"core.window.closeWindow", "close_window"},
      {"core.restore.undo", "undo"},
      {"core.restore.initialFrame", "restore_initial_frame"},
      {"core.quick.hide", "hide_app"},
      {"core.quick.minimizeOthers", "minimize_others"},
      {"core.quick.minimizeAll", "minimize_all"},
      {"core.quick.quitApp", "quit_app"},
  };
  auto it = names.find(id);
  if (it == names.end()) return std::nullopt;
  return std::string(it->second);
}

}  // namespace

std::optional<std::string> presetAnalyticsName(std::string_view presetName) {
  static const std::unordered_map<std::string, std::string> table = [] {
    std::unordered_map<std::string, std::string> t;
    for (const auto& name : presetLayoutNames()) t.emplace(name, snakeCased(name));
    return t;
  }();
  auto it = table.find(std::string(presetName));
  if (it == table.end()) return std::nullopt;
  return it->second;
}

const std::unordered_set<std::string>& builtinCycleActionIDs() {
  static const std::unordered_set<std::string> ids = [] {
    std::unordered_set<std::string> s;
    for (const auto& cycle : BuiltinCycle::all()) s.insert(cycle.actionID().rawValue());
    return s;
  }();
  return ids;
}

std::optional<GridRect> inlinePlacementRect(std::string_view actionID) {
  auto rest = suffix(actionID, inlinePrefix);
  if (!rest) return std::nullopt;
  std::int64_t parts[4];
  std::string_view text = *rest;
  for (int i = 0; i < 4; ++i) {
    auto dot = text.find('.');
    std::string_view part = i < 3 ? text.substr(0, dot) : text;
    // A missing dot has to be caught before remove_prefix below: npos + 1 wraps to 0 and the text
    // would not advance.
    if ((i < 3 && dot == std::string_view::npos) || part.empty()) return std::nullopt;
    auto [end, ec] = std::from_chars(part.data(), part.data() + part.size(), parts[i]);
    // from_chars succeeds on leading digits alone, so the end is compared too: "6x" is refused. A
    // number too large for 64 bits sets ec.
    if (ec != std::errc() || end != part.data() + part.size()) return std::nullopt;
    if (i < 3) text.remove_prefix(dot + 1);
  }
  GridRect rect;
  rect.x = parts[0];
  rect.y = parts[1];
  rect.width = parts[2];
  rect.height = parts[3];
  return rect;
}

// Each family branch returns, so an unknown member of a known family gives none and does not reach
// the table. "layout.move.macOSCenter" matches neither the position nor the nudge prefix and so
// gets its name from fixedName.
std::optional<std::string> AnalyticsAction::analyticsName() const {
  std::string_view raw = id.rawValue();
  if (auto preset = suffix(raw, ActionID::presetPrefix)) return presetAnalyticsName(*preset);
  // All custom layouts share one name, so the part of the id after the prefix stays out of it.
  if (suffix(raw, ActionID::customLayoutPrefix)) return "custom_layout";
  if (suffix(raw, inlinePrefix)) return "inline_layout";
  if (auto step = suffix(raw, "layout.resize.step.")) return resizeName(*step);
  if (auto position = suffix(raw, "layout.move.position.")) {
    if (!contains(movePositionNames(), *position)) return std::nullopt;
    return "move_" + snakeCased(*position);
  }
  if (auto direction = suffix(raw, "layout.move.nudge.")) {
    for (const char* d : {"up", "down", "left", "right"})
      if (*direction == d) return "nudge_" + std::string(d);
    return std::nullopt;
  }
  if (auto direction = suffix(raw, "core.screen.")) {
    if (!contains(screenDirectionNames(), *direction)) return std::nullopt;
    return "screen_" + snakeCased(*direction);
  }
  if (auto direction = suffix(raw, "core.focus.")) {
    for (const char* d : {"up", "down", "left", "right", "nextInStack"})
      if (*direction == d) return "focus_" + snakeCased(*direction);
    return std::nullopt;
  }
  if (suffix(raw, ActionID::workspacePrefix)) return "workspace_restore";
  // The slug is not reported: the name only tells built-in cycles from the others.
  if (suffix(raw, ActionID::cyclePrefix)) return builtinCycleActionIDs().count(id.rawValue()) ? "cycle" : "custom_cycle";
  return fixedName(raw);
}

// A rectangle given by the caller wins over the one spelled in an inline id. A custom id is never
// parsed, so without a given rectangle it has no properties.
AnalyticsProperties AnalyticsAction::analyticsProperties() const {
  bool custom = id.hasPrefix(ActionID::customLayoutPrefix);
  bool inlined = id.hasPrefix(inlinePrefix);
  if (!custom && !inlined) return {};
  std::optional<GridRect> rect = gridRect;
  if (!rect && inlined) rect = inlinePlacementRect(id.rawValue());
  if (!rect) return {};
  return {{"grid_x", rect->x}, {"grid_y", rect->y}, {"grid_width", rect->width}, {"grid_height", rect->height}};
}

std::string_view analyticsName(GestureType gesture) {
  // Indexed by the gesture's enumeration value, so the order here must be that of GestureType. The
  // assertion below compares only the lengths; a reordering would still compile and shift the
  // names.
  static constexpr std::string_view names[] = {
      "swipe_left",       "swipe_right",     "swipe_up",        "swipe_down",
      "swipe_top_left",   "swipe_top_right", "swipe_bottom_left", "swipe_bottom_right",
      "magnify_out",      "magnify_in",      "magnify_out_second_stage", "magnify_in_second_stage",
      "rotate_clockwise", "rotate_counter_clockwise", "force_click"};
  static_assert(std::size(names) == std::size(GestureType::allCases));
  return names[static_cast<GestureType::Value>(gesture)];
}

}  // namespace quillmere
