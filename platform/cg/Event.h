// Event: one input event as the window server and the event taps see it (the Core Graphics view) with the
// reads the application side makes of it. Values: copying an event copies all of it.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/foundation/Geometry.h"

namespace quillmere::platform {

// The system's event type numbers, tap pseudo-types included.
enum class EventType : uint32_t {
  null = 0,
  leftMouseDown = 1,
  leftMouseUp = 2,
  rightMouseDown = 3,
  rightMouseUp = 4,
  mouseMoved = 5,
  leftMouseDragged = 6,
  rightMouseDragged = 7,
  keyDown = 10,
  keyUp = 11,
  flagsChanged = 12,
  rotate = 18,
  scrollWheel = 22,
  tabletPointer = 23,
  tabletProximity = 24,
  otherMouseDown = 25,
  otherMouseUp = 26,
  otherMouseDragged = 27,
  gesture = 29,
  magnify = 30,
  swipe = 31,
  smartMagnify = 32,
  pressure = 34,
  directTouch = 37,
  // Sent to a tap's callback when the window server switched the tap off.
  tapDisabledByTimeout = 0xFFFFFFFE,
  tapDisabledByUserInput = 0xFFFFFFFF,
};

using EventMask = uint64_t;
inline constexpr EventMask kEventMaskForAllEvents = ~EventMask{0};

// The mask bit of one type; types of 64 and above (the pseudo-types) have none.
constexpr EventMask eventMaskBit(EventType type) {
  auto t = static_cast<uint32_t>(type);
  return t < 64 ? EventMask{1} << t : 0;
}
constexpr EventMask eventMask(std::initializer_list<EventType> types) {
  EventMask m = 0;
  for (auto t : types) m |= eventMaskBit(t);
  return m;
}

// Modifier flag bits (Core Graphics and AppKit share them).
struct EventFlags {
  static constexpr uint64_t capsLock = 0x10000;
  static constexpr uint64_t shift = 0x20000;
  static constexpr uint64_t control = 0x40000;
  static constexpr uint64_t option = 0x80000;
  static constexpr uint64_t command = 0x100000;
  static constexpr uint64_t numericPad = 0x200000;
  static constexpr uint64_t help = 0x400000;
  static constexpr uint64_t function = 0x800000;
  static constexpr uint64_t nonCoalesced = 0x100;
  // The four that shortcuts and gesture levels compare.
  static constexpr uint64_t deviceIndependentModifiers = shift | control | option | command;
};

// Phase bits of a trackpad gesture or scroll (NSEvent.Phase); the momentum phase uses the same bits.
struct EventPhase {
  static constexpr uint32_t none = 0;
  static constexpr uint32_t began = 0x1;
  static constexpr uint32_t stationary = 0x2;
  static constexpr uint32_t changed = 0x4;
  static constexpr uint32_t ended = 0x8;
  static constexpr uint32_t cancelled = 0x10;
  static constexpr uint32_t mayBegin = 0x20;
};

// The subtype of a mouse event (kCGMouseEventSubtype, NSEvent.subtype): touch is a pointer event that a
// trackpad touch produced.
struct EventSubtype {
  static constexpr int64_t mouse = 0;
  static constexpr int64_t tabletPoint = 1;
  static constexpr int64_t tabletProximity = 2;
  static constexpr int64_t touch = 3;
};

// Mouse buttons by number: 0 left, 1 right, 2 and up other.
enum class MouseButton : uint32_t { left = 0, right = 1, center = 2 };

// Integer and floating fields by the system's field numbers.
enum class EventField : uint32_t {
  mouseEventNumber = 0,
  mouseEventClickState = 1,
  mouseEventPressure = 2,
  mouseEventButtonNumber = 3,
  mouseEventDeltaX = 4,
  mouseEventDeltaY = 5,
  mouseEventSubtype = 7,
  keyboardEventAutorepeat = 8,
  keyboardEventKeycode = 9,
  keyboardEventKeyboardType = 10,
  scrollWheelEventDeltaAxis1 = 11,
  scrollWheelEventDeltaAxis2 = 12,
  scrollWheelEventDeltaAxis3 = 13,
  eventTargetUnixProcessID = 40,
  eventSourceUnixProcessID = 41,
  eventSourceUserData = 42,
  eventSourceStateID = 45,
  scrollWheelEventIsContinuous = 88,
  mouseEventWindowUnderMousePointer = 91,
  mouseEventWindowUnderMousePointerThatCanHandleThisEvent = 92,
  scrollWheelEventFixedPtDeltaAxis1 = 93,
  scrollWheelEventFixedPtDeltaAxis2 = 94,
  scrollWheelEventFixedPtDeltaAxis3 = 95,
  scrollWheelEventPointDeltaAxis1 = 96,
  scrollWheelEventPointDeltaAxis2 = 97,
  scrollWheelEventPointDeltaAxis3 = 98,
  scrollWheelEventScrollPhase = 99,
  scrollWheelEventScrollCount = 100,
  scrollWheelEventMomentumPhase = 123,
};

// Event source state ids (kCGEventSourceStateID).
struct EventSourceState {
  static constexpr int64_t privateState = -1;
  static constexpr int64_t combinedSessionState = 0;
  static constexpr int64_t hidSystemState = 1;
};

struct Event {
  EventType type{EventType::null};
  Point location;           // global: origin top-left of the primary display, y down
  uint64_t flags{0};        // EventFlags bits
  uint64_t timestamp{0};    // nanoseconds of system uptime when the event happened
  // The characters a key event types (CGEventKeyboardSetUnicodeString); empty: those of its key code.
  std::string unicodeString;
  // The program's own window the event is aimed at, when it is over one (filled by the view layer).
  std::optional<uint32_t> ownWindowNumber;

