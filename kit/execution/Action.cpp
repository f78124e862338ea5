/*
 * Gives the action values their text forms and the window geometry of the move positions. Constant
 * tables tie enumeration values to raw names and English titles; from these, actionID() builds
 * identifiers, localizedTitle() builds display text through a localize function, and description()
 * builds a plain unlocalized form. PlacementSpec is written to JSON and read back under the same
 * keys, with DecodingError thrown for input of the wrong shape. MovePosition computes where a
 * window of a given size lands in a container.
 */
#include "kit/execution/Action.h"

#include <algorithm>
#include <array>

#include <nlohmann/json.hpp>

#include "core/appearance/DecodingError.h"
#include "platform/Platform.h"
#include "platform/foundation/Localizer.h"

namespace quillmere {

namespace {

// Linear search for an exact, case-sensitive match. The callers cast the returned index straight
// to their enumeration, so a table's order is part of its meaning; an unknown name gives nullopt.
template <std::size_t N>
std::optional<std::size_t> indexOf(const std::array<std::string_view, N>& names, std::string_view raw) {
  for (std::size_t i = 0; i < N; ++i) {
    if (names[i] == raw) return i;
  }
  return std::nullopt;
}

// Position in this table is the enumeration value: rawValue() reads it by value_ and
// fromRawValue() casts the found index back. "topLeft" is found at index 4, so it becomes the
// value 4. Reordering entries here without the enumeration would silently swap positions.
constexpr std::array<std::string_view, 9> kMovePositions{"top",      "bottom",     "left",        "right", "topLeft",
                                                         "topRight", "bottomLeft", "bottomRight", "center"};
// Runs parallel to kMovePositions, as each title table here does to its names: index 4 is
// "topLeft" there and "Top Left" here. An entry added to one must be added to the other at the
// same index.
constexpr std::array<std::string_view, 9> kMovePositionTitles{"Top",       "Bottom",      "Left",
                                                              "Right",     "Top Left",    "Top Right",
                                                              "Bottom Left", "Bottom Right", "Center"};
constexpr std::array<std::string_view, 4> kNudges{"up", "down", "left", "right"};
constexpr std::array<std::string_view, 4> kNudgeTitles{"Nudge Up", "Nudge Down", "Nudge Left", "Nudge Right"};
constexpr std::array<std::string_view, 8> kResizes{"larger",      "smaller",      "scaleUp",      "scaleDown",
                                                   "largerWidth", "smallerWidth", "largerHeight", "smallerHeight"};
constexpr std::array<std::string_view, 8> kResizeTitles{"Make Larger", "Make Smaller",   "Scale Up",     "Scale Down",
                                                        "Larger Width", "Smaller Width", "Larger Height", "Smaller Height"};
constexpr std::array<std::string_view, 8> kScreens{"left",    "right",    "top",        "bottom",
                                                   "topLeft", "topRight", "bottomLeft", "bottomRight"};
constexpr std::array<std::string_view, 8> kScreenTitles{"Left",     "Right",     "Top",         "Bottom",
                                                        "Top Left", "Top Right", "Bottom Left", "Bottom Right"};
// Indexed by the focus action's value; its raw names are not in a table here, so the order has to
// follow that enumeration.
constexpr std::array<std::string_view, 5> kFocusTitles{"Focus Up", "Focus Down", "Focus Left", "Focus Right",
                                                       "Focus Next in Stack"};

std::string cat(std::string_view a, std::string_view b) {
  std::string out(a);
  out += b;
  return out;
}

std::string formatInt(std::int64_t v) { return std::to_string(v); }

}  // namespace

// Falls back to the English text when no platform or localizer is installed, so titles can be
// asked for before start-up or without a platform at all.
std::string standardLocalize(std::string_view key, std::string_view englishDefault) {
  if (platform::Platform::installed() && platform::Platform::current().localizer) {
    return platform::Platform::current().localizer->string(key, englishDefault);
  }
  return std::string(englishDefault);
}

// Out of line, so that g++ 12 does not inline the variant moves into every caller (where it warns about
// a string "maybe used uninitialized" in an alternative that is not the active one).
PlacementSpec::PlacementSpec(const PlacementSpec&) = default;
PlacementSpec::PlacementSpec(PlacementSpec&&) noexcept = default;
PlacementSpec& PlacementSpec::operator=(const PlacementSpec&) = default;
PlacementSpec& PlacementSpec::operator=(PlacementSpec&&) noexcept = default;
PlacementSpec::~PlacementSpec() = default;
LayoutAction::LayoutAction(const LayoutAction&) = default;
LayoutAction::LayoutAction(LayoutAction&&) noexcept = default;
LayoutAction& LayoutAction::operator=(const LayoutAction&) = default;
LayoutAction& LayoutAction::operator=(LayoutAction&&) noexcept = default;
LayoutAction::~LayoutAction() = default;
Action::Action(const Action&) = default;
Action::Action(Action&&) noexcept = default;
Action& Action::operator=(const Action&) = default;
Action& Action::operator=(Action&&) noexcept = default;
Action::~Action() = default;

// ---- The small enumerations -------------------------------------------------------------------------------

std::optional<MovePosition> MovePosition::fromRawValue(std::string_view raw) {
  if (auto i = indexOf(kMovePositions, raw)) return static_cast<Value>(*i);
  return std::nullopt;
}
std::string_view MovePosition::rawValue() const { return kMovePositions[value_]; }
std::string MovePosition::localizedName() const {
  return standardLocalize(cat("layout.movePosition.", rawValue()), kMovePositionTitles[value_]);
}

// Starts from the centred origin and lets the position override one or both axes, so "top" stays
// centred horizontally. The y axis grows downwards: top is minY. In a container at (0, 0) of 1000
// by 800, a 400 by 300 window at bottomRight gets (1000 - 400, 800 - 300) = (600, 500).
platform::Point MovePosition::origin(platform::Size size, const platform::Rect& container, platform::Point current) const {
  // Written as a negated comparison so that a NaN extent is caught along with zero and negative
  // ones; the window then stays where it is.
  if (!(container.width() > 0) || !(container.height() > 0)) return current;
  const double w = size.width, h = size.height;
  double x = container.midX() - w * 0.5;
  double y = container.midY() - h * 0.5;
  switch (value_) {
    case top: y = container.minY(); break;
    case bottom: y = container.maxY() - h; break;
    case left: x = container.minX(); break;
    case right: x = container.maxX() - w; break;
    case topLeft: x = container.minX(); y = container.minY(); break;
    case topRight: x = container.maxX() - w; y = container.minY(); break;
    case bottomLeft: x = container.minX(); y = container.maxY() - h; break;
    case bottomRight: x = container.maxX() - w; y = container.maxY() - h; break;
    case center: break;
  }
  // Keeps the window inside the container on each axis. One too large to fit is pinned to the
  // minimum edge, so its top left corner stays visible: a width of 1200 at the right of a
  // container from 0 to 1000 would start at -200 and is put at 0.
  x = container.maxX() - container.minX() >= w ? std::min(std::max(x, container.minX()), container.maxX() - w)
                                               : container.minX();
  y = container.maxY() - container.minY() >= h ? std::min(std::max(y, container.minY()), container.maxY() - h)
                                               : container.minY();
  return {x, y};
}

// Sizes the window as fractions of the container, limited to 0 through 1, then places it with
// origin(). With fractions 0.5 and 1.5 in a 1000 by 800 container at (0, 0), the size is 500 by
// 800, and "right" puts it at (500, 0).
platform::Rect MovePosition::frame(double widthFraction, double heightFraction, const platform::Rect& container) const {
  // NaN fractions count as 0 rather than reaching the frame.
  auto clamp01 = [](double f) { return f > 0 ? std::min(f, 1.0) : 0.0; };
  const double w = clamp01(widthFraction) * container.width();
  const double h = clamp01(heightFraction) * container.height();
  // Passed as the current point, which origin() returns only for a container without a positive
  // width and height; otherwise it has no effect.
  platform::Point centred{container.midX() - w * 0.5, container.midY() - h * 0.5};
  return platform::Rect{origin({w, h}, container, centred), {w, h}};
}

std::optional<NudgeDirection> NudgeDirection::fromRawValue(std::string_view raw) {
  if (auto i = indexOf(kNudges, raw)) return static_cast<Value>(*i);
  return std::nullopt;
}
std::string_view NudgeDirection::rawValue() const { return kNudges[value_]; }

std::string_view ResizeAction::name() const { return kResizes[value_]; }

std::string_view WindowControlAction::name() const {
  static constexpr std::array<std::string_view, 3> names{"fullScreen", "minimize", "closeWindow"};
  return names[value_];
}

std::optional<ScreenAction> ScreenAction::fromRawValue(std::string_view raw) {
  if (auto i = indexOf(kScreens, raw)) return static_cast<Value>(*i);
  return std::nullopt;
}
std::string_view ScreenAction::rawValue() const { return kScreens[value_]; }
std::string ScreenAction::localizedName(const Localize& localize) const {
  return localize(cat("screen.direction.", rawValue()), kScreenTitles[value_]);
}

std::string_view RestoreAction::name() const { return value_ == undo ? "undo" : "initialFrame"; }

std::string_view QuickAction::name() const {
  static constexpr std::array<std::string_view, 4> names{"hide", "minimizeOthers", "minimizeAll", "quitApp"};
  return names[value_];
}

// ---- Placement coding -------------------------------------------------------------------------------------

nlohmann::json PlacementSpec::encode() const {
  // The output has one outer key naming the case and an object inside it. A case with a single
  // unnamed value stores it under "_0", as in {"preset": {"_0": "..."}}, while custom uses named
  // members. decode() looks for exactly these keys, so changing one makes saved placements
  // unreadable.
  nlohmann::json inner = nlohmann::json::object();
  switch (kind()) {
    case Kind::preset:
      inner["_0"] = std::string(preset()->rawValue());
      return nlohmann::json{{"preset", inner}};
    case Kind::custom:
      inner["id"] = custom()->id;
      inner["name"] = custom()->name;
      inner["gridRect"] = custom()->gridRect.encode();
      return nlohmann::json{{"custom", inner}};
    case Kind::inlineGrid:
      inner["_0"] = inlineRect()->encode();
      return nlohmann::json{{"inline", inner}};
  }
  return nlohmann::json::object();
}

PlacementSpec PlacementSpec::decode(const nlohmann::json& json) {
  if (!json.is_object()) throw DecodingError::typeMismatch("", "Dictionary");
  // Exactly one of the three known keys must be present. An empty object counts 0 and one with
  // both "preset" and "custom" counts 2, and both are refused; unrelated extra keys are not
  // counted and so are ignored.
  int keys = 0;
  for (const char* key : {"preset", "custom", "inline"}) keys += json.contains(key) ? 1 : 0;
  if (keys != 1) throw DecodingError(DecodingError::Kind::typeMismatch, "", "Invalid number of keys found, expected one.");

  // Returns a reference into the caller's json instead of a copy, as does member below, so the
  // results are valid only while that document lives.
  auto innerOf = [&](const char* key) -> const nlohmann::json& {
    const nlohmann::json& inner = json.at(key);
    if (!inner.is_object()) throw DecodingError::typeMismatch(key, "Dictionary");
    return inner;
  };
  // Checks presence separately so that a missing member is reported as keyNotFound and a member of
  // the wrong type as typeMismatch. The path argument only serves the error.
  auto member = [](const nlohmann::json& inner, const std::string& path, const char* key) -> const nlohmann::json& {
    if (!inner.contains(key)) throw DecodingError::keyNotFound(path, key);
    return inner.at(key);
  };
  auto text = [](const nlohmann::json& value, const std::string& path) -> std::string {
    if (!value.is_string()) throw DecodingError::typeMismatch(path, "String");
    return value.get<std::string>();
  };

  if (json.contains("preset")) {
    const nlohmann::json& raw = member(innerOf("preset"), "preset", "_0");
    // The preset parser is not told where its value sits, so its error is rethrown with the same
    // kind and text but with the full path "preset._0".
    try {
      return PlacementSpec(presetLayoutFromJSON(raw));
    } catch (const DecodingError& e) {
      throw DecodingError(e.kind(), "preset._0", e.description());
    }
  }
  if (json.contains("custom")) {
    const nlohmann::json& inner = innerOf("custom");
    CustomPlacement custom;
    custom.id = text(member(inner, "custom", "id"), "custom.id");
    custom.name = text(member(inner, "custom", "name"), "custom.name");
    custom.gridRect = GridRect::decode(member(inner, "custom", "gridRect"), "custom.gridRect");
    return PlacementSpec(std::move(custom));
  }
  // Only "inline" can be left here: the count above was one, and the other two keys have returned.
  return PlacementSpec::inlineGrid(GridRect::decode(member(innerOf("inline"), "inline", "_0"), "inline._0"));
}

// ---- Ids, titles, descriptions ------------------------------------------------------------------------------

ActionID Action::actionID() const {
  // Ids are assembled from fixed prefixes and raw names, never from localized text, so they do not
  // change with the language. Renaming a raw name in the tables changes the ids of the actions
  // that use it.
  switch (kind()) {
    case Kind::layout: {
      const LayoutAction& l = *layout();
      switch (l.kind()) {
        case LayoutAction::Kind::place: {
          const PlacementSpec& p = *l.place();
          switch (p.kind()) {
            case PlacementSpec::Kind::preset: return ActionID(cat(ActionID::presetPrefix, p.preset()->rawValue()));
            case PlacementSpec::Kind::custom: return ActionID(cat(ActionID::customLayoutPrefix, p.custom()->id));
            case PlacementSpec::Kind::inlineGrid: {
              // The four numbers are the identity of an inline grid, so equal rectangles share an
              // id: x 0, y 0, width 6, height 4 gives "layout.place.inline.0.0.6.4".
              const GridRect& r = *p.inlineRect();
              return ActionID("layout.place.inline." + formatInt(r.x) + "." + formatInt(r.y) + "." + formatInt(r.width) +
                              "." + formatInt(r.height));
            }
          }
          break;
        }
        case LayoutAction::Kind::resize: return ActionID(cat("layout.resize.step.", l.resize()->name()));
        case LayoutAction::Kind::move: {
          const MoveAction& m = *l.move();
          // Tested in turn, with the macOS centre as the remaining case; localizedTitle() and
          // description() use the same order.
          if (m.movePosition()) return ActionID(cat("layout.move.position.", m.movePosition()->rawValue()));
          if (m.nudge()) return ActionID(cat("layout.move.nudge.", m.nudge()->rawValue()));
          return ActionID("layout.move.macOSCenter");
        }
      }
      break;
    }
    case Kind::windowControl:
      switch (*windowControl()) {
        case WindowControlAction::fullScreen: return ActionID("core.fullscreen.entireScreen");
        case WindowControlAction::minimize: return ActionID("core.window.minimize");
        case WindowControlAction::closeWindow: return ActionID("core.window.closeWindow");
      }
      break;
    case Kind::screen: return ActionID(cat("core.screen.", screen()->rawValue()));
    case Kind::restore:
      return ActionID(*restore() == RestoreAction::undo ? "core.restore.undo" : "core.restore.initialFrame");
    case Kind::focus: return ActionID(cat("core.focus.", focus()->rawValue()));
    case Kind::quick: return ActionID(cat("core.quick.", quick()->name()));
    case Kind::workspace: return ActionID(cat(ActionID::workspacePrefix, workspace()->id));
    case Kind::cycle: return ActionID(cat(ActionID::cyclePrefix, cycle()->id));
  }
  // Reached only when a value matches none of the cases above; the result is then a
  // default-constructed id.
  return ActionID();
}

std::string Action::localizedTitle(const Localize& localize) const {
  // The keys here are separate from the action ids: a resize has the key "action.size.larger" but
  // the id "layout.resize.step.larger". Each lookup passes the English title along as the default.
  switch (kind()) {
    case Kind::layout: {
      const LayoutAction& l = *layout();
      if (const PlacementSpec* p = l.place()) {
        if (p->preset()) return localize(p->preset()->localizationKey(), p->preset()->defaultTitle());
        // A custom placement shows its stored name as it is, without a lookup, and so does a cycle
        // below.
        if (p->custom()) return p->custom()->name;
        return localize("action.layout.inline", "Inline Layout");
      }
      if (const ResizeAction* r = l.resize()) return localize(cat("action.size.", r->name()), kResizeTitles[*r]);
      const MoveAction& m = *l.move();
      if (const MovePosition* pos = m.movePosition()) {
        return localize(cat("layout.movePosition.", pos->rawValue()), kMovePositionTitles[*pos]);
      }
      if (const NudgeDirection* d = m.nudge()) return localize(cat("action.move.nudge.", d->rawValue()), kNudgeTitles[*d]);
      return localize("action.move.macOSCenter", "macOS Center");
    }
    case Kind::windowControl:
      switch (*windowControl()) {
        case WindowControlAction::fullScreen: return localize("action.fullscreen.entireScreen", "Full Screen");
        case WindowControlAction::minimize: return localize("action.window.minimize", "Minimize");
        case WindowControlAction::closeWindow: return localize("action.window.closeWindow", "Close Window");
      }
      break;
    case Kind::screen: {
      // The direction is data, substituted into the template without reading it as a format.
      const std::string format = localize("action.screen.%@", "%@ Display");
      // The direction is localized by the same function as the template, so both parts agree in
      // language: "Top Left" in "%@ Display" gives "Top Left Display".
      return platform::Localizer::substitute(format, {screen()->localizedName(localize)});
    }
    case Kind::restore:
      return *restore() == RestoreAction::undo ? localize("action.restore.undo", "Undo Last Action")
                                               : localize("action.restore.initialFrame", "Restore");
    case Kind::focus: return localize(cat("action.focus.", focus()->rawValue()), kFocusTitles[*focus()]);
    case Kind::quick:
      switch (*quick()) {
        case QuickAction::hide: return localize("action.quick.hide", "Hide App");
        case QuickAction::minimizeOthers: return localize("action.quick.minimizeOthers", "Minimize Others");
        case QuickAction::minimizeAll: return localize("action.quick.minimizeAll", "Minimize All");
        case QuickAction::quitApp: return localize("action.quick.quitApp", "Quit App");
      }
      break;
    // The title is the same for each workspace; the id and the description are what tell them
    // apart.
    case Kind::workspace: return localize("Workspace", "Workspace");
    case Kind::cycle: return cycle()->name;
  }
  return {};
}

// Wraps the direction in a temporary action so that the title comes from the same keys and table
// as that of a real nudge action.
std::string Action::nudgeTitle(NudgeDirection direction) { return Action(LayoutAction(MoveAction(direction))).localizedTitle(); }

std::string Action::focusTitle(FocusAction focus) { return Action(focus).localizedTitle(); }

std::string_view Action::name(Kind kind) {
  // Indexed by the numeric value of Kind, so the order must follow that enumeration.
  static constexpr std::array<std::string_view, 8> names{"layout", "windowControl", "screen",    "restore",
                                                         "focus",  "quick",         "workspace", "cycle"};
  return names[static_cast<std::size_t>(kind)];
}

std::string Action::description() const {
  // Nests the case names like constructor calls, with raw names and ids in place of titles. An
  // inline grid at 0, 0 of 6 by 4 reads "layout(place(inline(0,0,6,4)))".
  switch (kind()) {
    case Kind::layout: {
      const LayoutAction& l = *layout();
      if (const PlacementSpec* p = l.place()) {
        if (p->preset()) return cat("layout(place(preset(", p->preset()->rawValue()) + ")))";
        // Read only after the preset case has returned, which leaves custom and inline placements,
        // both of which carry a grid rectangle.
        const GridRect& r = *p->gridRect();
        std::string rect = formatInt(r.x) + "," + formatInt(r.y) + "," + formatInt(r.width) + "," + formatInt(r.height);
        if (p->custom()) return "layout(place(custom(" + p->custom()->id + ", " + rect + ")))";
        return "layout(place(inline(" + rect + ")))";
      }
      if (l.resize()) return cat("layout(resize(", l.resize()->name()) + "))";
      const MoveAction& m = *l.move();
      if (m.movePosition()) return cat("layout(move(movePosition(", m.movePosition()->rawValue()) + ")))";
      if (m.nudge()) return cat("layout(move(nudge(", m.nudge()->rawValue()) + ")))";
      return "layout(move(macOSCenter))";
    }
    case Kind::windowControl: return cat("windowControl(", windowControl()->name()) + ")";
    case Kind::screen: return cat("screen(", screen()->rawValue()) + ")";
    case Kind::restore: return cat("restore(", restore()->name()) + ")";
    case Kind::focus: return cat("focus(", focus()->rawValue()) + ")";
    case Kind::quick: return cat("quick(", quick()->name()) + ")";
    case Kind::workspace: return "workspace(applyWorkspace(" + workspace()->id + "))";
    case Kind::cycle: return "cycle(" + cycle()->id + ")";
  }
  return {};
}

}  // namespace quillmere
