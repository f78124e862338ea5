// The tap thread's decisions: the decision table for an unprotected point, protection, explicit targets,
// the middle button, the per-sequence target answer, blocker arming and what the passive tap forwards.
#include <gtest/gtest.h>

#include <memory>

#include "kit/gestures/GestureTapDecider.h"

namespace quillmere {
namespace {

using platform::Event;
using platform::EventField;
using platform::EventFlags;
using platform::EventPhase;
using platform::EventType;
using platform::Point;
using platform::Rect;

constexpr uint64_t kOption = EventFlags::option;

// Runs the decider against two fixed rectangles, one protected and one holding a gesture target.
// The target callback counts its calls, so a test can tell a kept answer from a new query.
class GestureTapDeciderTest : public ::testing::Test {
 protected:
  GestureTapDeciderTest() {
    settings = std::make_shared<LibraryRuntimeSnapshot>();
    GestureTapDecider::Environment env;
    env.isPointerProtected = [this](Point p, const GestureTapInputs&) { return protectedRect.contains(p); };
    env.hasGestureTarget = [this](Point p, const GestureTapInputs&) {
      ++targetQueries;
      return targetRect.contains(p);
    };
    decider = std::make_unique<GestureTapDecider>(env, [this] { return std::shared_ptr<const LibraryRuntimeSnapshot>(settings); });
    inputs.isExecutionAvailable = true;
    inputs.isMonitoringAvailable = true;
    decider->updateInputs(inputs);
  }

  static Event at(EventType type, Point p, uint64_t flags) { return Event(type, p, flags, 1000); }
  // The factories take no modifiers, so the flags are set afterwards. The phase reaches the event
  // only for a continuous scroll; a wheel step ignores the argument.
  static Event scroll(Point p, uint64_t flags, bool continuous, uint32_t phase = EventPhase::changed) {
    Event e = continuous ? Event::trackpadScroll(p, 0, 5, phase) : Event::wheelStep(p, 1);
    e.flags = flags;
    return e;
  }
  static Event magnify(Point p, uint64_t flags, uint32_t phase) {
    Event e(EventType::magnify, p, flags, 1000);
    e.phase = phase;
    return e;
  }
  // Button numbers start at 0 for the left button, so the default of 2 is the middle one and 3 is
  // a fourth button.
  static Event otherButton(EventType type, Point p, uint64_t flags, int64_t button = 2) {
    Event e(type, p, flags, 1000);
    e.setIntegerField(EventField::mouseEventButtonNumber, button);
    return e;
  }
  // Levels add up over several calls, and the decider is given the inputs again because changing
  // the fixture's own copy is not enough.
  void bindForceClickAtLevel(int64_t level) {
    inputs.forceClickBoundLevels.insert(GestureLevel{level});
    decider->updateInputs(inputs);
  }

  std::shared_ptr<LibraryRuntimeSnapshot> settings;
  GestureTapInputs inputs;
  Rect protectedRect{900, 0, 100, 100};
  // Together with protectedRect this gives the tests their points: {100, 100} is over a target,
  // {950, 50} is protected, and {850, 700} is in neither and stands for the desktop.
  Rect targetRect{0, 0, 800, 600};
  int targetQueries = 0;
  std::unique_ptr<GestureTapDecider> decider;

