// Action: the typed meaning of an ActionID, the tree of cases the executor dispatches on: layouts (place on
// a preset, custom or inline grid placement; resize by a step; move to a position, nudge or centre),
// window control, moves to another display, undo and restore, directional focus, quick actions, workspaces
// and cycles. `actionID()` is the one formatter of id strings; an id is turned back into an Action only by
// lookup (the action registry, or BuiltinActions for the fixed ids), never by parsing.
//
//   Action a = LayoutAction(PlacementSpec(PresetLayout::leftHalf));
//   a.actionID().rawValue() == "layout.place.preset.leftHalf";
//   if (const LayoutAction* layout = a.layout()) ...
//
// Every type here is a plain value: copyable, structural equality, hashed by its id. Any thread.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include <nlohmann/json_fwd.hpp>

#include "core/appearance/GridRect.h"
#include "kit/vocabulary/ActionID.h"
#include "kit/vocabulary/PresetLayout.h"
#include "kit/vocabulary/WorkspaceContent.h"
#include "kit/windows/WindowFocusNavigator.h"

namespace quillmere {

// (key, English default) -> the text to show.
using Localize = std::function<std::string(std::string_view key, std::string_view englishDefault)>;
// The application's table, else the English default.
std::string standardLocalize(std::string_view key, std::string_view englishDefault);

class MovePosition {
 public:
  enum Value : std::uint8_t { top, bottom, left, right, topLeft, topRight, bottomLeft, bottomRight, center };
  static constexpr Value allCases[] = {top, bottom, left, right, topLeft, topRight, bottomLeft, bottomRight, center};
  constexpr MovePosition(Value value) : value_(value) {}  // NOLINT: used like an enumeration
  constexpr operator Value() const { return value_; }     // NOLINT
  static std::optional<MovePosition> fromRawValue(std::string_view raw);
  std::string_view rawValue() const;
  std::string localizedName() const;

  // The origin that puts a window of `size` at this position inside `container` (kept inside it on each
  // axis, or at its minimum edge when the window is larger); `current` unchanged for an empty container.
  platform::Point origin(platform::Size size, const platform::Rect& container, platform::Point current) const;
  // A window sized as the fractions (each clamped to 0...1) of the container, placed at this position.
  platform::Rect frame(double widthFraction, double heightFraction, const platform::Rect& container) const;

 private:
  Value value_;
};

class NudgeDirection {
 public:
  enum Value : std::uint8_t { up, down, left, right };
  static constexpr Value allCases[] = {up, down, left, right};
  constexpr NudgeDirection(Value value) : value_(value) {}  // NOLINT
  constexpr operator Value() const { return value_; }       // NOLINT
  static std::optional<NudgeDirection> fromRawValue(std::string_view raw);
  std::string_view rawValue() const;

 private:
  Value value_;
};

class ResizeAction {
 public:
  enum Value : std::uint8_t { larger, smaller, scaleUp, scaleDown, largerWidth, smallerWidth, largerHeight, smallerHeight };
  static constexpr Value allCases[] = {larger,      smaller,      scaleUp,      scaleDown,
                                       largerWidth, smallerWidth, largerHeight, smallerHeight};
  constexpr ResizeAction(Value value) : value_(value) {}  // NOLINT
  constexpr operator Value() const { return value_; }     // NOLINT
  std::string_view name() const;

 private:
  Value value_;
};

class WindowControlAction {
 public:
  enum Value : std::uint8_t { fullScreen, minimize, closeWindow };
  static constexpr Value allCases[] = {fullScreen, minimize, closeWindow};
  constexpr WindowControlAction(Value value) : value_(value) {}  // NOLINT
  constexpr operator Value() const { return value_; }            // NOLINT
  std::string_view name() const;

 private:
  Value value_;
};

// Moves the window to the display that lies in that direction.
class ScreenAction {
 public:
  enum Value : std::uint8_t { left, right, top, bottom, topLeft, topRight, bottomLeft, bottomRight };
  static constexpr Value allCases[] = {left, right, top, bottom, topLeft, topRight, bottomLeft, bottomRight};
  constexpr ScreenAction(Value value) : value_(value) {}  // NOLINT
  constexpr operator Value() const { return value_; }     // NOLINT
  static std::optional<ScreenAction> fromRawValue(std::string_view raw);
  std::string_view rawValue() const;
  std::string localizedName(const Localize& localize) const;

 private:
  Value value_;
};

class RestoreAction {
 public:
  enum Value : std::uint8_t { undo, initialFrame };
  static constexpr Value allCases[] = {undo, initialFrame};
  constexpr RestoreAction(Value value) : value_(value) {}  // NOLINT
  constexpr operator Value() const { return value_; }      // NOLINT
  std::string_view name() const;

