// The input values of the view layer: mouse, scroll and key events in window coordinates (points, y
// down), key equivalents and presses, move commands, hover phases, drag values, coordinate spaces and
// cursors.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/cg/KeyCodes.h"
#include "platform/runloop/Clock.h"
#include "platform/ui/UIGeometry.h"

namespace quillmere::platform::ui {

// Modifier flag bits, as the system's event flags.
namespace modifiers {
inline constexpr uint64_t capsLock = 0x10000;
inline constexpr uint64_t shift = 0x20000;
inline constexpr uint64_t control = 0x40000;
inline constexpr uint64_t option = 0x80000;
inline constexpr uint64_t command = 0x100000;
inline constexpr uint64_t function = 0x800000;
inline constexpr uint64_t deviceIndependentMask = 0xffff0000;
}  // namespace modifiers

enum class MouseButton : uint8_t { left, right, other };

struct MouseEvent {
  enum class Type : uint8_t { down, up, dragged, moved, entered, exited };
  Type type{Type::moved};
  MouseButton button{MouseButton::left};
  Point location;  // window coordinates, y down
  int clickCount{1};
  uint64_t modifierFlags{0};
  Duration timestamp{0};
};

enum class ScrollPhase : uint8_t { none, began, changed, ended, cancelled, mayBegin };

struct ScrollEvent {
  Point location;
  double deltaX{0};
  double deltaY{0};  // positive: content moves down (the user scrolls towards the top)
  bool precise{true};
  ScrollPhase phase{ScrollPhase::none};
  uint64_t modifierFlags{0};
};

struct KeyEvent {
  bool isDown{true};
  uint16_t keyCode{0};
  std::string characters;
  std::string charactersIgnoringModifiers;
  uint64_t modifierFlags{0};
  bool isRepeat{false};
  Duration timestamp{0};

  // A key down for a named key ("return", "escape", "a", "left", ...), with the characters it types.
  static KeyEvent named(const std::string& name, uint64_t modifierFlags = 0, bool isRepeat = false);
  static KeyEvent typing(const std::string& text);
};

// A key as shortcuts and key presses name it: a character, or one of the special keys.
struct KeyEquivalent {
  std::string character;
  static KeyEquivalent returnKey() { return {"\r"}; }
  static KeyEquivalent escape() { return {"\x1b"}; }
  static KeyEquivalent tab() { return {"\t"}; }
  static KeyEquivalent space() { return {" "}; }
  static KeyEquivalent deleteKey() { return {"\x7f"}; }
  static KeyEquivalent upArrow() { return {"\xef\x9c\x80"}; }     // U+F700
  static KeyEquivalent downArrow() { return {"\xef\x9c\x81"}; }   // U+F701
  static KeyEquivalent leftArrow() { return {"\xef\x9c\x82"}; }   // U+F702
  static KeyEquivalent rightArrow() { return {"\xef\x9c\x83"}; }  // U+F703
  static KeyEquivalent of(const KeyEvent& e);
  friend bool operator==(const KeyEquivalent&, const KeyEquivalent&) = default;
};

// Keyboard shortcuts of buttons: a key with modifiers, or the window's default (Return) and cancel
// (Escape) actions.
struct KeyboardShortcut {
  KeyEquivalent key;
  uint64_t modifiers{modifiers::command};
  static KeyboardShortcut defaultAction() { return {KeyEquivalent::returnKey(), 0}; }
  static KeyboardShortcut cancelAction() { return {KeyEquivalent::escape(), 0}; }
  bool matches(const KeyEvent& e) const;
  friend bool operator==(const KeyboardShortcut&, const KeyboardShortcut&) = default;
};

enum KeyPhases : unsigned { kKeyDown = 1, kKeyRepeat = 2, kKeyUp = 4, kKeyAllPhases = 7 };

struct KeyPress {
  enum class Result : uint8_t { handled, ignored };
  KeyEquivalent key;
  std::string characters;
  uint64_t modifiers{0};
  KeyPhases phase{kKeyDown};
};

enum class MoveDirection : uint8_t { up, down, left, right };

struct HoverPhase {
  bool active{false};
  Point location;  // in the coordinate space asked for, while active
};

enum class Edge : uint8_t { top, leading, bottom, trailing };

// Where gesture locations and geometry frames are measured: the view itself, the window, or the view an
// ancestor named with .coordinateSpace(name).
struct CoordinateSpace {
  enum class Kind : uint8_t { local, global, named };
  Kind kind{Kind::local};
  std::string name;
  static CoordinateSpace local() { return {}; }
  static CoordinateSpace global() { return {Kind::global, {}}; }
  static CoordinateSpace named(std::string n) { return {Kind::named, std::move(n)}; }
  friend bool operator==(const CoordinateSpace&, const CoordinateSpace&) = default;
};

struct DragValue {
  Point startLocation;
  Point location;
  Size translation;
  Point predictedEndLocation;
  Duration time{0};
};

class DragGesture {
 public:
  explicit DragGesture(double minimumDistance = 10, CoordinateSpace space = CoordinateSpace::local())
      : minimumDistance_(minimumDistance), space_(std::move(space)) {}
  DragGesture onChanged(std::function<void(const DragValue&)> fn) const {
    DragGesture g = *this;
    g.changed_ = std::move(fn);
    return g;
  }
  DragGesture onEnded(std::function<void(const DragValue&)> fn) const {
    DragGesture g = *this;
    g.ended_ = std::move(fn);
    return g;
  }
  double minimumDistance() const { return minimumDistance_; }
  const CoordinateSpace& coordinateSpace() const { return space_; }
  void changed(const DragValue& v) const {
    if (changed_) changed_(v);
  }
  void ended(const DragValue& v) const {
    if (ended_) ended_(v);
  }

 private:
  double minimumDistance_;
  CoordinateSpace space_;
  std::function<void(const DragValue&)> changed_;
  std::function<void(const DragValue&)> ended_;
};

// The system cursors the program sets.
enum class Cursor : uint8_t {
  arrow,
  pointingHand,
  openHand,
  closedHand,
  crosshair,
  iBeam,
  resizeLeftRight,
  resizeUpDown,
  resizeLeft,
  resizeRight,
  resizeUp,
  resizeDown,
  frameResizeTopLeftBottomRight,
  frameResizeTopRightBottomLeft,
  operationNotAllowed,
  dragCopy,
};

}  // namespace quillmere::platform::ui