  const GestureTapDecision pass{};
  // The values are the verdict, the notice that the point is protected, and whether the event is
  // delivered to the gesture side. Verdict and delivery are independent: an event can be passed to
  // the application and still be delivered.
  const GestureTapDecision dropDelivered{InputTapVerdict::drop, false, true};
  const GestureTapDecision passDelivered{InputTapVerdict::pass, false, true};
};

TEST_F(GestureTapDeciderTest, DecisionTableWithTheTriggerHeld) {
  const Point window{100, 100}, desktop{850, 700};
  struct Case {
    const char* name;
    Event event;
    bool mouseGestures;
    GestureTapDecision expected;
  };
  Event touchMove = at(EventType::mouseMoved, window, kOption);
  // A mouse move made by a touch is swallowed like other moves while the trigger is held, but it
  // is not delivered, so it does not count as mouse movement for a gesture.
  touchMove.setIntegerField(EventField::mouseEventSubtype, platform::EventSubtype::touch);
  const Case cases[] = {
      {"move, mouse gestures off", at(EventType::mouseMoved, window, kOption), false, pass},
      {"move, mouse gestures on", at(EventType::mouseMoved, window, kOption), true, dropDelivered},
      {"touch move", touchMove, true, {InputTapVerdict::drop, false, false}},
      {"left drag", at(EventType::leftMouseDragged, window, kOption), true, pass},
      {"wheel, mouse gestures off", scroll(window, kOption, false), false, pass},
      {"wheel, mouse gestures on", scroll(window, kOption, false), true, dropDelivered},
      {"trackpad scroll over a window", scroll(window, kOption, true), true, dropDelivered},
      {"trackpad scroll over the desktop", scroll(desktop, kOption, true, EventPhase::began), true, passDelivered},
      {"magnify over a window", magnify(window, kOption, EventPhase::began), true, dropDelivered},
      {"magnify over the desktop", magnify(desktop, kOption, EventPhase::began), true, passDelivered},
  };
  for (const auto& c : cases) {
    settings->triggerSettings.triggerMouseGestureEnabled = c.mouseGestures;
    // Clears the target answer kept from the case before. The scroll over a window comes in the
    // changed phase with no begin, so it has to find its own answer rather than inherit one.
    decider->resetSequenceState();
    EXPECT_EQ(decider->decide(c.event), c.expected) << c.name;
  }
}

TEST_F(GestureTapDeciderTest, AnythingButTheTriggerAloneOrAnOffSwitchPasses) {
  const Point window{100, 100};
  // The trigger must match exactly: nothing held, the trigger with an extra modifier, and an extra
  // modifier alone are all left to the application, without delivery. The test relies on the
  // default settings, where option is the trigger and mouse gestures are on.
  for (uint64_t flags : {uint64_t{0}, kOption | EventFlags::shift, kOption | EventFlags::command, EventFlags::control})
    EXPECT_EQ(decider->decide(at(EventType::mouseMoved, window, flags)), pass) << flags;
  // Caps lock does not count.
  EXPECT_EQ(decider->decide(at(EventType::mouseMoved, window, kOption | EventFlags::capsLock)), dropDelivered);
  // A settings change works at once, since the decider asks its provider for the snapshot. The
  // inputs further down must be handed over with updateInputs before they count.
  settings->triggerSettings.triggerHotkeyEnabled = false;
  EXPECT_EQ(decider->decide(at(EventType::mouseMoved, window, kOption)), pass);
  settings->triggerSettings.triggerHotkeyEnabled = true;
  inputs.isExecutionAvailable = false;
  decider->updateInputs(inputs);
  EXPECT_EQ(decider->decide(at(EventType::mouseMoved, window, kOption)), pass);
}

TEST_F(GestureTapDeciderTest, ASequenceKeepsItsTargetAnswerFromBeginToEnd) {
  const Point window{100, 100}, desktop{850, 700};
  EXPECT_EQ(decider->decide(scroll(window, kOption, true, EventPhase::began)), dropDelivered);
  // The pointer leaves the window mid-sequence: the answer stands, and the window list is not asked again.
  EXPECT_EQ(decider->decide(scroll(desktop, kOption, true, EventPhase::changed)), dropDelivered);
  // The end event still belongs to the sequence. Passing it would give the application an end
  // without the begin that was swallowed.
  EXPECT_EQ(decider->decide(scroll(desktop, kOption, true, EventPhase::ended)), dropDelivered);
  EXPECT_EQ(targetQueries, 1);
  // A new sequence asks again.
  EXPECT_EQ(decider->decide(scroll(desktop, kOption, true, EventPhase::began)), passDelivered);
  EXPECT_EQ(targetQueries, 2);
  // A tracking session or an explicit target takes the gesture without asking.
  inputs.isSessionTracking = true;
  decider->updateInputs(inputs);
  // Over the desktop a magnify that begins is normally passed, as the decision table shows. During
  // a tracking session it is swallowed, and the unchanged count shows that the target callback was
  // not consulted.
  EXPECT_EQ(decider->decide(magnify(desktop, kOption, EventPhase::began)), dropDelivered);
  EXPECT_EQ(targetQueries, 2);
}

TEST_F(GestureTapDeciderTest, ProtectedPointsAndButtonsPassWithNotice) {
  // Differs from a plain pass in its second value, which reports that protection was the reason.
  const GestureTapDecision protectedPass{InputTapVerdict::pass, true, false};
  EXPECT_EQ(decider->decide(at(EventType::mouseMoved, {950, 50}, kOption)), protectedPass);
  // A right press on a protected window, seen by the passive tap, protects everything until its release.
  EXPECT_EQ(decider->trackListenedMouseButton(at(EventType::rightMouseDown, {950, 50}, 0)),
            ListenedMouseButton::protectedPress);
  EXPECT_EQ(decider->decide(at(EventType::mouseMoved, {100, 100}, kOption)), protectedPass);
  // The release comes at an unprotected point and still ends the protection. What matters is that
  // the button goes up, not where; otherwise a drag out of the protected window would block
  // gestures for good.
  EXPECT_EQ(decider->trackListenedMouseButton(at(EventType::rightMouseUp, {100, 100}, 0)), ListenedMouseButton::notProtected);
  EXPECT_EQ(decider->decide(at(EventType::mouseMoved, {100, 100}, kOption)), dropDelivered);
  EXPECT_EQ(decider->trackListenedMouseButton(at(EventType::keyDown, {100, 100}, 0)), ListenedMouseButton::noButton);
}

TEST_F(GestureTapDeciderTest, ExplicitTargets) {
  inputs.explicitTargetRects = {Rect{200, 200, 100, 100}};
  inputs.explicitTargetsExclusive = true;
  inputs.explicitHeldModifiers = EventFlags::command;
  // {100, 100} lies off the explicit target but over an ordinary one, where the same move would be
  // swallowed without exclusivity. At {250, 250} command is removed from option plus command,
  // leaving the trigger alone; without that the move would pass.
  decider->updateInputs(inputs);
  // Off the targets while they are exclusive: everything but buttons passes.
  EXPECT_EQ(decider->decide(at(EventType::mouseMoved, {100, 100}, kOption)), pass);
  // On a target, the surface's own modifier does not count against the trigger.
  EXPECT_EQ(decider->decide(at(EventType::mouseMoved, {250, 250}, kOption | EventFlags::command)), dropDelivered);
}

TEST_F(GestureTapDeciderTest, MiddleButton) {
  const Point window{100, 100};
  // Unbound: passed both ways.
  EXPECT_EQ(decider->decide(otherButton(EventType::otherMouseDown, window, kOption)), pass);
  // A release follows the verdict of its press, so the application sees either both or neither and
  // is not left with a button stuck down.
  EXPECT_EQ(decider->decide(otherButton(EventType::otherMouseUp, window, kOption)), pass);
  bindForceClickAtLevel(0);
  // Bound at level 0: the press is swallowed and delivered, its release swallowed only.
  EXPECT_EQ(decider->decide(otherButton(EventType::otherMouseDown, window, kOption)), dropDelivered);
  EXPECT_TRUE(decider->isBlockerArmed());
  EXPECT_EQ(decider->decide(otherButton(EventType::otherMouseUp, window, kOption)),
            (GestureTapDecision{InputTapVerdict::drop, false, false}));
  // Over a Dock strip the press passes, and so does its release.
  inputs.dockReservedStrips = {Rect{0, 80, 800, 40}};
  // The strip covers y from 80 to 120 and so contains the point at y 100. The binding at level 0
  // is still in place, which makes the strip the one reason for the pass.
  decider->updateInputs(inputs);
  EXPECT_EQ(decider->decide(otherButton(EventType::otherMouseDown, window, kOption)), pass);
  EXPECT_EQ(decider->decide(otherButton(EventType::otherMouseUp, window, kOption)), pass);
  // A fourth button is never swallowed; the mouse gesture switch off refuses the middle one.
  EXPECT_EQ(decider->decide(otherButton(EventType::otherMouseDown, {500, 500}, kOption, 3)), pass);
  // {500, 500} is clear of the strip, so this pass comes from the switch and the one before it
  // from the button number.
  settings->triggerSettings.triggerMouseGestureEnabled = false;
  EXPECT_EQ(decider->decide(otherButton(EventType::otherMouseDown, {500, 500}, kOption)), pass);
}

TEST_F(GestureTapDeciderTest, ArmingFollowsTheHeldLevelAndSwitchesTheBlocker) {
  auto control = std::make_shared<InputTapControl>();
  // The control has to be attached before the arming calls, as it is how the test sees the blocker
  // being switched: running while armed, paused while not.
  decider->setBlocker(control);
  decider->updateArming(0, std::nullopt);
  EXPECT_FALSE(decider->isBlockerArmed());
  decider->updateArming(kOption, std::nullopt);
  EXPECT_TRUE(decider->isBlockerArmed());
  EXPECT_FALSE(control->isPaused());
  // The default levels give control as level 1's extra modifier.
  decider->updateArming(kOption | EventFlags::control, std::nullopt);
  EXPECT_TRUE(decider->isBlockerArmed());
  // Level 1's extra modifier without the trigger does not arm the blocker, although it did so
  // together with option just before.
  decider->updateArming(EventFlags::control, std::nullopt);
  EXPECT_FALSE(decider->isBlockerArmed());
  EXPECT_TRUE(control->isPaused());
  // A protected button keeps it armed.
  decider->setMouseButton(0, true);
  decider->updateArming(0, std::nullopt);
  EXPECT_TRUE(decider->isBlockerArmed());
  // The reset forgets the protected button and disarms in the same call; no further updateArming
  // is needed.
  decider->resetSequenceState();
  EXPECT_FALSE(decider->isBlockerArmed());
  EXPECT_FALSE(decider->hasProtectedMouseButtons());
}

TEST_F(GestureTapDeciderTest, WhatThePassiveTapForwards) {
  const Point p{100, 100};
  // These types are held back even with the trigger down, so the modifier is not what excludes
  // them. The next loop is the reverse: its types go through with nothing held.
  for (EventType t : {EventType::leftMouseDown, EventType::rightMouseUp, EventType::keyDown, EventType::keyUp,
                      EventType::otherMouseDown})
    EXPECT_FALSE(decider->shouldForwardListenedEvent(at(t, p, kOption))) << static_cast<int>(t);
  for (EventType t : {EventType::magnify, EventType::pressure, EventType::gesture, EventType::flagsChanged, EventType::rotate})
    EXPECT_TRUE(decider->shouldForwardListenedEvent(at(t, p, 0))) << static_cast<int>(t);
  EXPECT_FALSE(decider->shouldForwardListenedEvent(at(EventType::mouseMoved, p, 0)));
  EXPECT_TRUE(decider->shouldForwardListenedEvent(at(EventType::mouseMoved, p, kOption)));
  // Level 1's extra modifier alone (the title-bar road) is forwarded too.
  EXPECT_TRUE(decider->shouldForwardListenedEvent(at(EventType::mouseMoved, p, EventFlags::control)));
  EXPECT_TRUE(decider->shouldForwardListenedEvent(scroll(p, 0, true)));
  // A trackpad scroll is forwarded without a modifier, unlike a mouse move, so the trackpad switch
  // is what stops it here.
  settings->triggerSettings.triggerTrackpadGestureEnabled = false;
  EXPECT_FALSE(decider->shouldForwardListenedEvent(scroll(p, 0, true)));
}

}  // namespace
}  // namespace quillmere