 private:
  Value value_;
};

class QuickAction {
 public:
  enum Value : std::uint8_t { hide, minimizeOthers, minimizeAll, quitApp };
  static constexpr Value allCases[] = {hide, minimizeOthers, minimizeAll, quitApp};
  constexpr QuickAction(Value value) : value_(value) {}  // NOLINT
  constexpr operator Value() const { return value_; }    // NOLINT
  std::string_view name() const;

 private:
  Value value_;
};

// A user's custom grid layout: its id without the "layout.place.custom." prefix, its name, its cells.
struct CustomPlacement {
  std::string id;
  std::string name;
  GridRect gridRect;
  friend bool operator==(const CustomPlacement&, const CustomPlacement&) = default;
};

// Where a placement puts the window: a preset, a custom layout, or an inline grid rectangle.
class PlacementSpec {
 public:
  enum class Kind { preset, custom, inlineGrid };
  PlacementSpec(PresetLayout preset) : value_(preset) {}                 // NOLINT: a preset is a placement
  PlacementSpec(CustomPlacement custom) : value_(std::move(custom)) {}   // NOLINT
  PlacementSpec(PresetLayout::Value preset) : PlacementSpec(PresetLayout(preset)) {}  // NOLINT
  static PlacementSpec inlineGrid(GridRect rect) { return PlacementSpec(rect); }
  PlacementSpec(const PlacementSpec&);
  PlacementSpec(PlacementSpec&&) noexcept;
  PlacementSpec& operator=(const PlacementSpec&);
  PlacementSpec& operator=(PlacementSpec&&) noexcept;
  ~PlacementSpec();

  Kind kind() const { return static_cast<Kind>(value_.index()); }
  const PresetLayout* preset() const { return std::get_if<PresetLayout>(&value_); }
  const CustomPlacement* custom() const { return std::get_if<CustomPlacement>(&value_); }
  const GridRect* inlineRect() const { return std::get_if<GridRect>(&value_); }
  // The grid rectangle of a custom or inline placement.
  const GridRect* gridRect() const { return custom() ? &custom()->gridRect : inlineRect(); }

  // {"preset":{"_0":"leftHalf"}}, {"custom":{"id":..,"name":..,"gridRect":{..}}}, {"inline":{"_0":{..}}}.
  nlohmann::json encode() const;
  // Exactly one of the three case keys (others ignored), else a type mismatch "Invalid number of keys
  // found, expected one."; a missing or mistyped inner value throws the ordinary DecodingError.
  static PlacementSpec decode(const nlohmann::json& json);

  friend bool operator==(const PlacementSpec&, const PlacementSpec&) = default;

 private:
  explicit PlacementSpec(GridRect rect) : value_(rect) {}
  std::variant<PresetLayout, CustomPlacement, GridRect> value_;
};

class MoveAction {
 public:
  enum class Kind { movePosition, nudge, macOSCenter };
  MoveAction(MovePosition position) : value_(position) {}   // NOLINT
  MoveAction(NudgeDirection direction) : value_(direction) {}  // NOLINT
  MoveAction(MovePosition::Value position) : MoveAction(MovePosition(position)) {}     // NOLINT
  MoveAction(NudgeDirection::Value direction) : MoveAction(NudgeDirection(direction)) {}  // NOLINT
  static MoveAction macOSCenter() { return MoveAction(std::monostate{}); }

  Kind kind() const { return static_cast<Kind>(value_.index()); }
  const MovePosition* movePosition() const { return std::get_if<MovePosition>(&value_); }
  const NudgeDirection* nudge() const { return std::get_if<NudgeDirection>(&value_); }
  bool isMacOSCenter() const { return kind() == Kind::macOSCenter; }

  friend bool operator==(const MoveAction&, const MoveAction&) = default;

 private:
  explicit MoveAction(std::monostate m) : value_(m) {}
  std::variant<MovePosition, NudgeDirection, std::monostate> value_;
};

class LayoutAction {
 public:
  enum class Kind { place, resize, move };
  LayoutAction(PlacementSpec placement) : value_(std::move(placement)) {}  // NOLINT
  LayoutAction(ResizeAction resize) : value_(resize) {}                     // NOLINT
  LayoutAction(MoveAction move) : value_(std::move(move)) {}               // NOLINT
  LayoutAction(PresetLayout preset) : value_(PlacementSpec(preset)) {}      // NOLINT
  LayoutAction(PresetLayout::Value preset) : LayoutAction(PresetLayout(preset)) {}  // NOLINT
  LayoutAction(ResizeAction::Value resize) : LayoutAction(ResizeAction(resize)) {}  // NOLINT
  LayoutAction(const LayoutAction&);
  LayoutAction(LayoutAction&&) noexcept;
  LayoutAction& operator=(const LayoutAction&);
  LayoutAction& operator=(LayoutAction&&) noexcept;
  ~LayoutAction();

