#include <gtest/gtest.h>

#include <vector>

#include "kit/dock/DockGestureSession.h"
#include "kit/dock/DockGestureTapDecider.h"

namespace quillmere {
namespace {

using platform::Event;
using platform::EventFlags;
using platform::EventPhase;
using platform::EventType;
using platform::Point;
using platform::Rect;
using Source = DockGestureSession::Source;
using SK = DockGestureSession::Effect::Kind;
using TK = DockGestureTapEffect::Kind;

const Rect kBand{0, 790, 1440, 110};
const Rect kIcon{700, 840, 48, 48};
const Point kOnIcon{724, 864};

DockActiveGestures everythingAt(std::initializer_list<std::int64_t> levels) {
  DockActiveGestures out;
  for (auto level : levels)
    for (auto g : GestureType::allCases)
      if (g != GestureType::forceClick) out[level].insert(g);
  return out;
}

// ---- The session alone --------------------------------------------------------------------------------

class DockSessionTest : public ::testing::Test {
 protected:
  DockActiveGestures active = everythingAt({0, 1});
  DockGestureContext context(bool target, std::optional<std::int64_t> level, double now) {
    DockGestureContext c;
    c.hasTarget = target;
    c.level = level;
    c.isTrackpadGestureEnabled = true;
    c.isMouseGestureEnabled = true;
    c.activeGestures = &active;
    c.now = now;
    return c;
  }
  static DockGestureEvent scroll(double dx, double dy, DockGesturePhase phase, bool momentum = false) {
    DockGestureEvent e;
    e.kind = DockGestureEvent::Kind::scroll;
    e.isContinuous = true;
    e.deltaX = dx;
    e.deltaY = dy;
    e.phase = phase;
    e.isMomentum = momentum;
    return e;
  }
  static DockGestureEvent rotate(double degrees, DockGesturePhase phase) {
    DockGestureEvent e;
    e.kind = DockGestureEvent::Kind::rotate;
    e.rotation = degrees;
    e.phase = phase;
    return e;
  }
  std::vector<SK> kinds() const {
    std::vector<SK> out;
    for (auto& e : effects) out.push_back(e.kind);
    return out;
  }
  DockGestureSession session;
  DockGestureSession::Effects effects;
};

TEST_F(DockSessionTest, SwipeBeginsRecognisesAndCommitsWhenTheFingersLift) {
  EXPECT_TRUE(session.reduce(scroll(0, 0, DockGesturePhase::began), context(true, {}, 0), effects));
  for (int i = 1; i <= 6; ++i) session.reduce(scroll(-15, 0, DockGesturePhase::changed), context(false, {}, 0.01 * i), effects);
  EXPECT_TRUE(session.reduce(scroll(0, 0, DockGesturePhase::ended), context(false, {}, 0.1), effects));
  ASSERT_EQ(kinds(), (std::vector<SK>{SK::began, SK::recognized, SK::commit}));
  EXPECT_EQ(effects[2].selection.level, 0);
  EXPECT_TRUE(session.reduce(scroll(-5, 0, DockGesturePhase::none, true), context(false, {}, 0.2), effects))
      << "momentum after the touch is swallowed";
}

TEST_F(DockSessionTest, TouchThatStartedOffTargetStaysPassedThrough) {
  EXPECT_FALSE(session.reduce(scroll(0, 0, DockGesturePhase::began), context(false, {}, 0), effects));
  EXPECT_FALSE(session.reduce(scroll(-20, 0, DockGesturePhase::changed), context(true, {}, 0.01), effects));
  EXPECT_FALSE(session.reduce(scroll(0, 0, DockGesturePhase::ended), context(true, {}, 0.02), effects));
  EXPECT_TRUE(effects.empty());
}

TEST_F(DockSessionTest, MayBeginIsPendingAndAnEndWithoutBeganClearsIt) {
  EXPECT_TRUE(session.reduce(scroll(0, 0, DockGesturePhase::mayBegin), context(true, {}, 0), effects));
  EXPECT_TRUE(session.isScrollPending());
  EXPECT_TRUE(session.reduce(scroll(0, 0, DockGesturePhase::ended), context(false, {}, 0.01), effects));
  EXPECT_FALSE(session.isScrollPending());
  EXPECT_TRUE(effects.empty());
  session.reduce(scroll(0, 0, DockGesturePhase::mayBegin), context(true, {}, 1), effects);
  EXPECT_TRUE(session.reduce(scroll(0, 0, DockGesturePhase::began), context(false, {}, 1.01), effects))
      << "its began starts the gesture although the pointer left";
  EXPECT_EQ(kinds(), std::vector<SK>{SK::began});
}

TEST_F(DockSessionTest, UnboundSwipeSelectsNothingAndCancels) {
  active[0] = {GestureType::magnifyIn, GestureType::swipeUp};
  session.reduce(scroll(0, 0, DockGesturePhase::began), context(true, {}, 0), effects);
  for (int i = 1; i <= 6; ++i) session.reduce(scroll(-15, 0, DockGesturePhase::changed), context(false, {}, 0.01 * i), effects);
  session.reduce(scroll(0, 0, DockGesturePhase::ended), context(false, {}, 0.1), effects);
  EXPECT_EQ(kinds(), (std::vector<SK>{SK::began, SK::cancel}));
}

TEST_F(DockSessionTest, StillFingersCancelAfterTheDeadline) {
  session.reduce(scroll(0, 0, DockGesturePhase::began), context(true, {}, 0), effects);
  ASSERT_EQ(session.deadline(), 1.0);
  session.expire(0.99, effects);
  EXPECT_TRUE(session.source());
  session.expire(1.0, effects);
  EXPECT_EQ(kinds(), (std::vector<SK>{SK::began, SK::cancel}));
  EXPECT_TRUE(session.reduce(scroll(-3, 0, DockGesturePhase::changed), context(true, {}, 1.1), effects))
      << "the rest of the touch is swallowed";
}

TEST_F(DockSessionTest, RotationThreshold) {
  session.reduce(rotate(0, DockGesturePhase::began), context(true, {}, 0), effects);
  session.reduce(rotate(5.0, DockGesturePhase::changed), context(true, {}, 0.01), effects);
  EXPECT_EQ(kinds(), std::vector<SK>{SK::began}) << "exactly 5 degrees recognises nothing";
  session.reduce(rotate(0.1, DockGesturePhase::changed), context(true, {}, 0.02), effects);
  ASSERT_EQ(kinds(), (std::vector<SK>{SK::began, SK::recognized}));
  EXPECT_EQ(effects[1].selection.gesture, GestureType::rotateCounterClockwise);
}

TEST_F(DockSessionTest, HeldLevelOutlivesTheTouchAndReleaseCommits) {
  session.reduce(rotate(0, DockGesturePhase::began), context(true, 1, 0), effects);
  session.reduce(rotate(8, DockGesturePhase::changed), context(true, 1, 0.01), effects);
  session.reduce(rotate(0, DockGesturePhase::ended), context(true, 1, 0.02), effects);
  EXPECT_TRUE(session.source()) << "with a level held the gesture waits for the keys";
  EXPECT_FALSE(session.deadline());
  DockGestureEvent flags;
  flags.kind = DockGestureEvent::Kind::modifiersChanged;
  EXPECT_FALSE(session.reduce(flags, context(false, {}, 0.5), effects)) << "flags changes are passed";
  ASSERT_EQ(kinds(), (std::vector<SK>{SK::began, SK::recognized, SK::commit}));
  EXPECT_EQ(effects[2].selection, (DockGestureSelection{GestureType::rotateCounterClockwise, 1}));
}

TEST_F(DockSessionTest, MouseMoveWarpsBackOnlyPastHalfAPointAndSwallowsTheNextMove) {
  DockGestureEvent move;
  move.kind = DockGestureEvent::Kind::pointerMove;
  move.deltaX = 1;
  move.location = {100, 100};
  EXPECT_FALSE(session.reduce(move, context(true, {}, 0), effects)) << "no level held";
  EXPECT_TRUE(session.reduce(move, context(true, 0, 0), effects));
  move.location = {100.4, 100};
  session.reduce(move, context(true, 0, 0.01), effects);
  EXPECT_EQ(kinds(), std::vector<SK>{SK::began});
  move.location = {101, 100};
  session.reduce(move, context(true, 0, 0.02), effects);
  ASSERT_EQ(kinds().back(), SK::warpCursor);
  EXPECT_EQ(effects.back().point, (Point{100, 100}));
  const auto before = effects.size();
  move.deltaX = 200;
  EXPECT_TRUE(session.reduce(move, context(true, 0, 0.03), effects));
  EXPECT_EQ(effects.size(), before) << "the move after a warp is swallowed unread";
}

TEST_F(DockSessionTest, WheelCommitsAtItsDeadlineEvenWithKeysHeld) {
  DockGestureEvent wheel;
  wheel.kind = DockGestureEvent::Kind::scroll;
  wheel.deltaY = 1;
  EXPECT_TRUE(session.reduce(wheel, context(true, 0, 0), effects));
  EXPECT_EQ(session.deadline(), 0.4);
  session.expire(0.4, effects);
  ASSERT_EQ(kinds(), (std::vector<SK>{SK::began, SK::recognized, SK::commit}));
  EXPECT_EQ(effects[1].selection.gesture, GestureType::magnifyIn);
}

// ---- The decider ----------------------------------------------------------------------------------------

class DockDeciderTest : public ::testing::Test {
 protected:
  DockDeciderTest() {
    DockGestureTapInputs inputs;
    inputs.layout.nearDockBands = {kBand};
    inputs.triggers.isTrackpadGestureEnabled = true;
    inputs.triggers.isMouseGestureEnabled = true;
    inputs.triggers.isHotkeyEnabled = true;
    inputs.triggers.trigger = GestureTriggerModifier::control;
    inputs.activeGestures = everythingAt({0, 1});
    decider.updateInputs(inputs);
    this->inputs = inputs;
  }
  DockAppTarget app(pid_t pid = 42) { return DockAppTarget{"com.example.app", std::nullopt, pid, "App", kIcon}; }
  void observe(std::optional<DockAppTarget> target) { decider.updateHover(DockHoverState{target, true, std::nullopt}); }
  static Event scroll(Point at, double dx, uint32_t phase) { return Event::trackpadScroll(at, dx, 0, phase); }
  std::vector<TK> kinds() const {
    std::vector<TK> out;
    for (auto& b : batches)
      for (auto& e : b.effects) out.push_back(e.kind);
    return out;
  }
  void swipe(Point at, double t0 = 0) {
    now = t0;
    decider.decide(scroll(at, 0, EventPhase::began));
    for (int i = 1; i <= 6; ++i) {
      now = t0 + 0.01 * i;
      decider.decide(scroll(at, -15, EventPhase::changed));
    }
    decider.decide(scroll(at, 0, EventPhase::ended));
  }