  // The application side's reads of trackpad and scroll events (NSEvent). Phases are EventPhase bits:
  // scroll wheel, magnify and rotate carry a phase; a scroll after the fingers lifted carries a momentum
  // phase instead.
  uint32_t phase{EventPhase::none};
  uint32_t momentumPhase{EventPhase::none};
  // Precise scrolling deltas in points (NSEvent.scrollingDeltaX/Y): as the device reports them, before
  // the user's scrolling direction is undone.
  double scrollingDeltaX{0};
  double scrollingDeltaY{0};
  // The user scrolls "naturally": the deltas point the way the content moves, not the fingers.
  bool directionInvertedFromDevice{false};
  double magnification{0};  // magnify: the change of this sample
  double rotation{0};       // rotate: degrees of this sample, counter-clockwise positive
  float pressure{0};        // pressure and mouse events: 0 to 1
  int64_t stage{0};         // pressure: 0 released, 1 click, 2 force click
  int64_t pressureBehavior{0};

  Event() = default;
  Event(EventType t, Point at, uint64_t f = 0, uint64_t time = 0) : type(t), location(at), flags(f), timestamp(time) {}

  // CGEventGetIntegerValueField / CGEventSetIntegerValueField: an unset field reads 0.
  int64_t integerField(EventField field) const;
  void setIntegerField(EventField field, int64_t value);
  // CGEventGetDoubleValueField / CGEventSetDoubleValueField; an integer field reads as its value.
  double doubleField(EventField field) const;
  void setDoubleField(EventField field, double value);
  bool hasField(EventField field) const;

  uint16_t keyCode() const { return static_cast<uint16_t>(integerField(EventField::keyboardEventKeycode)); }
  void setKeyCode(uint16_t code) { setIntegerField(EventField::keyboardEventKeycode, code); }
  int64_t buttonNumber() const { return integerField(EventField::mouseEventButtonNumber); }
  bool isAutorepeat() const { return integerField(EventField::keyboardEventAutorepeat) != 0; }
  bool isKeyEvent() const {
    return type == EventType::keyDown || type == EventType::keyUp || type == EventType::flagsChanged;
  }
  bool isMouseEvent() const;
  // kCGMouseEventSubtype (EventSubtype).
  int64_t subtype() const { return integerField(EventField::mouseEventSubtype); }
  // Pointer deltas of a move or drag (kCGMouseEventDeltaX/Y).
  double pointerDeltaX() const { return doubleField(EventField::mouseEventDeltaX); }
  double pointerDeltaY() const { return doubleField(EventField::mouseEventDeltaY); }
  // kCGScrollWheelEventIsContinuous: a trackpad (or a precise mouse) rather than wheel steps.
  bool isContinuousScroll() const { return integerField(EventField::scrollWheelEventIsContinuous) != 0; }
  // Wheel deltas: in lines (axis 1 is vertical, axis 2 horizontal), and as fixed-point lines.
  int64_t lineDeltaY() const { return integerField(EventField::scrollWheelEventDeltaAxis1); }
  int64_t lineDeltaX() const { return integerField(EventField::scrollWheelEventDeltaAxis2); }
  double fixedPointDeltaY() const { return doubleField(EventField::scrollWheelEventFixedPtDeltaAxis1); }
  int64_t scrollCount() const { return integerField(EventField::scrollWheelEventScrollCount); }
  // Only the four modifiers a shortcut compares.
  uint64_t modifierFlags() const { return flags & EventFlags::deviceIndependentModifiers; }

  // CGEventCreateKeyboardEvent and CGEventCreateMouseEvent.
  static Event keyboard(uint16_t keyCode, bool keyDown, uint64_t flags = 0);
  static Event mouse(EventType type, Point location, MouseButton button = MouseButton::left);
  // CGEventCreateScrollWheelEvent in pixel units with the trackpad's reads: a continuous scroll of point
  // deltas (positive y: the content moves down) in a phase, or a momentum phase.
  static Event trackpadScroll(Point location, double deltaX, double deltaY, uint32_t phase,
                              uint32_t momentumPhase = EventPhase::none, bool directionInverted = false);
  // CGEventCreateScrollWheelEvent in line units: one step of a mouse wheel (positive: up, away from the user).
  static Event wheelStep(Point location, int32_t lines);

  friend bool operator==(const Event&, const Event&) = default;

 private:
  struct FieldValue {
    uint32_t field{0};
    int64_t integer{0};
    double real{0};
    friend bool operator==(const FieldValue&, const FieldValue&) = default;
  };
  const FieldValue* find(EventField field) const;
  FieldValue& slot(EventField field);
  // Sorted by field number; few fields are set on any one event.
  std::vector<FieldValue> fields_;
};

}  // namespace quillmere::platform
