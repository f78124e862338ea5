/*
 * Stores an event's numbered fields in a small sorted vector and builds ready-made key, mouse and
 * scroll events on top of it. Both setters write an integer and a floating form of the value, so
 * either getter can read a field whichever setter stored it. Reads go through find(), which leaves
 * the event unchanged; writes go through slot(), which inserts on demand. The scroll factories
 * also fill plain members such as the scrolling deltas, which the field setters do not keep in
 * step.
 */
#include "platform/cg/Event.h"

#include <algorithm>
#include <cmath>

namespace quillmere::platform {

const Event::FieldValue* Event::find(EventField field) const {
  auto n = static_cast<uint32_t>(field);
  auto it = std::lower_bound(fields_.begin(), fields_.end(), n,
                             [](const FieldValue& v, uint32_t f) { return v.field < f; });
  return it != fields_.end() && it->field == n ? &*it : nullptr;
}

Event::FieldValue& Event::slot(EventField field) {
  auto n = static_cast<uint32_t>(field);
  auto it = std::lower_bound(fields_.begin(), fields_.end(), n,
                             [](const FieldValue& v, uint32_t f) { return v.field < f; });
  // Inserting at the lower bound keeps the order both binary searches need: with fields 1 and 9
  // present, field 3 goes between them. The returned reference holds only until the next
  // insertion, which may move the elements.
  if (it == fields_.end() || it->field != n) it = fields_.insert(it, FieldValue{n, 0, 0});
  return *it;
}

int64_t Event::integerField(EventField field) const {
  const FieldValue* v = find(field);
  return v ? v->integer : 0;
}

void Event::setIntegerField(EventField field, int64_t value) {
  FieldValue& v = slot(field);
  v.integer = value;
  v.real = static_cast<double>(value);
}

double Event::doubleField(EventField field) const {
  const FieldValue* v = find(field);
  return v ? v->real : 0.0;
}

void Event::setDoubleField(EventField field, double value) {
  FieldValue& v = slot(field);
  v.real = value;
  // Integer reads of a floating field truncate; out-of-range values saturate rather than overflow.
  if (!std::isfinite(value)) {
    // NaN and both infinities read as integer 0, while the real part keeps them.
    v.integer = 0;
  } else if (value >= 9.2e18) {
    // The limit lies just inside the int64_t range (about 9.22e18), because casting a double
    // beyond that range is undefined.
    v.integer = INT64_MAX;
  } else if (value <= -9.2e18) {
    v.integer = INT64_MIN;
  } else {
    v.integer = static_cast<int64_t>(value);
  }
}

// Tells a field set to 0 from one never set, which the getters cannot.
bool Event::hasField(EventField field) const { return find(field) != nullptr; }

bool Event::isMouseEvent() const {
  switch (type) {
    case EventType::leftMouseDown:
    case EventType::leftMouseUp:
    case EventType::rightMouseDown:
    case EventType::rightMouseUp:
    case EventType::mouseMoved:
    case EventType::leftMouseDragged:
    case EventType::rightMouseDragged:
    case EventType::otherMouseDown:
    case EventType::otherMouseUp:
    case EventType::otherMouseDragged:
      return true;
    default:
      return false;
  }
}

Event Event::keyboard(uint16_t keyCode, bool keyDown, uint64_t flags) {
  Event e(keyDown ? EventType::keyDown : EventType::keyUp, Point{}, flags);
  e.setKeyCode(keyCode);
  return e;
}

Event Event::mouse(EventType type, Point location, MouseButton button) {
  Event e(type, location);
  e.setIntegerField(EventField::mouseEventButtonNumber, static_cast<int64_t>(button));
  // Only presses and releases carry a click count; for moves and drags the field stays unset and
  // reads 0.
  if (type == EventType::leftMouseDown || type == EventType::leftMouseUp || type == EventType::rightMouseDown ||
      type == EventType::rightMouseUp || type == EventType::otherMouseDown || type == EventType::otherMouseUp)
    e.setIntegerField(EventField::mouseEventClickState, 1);
  return e;
}

Event Event::trackpadScroll(Point location, double deltaX, double deltaY, uint32_t phase, uint32_t momentumPhase,
                            bool directionInverted) {
  Event e(EventType::scrollWheel, location);
  e.setIntegerField(EventField::scrollWheelEventIsContinuous, 1);
  e.setDoubleField(EventField::scrollWheelEventPointDeltaAxis1, deltaY);
  e.setDoubleField(EventField::scrollWheelEventPointDeltaAxis2, deltaX);
  e.setDoubleField(EventField::scrollWheelEventFixedPtDeltaAxis1, deltaY / 10.0);
  e.setDoubleField(EventField::scrollWheelEventFixedPtDeltaAxis2, deltaX / 10.0);
  // Ten points make one line, and lround takes halves away from zero: a deltaY of 25 stores 2.5
  // fixed-point lines and 3 whole ones, while 4 stores 0.4 and 0.
  e.setIntegerField(EventField::scrollWheelEventDeltaAxis1, static_cast<int64_t>(std::lround(deltaY / 10.0)));
  e.setIntegerField(EventField::scrollWheelEventDeltaAxis2, static_cast<int64_t>(std::lround(deltaX / 10.0)));
  e.scrollingDeltaX = deltaX;
  e.scrollingDeltaY = deltaY;
  e.phase = phase;
  e.momentumPhase = momentumPhase;
  e.directionInvertedFromDevice = directionInverted;
  return e;
}

Event Event::wheelStep(Point location, int32_t lines) {
  Event e(EventType::scrollWheel, location);
  e.setIntegerField(EventField::scrollWheelEventIsContinuous, 0);
  e.setIntegerField(EventField::scrollWheelEventDeltaAxis1, lines);
  e.setDoubleField(EventField::scrollWheelEventFixedPtDeltaAxis1, lines);
  // Widened first, so a large step count cannot overflow 32 bits; 3 lines store 30 points.
  e.setIntegerField(EventField::scrollWheelEventPointDeltaAxis1, static_cast<int64_t>(lines) * 10);
  e.setIntegerField(EventField::scrollWheelEventScrollCount, 1);
  // A wheel step reads as a line delta scaled to points on the application side.
  e.scrollingDeltaY = static_cast<double>(lines);
  return e;
}

}  // namespace quillmere::platform