  double now{0};
  std::vector<DockGestureTapBatch> batches;
  std::vector<Point> warps;
  DockGestureTapInputs inputs;
  DockGestureTapDecider decider{DockGestureTapDecider::Environment{
      [this] { return now; }, [this](Point p) { warps.push_back(p); },
      [this](DockGestureTapBatch b) { batches.push_back(std::move(b)); }}};
};

TEST_F(DockDeciderTest, FlagsAndMovesAwayFromTheDockArePassedUndecoded) {
  observe(app());
  Event flags(EventType::flagsChanged, kOnIcon, EventFlags::control);
  EXPECT_FALSE(decider.decide(flags));
  EXPECT_FALSE(decider.decide(Event(EventType::mouseMoved, kOnIcon)));  // no level
  Event aux(EventType::leftMouseDragged, kOnIcon, EventFlags::option);
  EXPECT_FALSE(decider.decide(aux));
  EXPECT_TRUE(batches.empty());
}

TEST_F(DockDeciderTest, ASwipeOnAnIconCommitsOnItsApplication) {
  observe(app());
  swipe(kOnIcon);
  ASSERT_EQ(kinds(), (std::vector<TK>{TK::began, TK::recognized, TK::commit}));
  EXPECT_EQ(batches.back().effects[0].target, app());
}

TEST_F(DockDeciderTest, ObservedIconFrameGrowsBySixteenPoints) {
  observe(app());
  swipe({700 - 16, 864});
  EXPECT_EQ(kinds().front(), TK::began);
  EXPECT_TRUE(batches.front().effects[0].target);
  batches.clear();
  decider.reset();
  swipe({700 - 17, 864});
  EXPECT_TRUE(batches.empty()) << "17 points left: no target, the touch passes";
}

TEST_F(DockDeciderTest, FallbackAsksOnceAndReusesTheLookupWithinSixteenPoints) {
  decider.decide(scroll(kOnIcon, 0, EventPhase::mayBegin));
  decider.decide(scroll(kOnIcon, 0, EventPhase::mayBegin));
  ASSERT_EQ(kinds(), std::vector<TK>{TK::lookUpHover}) << "one lookup while it is pending";
  decider.updateHover(DockHoverState{app(), false, kOnIcon});
  batches.clear();
  decider.decide(scroll(kOnIcon, 0, EventPhase::ended));
  swipe({kOnIcon.x + 16, kOnIcon.y});
  EXPECT_EQ(kinds().front(), TK::began);
  batches.clear();
  decider.reset();
  decider.decide(scroll({kOnIcon.x + 16.1, kOnIcon.y}, 0, EventPhase::began));
  EXPECT_EQ(kinds().front(), TK::lookUpHover);
}

TEST_F(DockDeciderTest, TheExplicitRegionResolvesNoTarget) {
  observe(DockAppTarget{"com.example.app", std::nullopt, 42, "App", std::nullopt});
  inputs.explicitTargetRegion = Rect{600, 800, 300, 100};
  decider.updateInputs(inputs);
  swipe(kOnIcon);
  EXPECT_TRUE(batches.empty());
}

TEST_F(DockDeciderTest, PendingScrollBeginsOnTheLastHoveredTargetAfterThePointerLeft) {
  observe(app());
  EXPECT_TRUE(decider.decide(scroll(kOnIcon, 0, EventPhase::mayBegin)));
  EXPECT_TRUE(batches.empty());
  observe(std::nullopt);
  EXPECT_TRUE(decider.decide(scroll({kOnIcon.x, 10}, 0, EventPhase::began)));
  ASSERT_EQ(kinds(), std::vector<TK>{TK::began});
  EXPECT_EQ(batches.back().effects[0].target, app());
}

TEST_F(DockDeciderTest, MouseMoveWarpComesAfterTheBatch) {
  observe(app());
  Event move(EventType::mouseMoved, kOnIcon, EventFlags::control);
  move.setDoubleField(platform::EventField::mouseEventDeltaX, 1);
  EXPECT_TRUE(decider.decide(move));
  move.location = {kOnIcon.x + 3, kOnIcon.y};
  move.setDoubleField(platform::EventField::mouseEventDeltaX, 3);
  EXPECT_TRUE(decider.decide(move));
  EXPECT_EQ(warps, std::vector<Point>{kOnIcon});
}

TEST_F(DockDeciderTest, OlderBatchesKeepOnlyTheirCancels) {
  DockGestureTapBatch batch{{DockGestureTapEffect{TK::began, {}, {}, {}}, DockGestureTapEffect{TK::cancel, {}, {}, {}}}, 4};
  EXPECT_EQ(batch.effectsFor(5).size(), 1u);
  EXPECT_EQ(batch.effectsFor(5)[0].kind, TK::cancel);
  EXPECT_EQ(batch.effectsFor(4).size(), 2u);
}

TEST_F(DockDeciderTest, CancelDuringAGestureEmitsOneCancelAndCommitClearsTheLock) {
  observe(app());
  decider.decide(scroll(kOnIcon, 0, EventPhase::began));
  decider.cancelGesture();
  EXPECT_EQ(kinds(), (std::vector<TK>{TK::began, TK::cancel}));
  decider.cancelGesture();
  EXPECT_EQ(kinds().size(), 2u) << "nothing more once idle";
}

}  // namespace
}  // namespace quillmere