  Kind kind() const { return static_cast<Kind>(value_.index()); }
  const PlacementSpec* place() const { return std::get_if<PlacementSpec>(&value_); }
  const ResizeAction* resize() const { return std::get_if<ResizeAction>(&value_); }
  const MoveAction* move() const { return std::get_if<MoveAction>(&value_); }

  friend bool operator==(const LayoutAction&, const LayoutAction&) = default;

 private:
  std::variant<PlacementSpec, ResizeAction, MoveAction> value_;
};

// The one workspace case, applyWorkspace: the workspace's id without "workspace.place." and its content
// (shared with the catalogue entry and the library snapshot it came from).
struct WorkspaceAction {
  std::string id;
  SharedWorkspaceContent content;
  friend bool operator==(const WorkspaceAction&, const WorkspaceAction&) = default;
};

// A cycle: its id without "layout.cycle." and its display name.
struct CycleAction {
  std::string id;
  std::string name;
  friend bool operator==(const CycleAction&, const CycleAction&) = default;
};

class Action {
 public:
  enum class Kind { layout, windowControl, screen, restore, focus, quick, workspace, cycle };

  Action(LayoutAction layout) : value_(std::move(layout)) {}        // NOLINT: each payload is an action
  Action(PlacementSpec placement) : value_(LayoutAction(std::move(placement))) {}  // NOLINT
  Action(PresetLayout preset) : value_(LayoutAction(preset)) {}      // NOLINT
  Action(WindowControlAction control) : value_(control) {}         // NOLINT
  Action(ScreenAction screen) : value_(screen) {}                   // NOLINT
  Action(RestoreAction restore) : value_(restore) {}                // NOLINT
  Action(FocusAction focus) : value_(focus) {}                      // NOLINT
  Action(QuickAction quick) : value_(quick) {}                      // NOLINT
  Action(WorkspaceAction workspace) : value_(std::move(workspace)) {}  // NOLINT
  Action(CycleAction cycle) : value_(std::move(cycle)) {}           // NOLINT
  // The enumerations' bare cases, so that `Action a = ScreenAction::left;` reads as it should.
  Action(PresetLayout::Value preset) : Action(PresetLayout(preset)) {}                  // NOLINT
  Action(WindowControlAction::Value control) : Action(WindowControlAction(control)) {}  // NOLINT
  Action(ScreenAction::Value screen) : Action(ScreenAction(screen)) {}                  // NOLINT
  Action(RestoreAction::Value restore) : Action(RestoreAction(restore)) {}              // NOLINT
  Action(FocusAction::Value focus) : Action(FocusAction(focus)) {}                      // NOLINT
  Action(QuickAction::Value quick) : Action(QuickAction(quick)) {}                      // NOLINT
  Action(const Action&);
  Action(Action&&) noexcept;
  Action& operator=(const Action&);
  Action& operator=(Action&&) noexcept;
  ~Action();

  Kind kind() const { return static_cast<Kind>(value_.index()); }
  const LayoutAction* layout() const { return std::get_if<LayoutAction>(&value_); }
  const WindowControlAction* windowControl() const { return std::get_if<WindowControlAction>(&value_); }
  const ScreenAction* screen() const { return std::get_if<ScreenAction>(&value_); }
  const RestoreAction* restore() const { return std::get_if<RestoreAction>(&value_); }
  const FocusAction* focus() const { return std::get_if<FocusAction>(&value_); }
  const QuickAction* quick() const { return std::get_if<QuickAction>(&value_); }
  const WorkspaceAction* workspace() const { return std::get_if<WorkspaceAction>(&value_); }
  const CycleAction* cycle() const { return std::get_if<CycleAction>(&value_); }
  // The placement of a layout placement, else null.
  const PlacementSpec* placement() const { return layout() ? layout()->place() : nullptr; }

  // The canonical id ("layout.place.inline.0.0.6.12", "core.screen.topRight", "layout.cycle.left-right").
  ActionID actionID() const;
  // The display title; custom placements and cycles show their stored names and ask `localize` nothing.
  std::string localizedTitle(const Localize& localize = standardLocalize) const;
  static std::string nudgeTitle(NudgeDirection direction);
  static std::string focusTitle(FocusAction focus);
  // A readable rendering for logs ("layout(place(preset(leftHalf)))").
  std::string description() const;
  // The case name of the kind ("layout", "windowControl", ...).
  static std::string_view name(Kind kind);

  friend bool operator==(const Action&, const Action&) = default;

 private:
  std::variant<LayoutAction, WindowControlAction, ScreenAction, RestoreAction, FocusAction, QuickAction,
               WorkspaceAction, CycleAction>
      value_;
};

}  // namespace quillmere

template <>
struct std::hash<quillmere::Action> {
  std::size_t operator()(const quillmere::Action& a) const noexcept {
    return std::hash<quillmere::ActionID>()(a.actionID());
  }
};
