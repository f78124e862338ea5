// HelpDemo: the eighteen animated help demonstrations, one per feature, as a value: the settings panes
// name the demo that explains them and the help badges offer it. The scenes that play them live with
// the help demos; this is only the catalogue's cases and their names, in declaration order.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace quillmere {

class HelpDemo {
 public:
  // Declaration order is the stored case number 0 ... 17.
  enum Value : std::uint8_t {
    executionModes,
    paletteExecutionModes,
    windowGestures,
    paletteDrag,
    paletteEditing,
    switcher,
    switcherGestures,
    switcherGesturesIcons,
    linkedResize,
    pinchToClose,
    dockGestures,
    gestureLevels,
    windowContents,
    cycle,
    dockPreviews,
    mouseGestures,
    keyboardShortcut,
    workspaceRestore,
  };
  static constexpr std::array<Value, 18> allCases{
      executionModes, paletteExecutionModes, windowGestures, paletteDrag,   paletteEditing, switcher,
      switcherGestures, switcherGesturesIcons, linkedResize, pinchToClose, dockGestures,   gestureLevels,
      windowContents, cycle,           dockPreviews,   mouseGestures, keyboardShortcut, workspaceRestore};

  constexpr HelpDemo(Value value) : value_(value) {}  // NOLINT: used like an enumeration
  constexpr operator Value() const { return value_; }  // NOLINT

  // The case name ("windowGestures").
  std::string_view name() const;
  // None for any text that is no case name.
  static std::optional<HelpDemo> fromName(std::string_view name);

 private:
  Value value_;
};

}  // namespace quillmere
