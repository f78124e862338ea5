/*
 * Builds trackpad, wheel and mouse events and feeds them to SimEvents one at a time on a virtual
 * clock. The GestureEvents functions keep no state and only fill in an event; GestureScript
 * strings such events into sequences and hands each to send(), while moveBy() repeats the steps of
 * send() around moveMouse(). The pointer and the held modifiers are read from SimEvents for each
 * event, so what an earlier event or a tap changed shows in the next one. Results are gathered
 * with &=, which keeps sending after a drop, so a begun gesture still gets its closing event.
 */
#include "platform/sim/SimGestures.h"

#include "platform/cg/KeyCodes.h"

namespace quillmere::sim {

using platform::Event;
using platform::EventField;
using platform::EventPhase;
using platform::EventType;
using platform::Point;

Event GestureEvents::scroll(Point at, uint64_t flags, double dx, double dy, uint32_t phase, uint32_t momentumPhase,
                            bool naturalScrolling) {
  // Fingers moving by a dx of -20 are reported as -20 with natural scrolling and as 20 without it.
  const double sign = naturalScrolling ? 1.0 : -1.0;
  Event e = Event::trackpadScroll(at, dx * sign, dy * sign, phase, momentumPhase, naturalScrolling);
  // trackpadScroll() takes no modifiers, so the held ones are added here; without them a tap could
  // not tell a modified scroll from a plain one.
  e.flags = flags;
  return e;
}

Event GestureEvents::magnify(Point at, uint64_t flags, double delta, uint32_t phase) {
  Event e(EventType::magnify, at, flags);
  e.magnification = delta;
  e.phase = phase;
  return e;
}

Event GestureEvents::rotate(Point at, uint64_t flags, double degrees, uint32_t phase) {
  Event e(EventType::rotate, at, flags);
  e.rotation = degrees;
  e.phase = phase;
  return e;
}

Event GestureEvents::pressure(Point at, uint64_t flags, int64_t stage, float pressure, uint32_t phase) {
  Event e(EventType::pressure, at, flags);
  e.stage = stage;
  e.pressure = pressure;
  e.phase = phase;
  // The pressure is stored both as a member and as an event field, so a reader of either finds the
  // same value.
  e.setDoubleField(EventField::mouseEventPressure, pressure);
  return e;
}

Event GestureEvents::wheel(Point at, uint64_t flags, int32_t lines) {
  Event e = Event::wheelStep(at, lines);
  e.flags = flags;
  return e;
}

// Both references are kept, so the events and the loop must outlive the script.
GestureScript::GestureScript(SimEvents& events, platform::VirtualMainLoop& loop, platform::Duration step)
    : events_(events), loop_(loop), step_(step) {}

Point GestureScript::pointer() const { return events_.pointerLocation(); }

uint64_t GestureScript::flags() const { return events_.modifierFlags(); }

bool GestureScript::send(Event event) {
  // Time moves before the event enters, so even the first event of a script comes one step after
  // the current time.
  loop_.advance(step_);
  event.timestamp = 0;  // stamped with the virtual clock as it enters
  // Copied before inject() takes the event over, so the record holds it as it went in, whatever a
  // tap does to it.
  Event entered = event;
  const bool passed = events_.inject(std::move(event));
  // The copy still carries the stamp 0, so the record gets its time from the loop's clock.
  entered.timestamp = static_cast<uint64_t>(loop_.uptime().count());
  injected_.push_back({entered, passed});
  // What the taps handed to the main loop runs before the next event.
  loop_.runUntilIdle();
  return passed;
}

bool GestureScript::setModifiers(uint64_t newFlags) {
  Event e(EventType::flagsChanged, pointer(), newFlags);
  // The key of the first modifier that changed, as the keyboard reports it.
  using platform::EventFlags;
  using platform::KeyCode;
  // Must be read before send(), which makes the new flags the held ones. Going from option to
  // option and shift leaves only shift in the difference.
  const uint64_t changed = newFlags ^ flags();
  // One event carries one key code: when option and shift change together, option is named. With
  // no change the event is still sent, without a key code set here.
  if (changed & EventFlags::option) e.setKeyCode(KeyCode::option);
  else if (changed & EventFlags::control) e.setKeyCode(KeyCode::control);
  else if (changed & EventFlags::shift) e.setKeyCode(KeyCode::shift);
  else if (changed & EventFlags::command) e.setKeyCode(KeyCode::command);
  return send(std::move(e));
}

bool GestureScript::swipe(double dx, double dy, SwipeOptions o) {
  // Zero or negative sample counts become one, which also keeps the division below from dividing
  // by zero.
  const int n = std::max(1, o.samples);
  // The distance is split evenly: a dx of -120 over 6 samples gives -20 each. The began and ended
  // events carry no movement.
  const double sx = dx / n, sy = dy / n;
  bool all = send(GestureEvents::scroll(pointer(), flags(), 0, 0, EventPhase::began, EventPhase::none, o.naturalScrolling));
  for (int i = 0; i < n; ++i)
    all &= send(GestureEvents::scroll(pointer(), flags(), sx, sy, EventPhase::changed, EventPhase::none, o.naturalScrolling));
  all &= send(GestureEvents::scroll(pointer(), flags(), 0, 0, EventPhase::ended, EventPhase::none, o.naturalScrolling));
  if (o.momentum) {
    // The tail carries no phase, only a momentum phase, with deltas that die away.
    double fx = sx, fy = sy;
    // The tail starts at the speed of the last finger sample and adds to the distance: after -120
    // in samples of -20 come -20, -10, -5, -2.5 and -1.25, then a closing 0, making -158.75 in
    // all.
    all &= send(GestureEvents::scroll(pointer(), flags(), fx, fy, EventPhase::none, EventPhase::began, o.naturalScrolling));
    for (int i = 0; i < o.momentumSamples; ++i) {
      fx /= 2;
      fy /= 2;
      all &= send(GestureEvents::scroll(pointer(), flags(), fx, fy, EventPhase::none, EventPhase::changed, o.naturalScrolling));
    }
    all &= send(GestureEvents::scroll(pointer(), flags(), 0, 0, EventPhase::none, EventPhase::ended, o.naturalScrolling));
  }
  return all;
}

// Each delta is sent as it is, not summed with those before it. An empty list still sends began
// and ended.
bool GestureScript::pinch(const std::vector<double>& deltas) {
  bool all = send(GestureEvents::magnify(pointer(), flags(), 0, EventPhase::began));
  for (double d : deltas) all &= send(GestureEvents::magnify(pointer(), flags(), d, EventPhase::changed));
  all &= send(GestureEvents::magnify(pointer(), flags(), 0, EventPhase::ended));
  return all;
}

bool GestureScript::rotate(const std::vector<double>& deltas) {
  bool all = send(GestureEvents::rotate(pointer(), flags(), 0, EventPhase::began));
  for (double d : deltas) all &= send(GestureEvents::rotate(pointer(), flags(), d, EventPhase::changed));
  all &= send(GestureEvents::rotate(pointer(), flags(), 0, EventPhase::ended));
  return all;
}

bool GestureScript::forceClick() {
  Event down = Event::mouse(EventType::leftMouseDown, pointer(), platform::MouseButton::left);
  down.flags = flags();
  bool all = send(std::move(down));
  all &= send(GestureEvents::pressure(pointer(), flags(), 1, 0.3f, EventPhase::began));
  all &= send(GestureEvents::pressure(pointer(), flags(), 1, 0.5f, EventPhase::changed));
  // Stage 2 is the force click itself; the samples around it stay in stage 1, so a listener sees
  // the stage rise once and fall back before the button goes up.
  all &= send(GestureEvents::pressure(pointer(), flags(), 2, 0.8f, EventPhase::changed));
  all &= send(GestureEvents::pressure(pointer(), flags(), 1, 0.4f, EventPhase::changed));
  Event up = Event::mouse(EventType::leftMouseUp, pointer(), platform::MouseButton::left);
  up.flags = flags();
  all &= send(std::move(up));
  // The closing pressure event, at stage 0, follows the button's release.
  all &= send(GestureEvents::pressure(pointer(), flags(), 0, 0.0f, EventPhase::ended));
  return all;
}

bool GestureScript::moveBy(double dx, double dy) {
  loop_.advance(step_);
  // Worked out before moveMouse(), which changes the pointer this is measured from.
  const Point target{pointer().x + dx, pointer().y + dy};
  Event entered(EventType::mouseMoved, target, flags());
  const bool passed = events_.moveMouse(target);
  entered.timestamp = static_cast<uint64_t>(loop_.uptime().count());
  entered.setDoubleField(EventField::mouseEventDeltaX, dx);
  entered.setDoubleField(EventField::mouseEventDeltaY, dy);
  injected_.push_back({entered, passed});
  loop_.runUntilIdle();
  return passed;
}

// Sends a single event however many lines it carries: 3 lines are one event, not three.
bool GestureScript::wheel(int32_t lines) { return send(GestureEvents::wheel(pointer(), flags(), lines)); }

bool GestureScript::middleClick() {
  Event down = Event::mouse(EventType::otherMouseDown, pointer(), platform::MouseButton::center);
  down.flags = flags();
  bool all = send(std::move(down));
  Event up = Event::mouse(EventType::otherMouseUp, pointer(), platform::MouseButton::center);
  up.flags = flags();
  all &= send(std::move(up));
  return all;
}

// Sends the phase as given, so the caller must put began, changed and ended in order.
bool GestureScript::magnifySample(double delta, uint32_t phase) {
  return send(GestureEvents::magnify(pointer(), flags(), delta, phase));
}

// The next event adds its own step: after a pause of 50 ms with a 10 ms step it enters 60 ms
// later.
void GestureScript::pause(platform::Duration d) { loop_.advance(d); }

}  // namespace quillmere::sim
