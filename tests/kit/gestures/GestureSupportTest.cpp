// The main-thread helpers of the gesture pipeline: the hot-key state tracker, explicit targets, the
// title-bar resolver and its cache, the idle time-out and the pointer location.
#include <gtest/gtest.h>

#include "kit/gestures/CursorLockController.h"
#include "kit/gestures/ExplicitGestureTarget.h"
#include "kit/gestures/GestureIdleTimeoutController.h"
#include "kit/gestures/HotkeyStateTracker.h"
#include "kit/gestures/TrackingWindowResolver.h"
#include "platform/foundation/TemporaryDirectory.h"
#include "platform/runloop/VirtualMainLoop.h"
#include "platform/sim/SimPlatform.h"

namespace quillmere {
namespace {

using platform::EventFlags;
using platform::Point;
using platform::Rect;
using M = GestureTriggerModifier;
using Path = HotkeyStateTracker::ActivationPath;
using Source = TrackingWindowResolver::TitleRow::Source;

// Macro arguments split at the commas inside a braced list, so an expected point written as {100,
// 100} would break EXPECT_EQ. This call keeps the two numbers together and gives them a type.
Point pt(double x, double y) { return {x, y}; }

// The providers capture this and read the members at call time, so a test changes flags or
// inTitleBar and calls evaluate again without setting the tracker up anew.
class HotkeyStateTrackerTest : public ::testing::Test {
 protected:
  HotkeyStateTrackerTest() {
    tracker.triggerHotkeyEnabledProvider = [] { return true; };
    tracker.triggerModifierProvider = [] { return GestureTriggerModifier(M::option); };
    tracker.globalModifierFlagsProvider = [this] { return flags; };
    // Level 0 has no extra modifier and level 1 adds shift. With option as the trigger, option
    // alone means level 0, option with shift means level 1, and shift alone means level 1 without
    // the trigger.
    tracker.gestureLevelsProvider = [] { return GestureLevels{{GestureLevelConfig{}, GestureLevelConfig{M::shift}}}; };
  }
  // Counting the calls of the title-bar predicate is what lets a test tell a remembered answer
  // from a fresh one, since both return the same path.
  std::optional<Path> evaluate(Point p) {
    return tracker.evaluateActivation(p, [this](Point) {
      ++safeZoneTests;
      return inTitleBar;
    });
  }
  HotkeyStateTracker tracker;
  uint64_t flags{0};
  bool inTitleBar{true};
  int safeZoneTests{0};
};

TEST_F(HotkeyStateTrackerTest, LevelsFromTheHeldModifiers) {
  flags = EventFlags::option | EventFlags::capsLock;
  EXPECT_EQ(evaluate({0, 0}), Path::primaryTrigger());
  flags = EventFlags::option | EventFlags::shift;
  EXPECT_EQ(evaluate({0, 0}), Path::triggerWithAux(GestureLevel{1}));
  // Control belongs to neither level here, so the extra key gives no path at all instead of
  // falling back to the level 1 match.
  flags = EventFlags::option | EventFlags::shift | EventFlags::control;
  EXPECT_EQ(evaluate({0, 0}), std::nullopt);
  flags = EventFlags::shift;
  EXPECT_EQ(evaluate({0, 0}), Path::auxOnlyInSafeZone(GestureLevel{1}));
  // The predicate now says no, yet {3, 0} still gets the yes found at {0, 0}. The count of 1 also
  // shows that the three evaluations with option held did not consult the predicate. At {10, 0}
  // the point is too far from the remembered one, so the predicate runs a second time and its no
  // counts.
  inTitleBar = false;
  EXPECT_EQ(evaluate({3, 0}), Path::auxOnlyInSafeZone(GestureLevel{1}));  // within 4 points: the memo answers
  EXPECT_EQ(safeZoneTests, 1);
  EXPECT_EQ(evaluate({10, 0}), std::nullopt);
  EXPECT_EQ(safeZoneTests, 2);
}

TEST_F(HotkeyStateTrackerTest, AuxOnlyLevelStaysArmedOutsideTheTitleBar) {
  flags = EventFlags::shift;
  auto path = evaluate({0, 0});
  ASSERT_TRUE(path);
  // The press is what keeps the path alive. {300, 300} is far from the remembered point and the
  // predicate now refuses, so without a held press the answer would be empty, as it is at {10, 0}
  // in the test above.
  tracker.press(*path, {0, 0});
  inTitleBar = false;
  EXPECT_EQ(evaluate({300, 300}), path);
  // The surface's own modifier does not count over its targets.
  tracker.release();
  // The modifiers returned here are taken out of the held ones before matching. At {120, 120},
  // inside the rectangle, option minus option leaves nothing to match; at {10, 10} nothing is
  // taken out and option still counts as the trigger.
  tracker.explicitHeldModifiers = [](Point p) { return Rect{100, 100, 50, 50}.contains(p) ? EventFlags::option : 0; };
  flags = EventFlags::option;
  EXPECT_EQ(evaluate({120, 120}), std::nullopt);
  EXPECT_EQ(evaluate({10, 10}), Path::primaryTrigger());
  platform::Event e(platform::EventType::mouseMoved, {120, 120}, EventFlags::option);
  // Both calls pass the same event, located at {120, 120}, and differ in the second argument
  // alone. That argument therefore decides whether the surface's modifier is discounted, not the
  // event's own location.
  EXPECT_FALSE(tracker.isTriggerArmed(e, {120, 120}));
  EXPECT_TRUE(tracker.isTriggerArmed(e, {10, 10}));
}

TEST_F(HotkeyStateTrackerTest, CursorLockWarpsBackOnlyPastHalfAPoint) {
  tracker.press(Path::primaryTrigger(), {100, 100});
  // An offset of 0.3 on both axes is about 0.42 points, under the half point, so no warp is asked
  // for. The next position is 4 points off and yields the press point itself as the target.
  EXPECT_EQ(tracker.cursorLockTarget({100.3, 100.3}), std::nullopt);
  EXPECT_EQ(tracker.cursorLockTarget({104, 100}), pt(100, 100));
  tracker.reset();
  EXPECT_FALSE(tracker.isHotkeyHeld);
  EXPECT_FALSE(tracker.lastAuxSafeZoneEvaluation());
}

// A surface with a 300 by 100 panel and one card in it. The shown flag empties the rectangles and
// the frame, but explicitTarget looks at the card alone, so a test that hides the surface must
// also clear the card.
class FakeSurface final : public ExplicitGestureTargetProviding {
 public:
  std::optional<ExplicitGestureTarget> explicitTarget(Point p) override {
    if (card.contains(p)) return ExplicitGestureTarget{nullptr, card, card};
    return std::nullopt;
  }
  std::vector<Rect> explicitTargetRects() const override { return shown ? std::vector<Rect>{card} : std::vector<Rect>{}; }
  std::optional<Rect> explicitSurfaceFrame() const override { return shown ? std::optional<Rect>(panel) : std::nullopt; }
  bool hasAssignedAction(const ExplicitGesture&) const override { return true; }
  void explicitGestureSessionDidStart(const ExplicitGestureTarget&) override {}
  void explicitGestureSelectionDidChange(const std::optional<ExplicitGesture>&, const ExplicitGestureTarget&) override {}
  void commitExplicitGesture(const ExplicitGesture&, const ExplicitGestureTarget&) override {}
  void explicitGestureSessionDidEnd(const ExplicitGestureTarget&) override {}
  Rect panel{0, 0, 300, 100};
  Rect card{10, 10, 80, 80};
  bool shown{true};
};

TEST(ExplicitGestureTargetTest, HitsAndGestures) {
  FakeSurface surface;
  // The card spans 10 to 90 on both axes, so {50, 50} is on it. {200, 50} misses the card but lies
  // in the panel, and {200, 500} is below both. A null surface is valid input and gives no hit.
  EXPECT_EQ(ExplicitGestureTargets::hit(&surface, {50, 50}).kind, ExplicitGestureHit::Kind::target);
  EXPECT_EQ(ExplicitGestureTargets::hit(&surface, {200, 50}), ExplicitGestureHit::region());  // padding between cards
  EXPECT_EQ(ExplicitGestureTargets::hit(&surface, {200, 500}), ExplicitGestureHit::none());
  EXPECT_EQ(ExplicitGestureTargets::hit(nullptr, {50, 50}), ExplicitGestureHit::none());
  EXPECT_TRUE(ExplicitGestureTargets::containsExplicitSurface(&surface, {200, 50}));
  surface.shown = false;
  surface.card = Rect{};
  EXPECT_FALSE(ExplicitGestureTargets::containsExplicitSurface(&surface, {200, 50}));
  // FakeSurface overrides neither of these two methods, so the values checked are the interface's
  // defaults: no held modifiers and targets that are not exclusive.
  EXPECT_EQ(surface.explicitHeldModifiers(), 0u);
  EXPECT_FALSE(surface.explicitTargetsExclusive());

  // The trigger source decides what a force click becomes: from the hot key's mouse button it is a
  // middle click, from the trackpad it stays a force click gesture.
  EXPECT_TRUE(ExplicitGesture::make(GestureType::forceClick, TriggerSource::hotkeyMouseButton).isMiddleClick());
  EXPECT_EQ(ExplicitGesture::make(GestureType::forceClick, TriggerSource::trackpadGesture),
            ExplicitGesture::gesture(GestureType::forceClick));
  EXPECT_NE(ExplicitGesture::middleClick().hash(), ExplicitGesture::gesture(GestureType::swipeLeft).hash());
}

class TrackingWindowResolverTest : public ::testing::Test {
 protected:
  // The 50 is the height of the band used when no control gives a title row: with the frame's top
  // at 100 the fallback row ends at 150.
  TrackingWindowResolver resolver{50, nullptr, nullptr};
  WindowRef window = Window::make(std::optional<pid_t>(42), std::optional<std::uint32_t>(7));
  const Rect frame{100, 100, 800, 600};
};

TEST_F(TrackingWindowResolverTest, TitleRowFromControls) {
  using Controls = Window::TitleRowControlFrames;
  EXPECT_EQ(resolver.titleRow(Controls{Rect{110, 110, 14, 14}, std::nullopt}, frame),
            (TrackingWindowResolver::TitleRow{134, Source::accessibility}));  // 10 below the button's bottom
  // The room above the button is repeated below it. In the case before, 110 - 100 = 10 is added to
  // the bottom at 124, giving 134. Here the button touches the frame's top, so the minimum
  // applies: 114 + 4 = 118.
  EXPECT_EQ(resolver.titleRow(Controls{Rect{110, 100, 14, 14}, std::nullopt}, frame).bottom, 118);  // at least 4
  EXPECT_EQ(resolver.titleRow(Controls{std::nullopt, Rect{100, 100, 800, 900}}, frame).bottom, 700);  // clipped
  EXPECT_EQ(resolver.titleRow(Controls{}, frame), (TrackingWindowResolver::TitleRow{150, Source::fallbackBand}));
  // This button ends at 64, above the frame's top at 100, so it cannot describe this window's
  // title row and the fallback band is used.
  EXPECT_EQ(resolver.titleRow(Controls{Rect{110, 50, 14, 14}, std::nullopt}, frame).source, Source::fallbackBand);
}

TEST_F(TrackingWindowResolverTest, QuickBandAndVeto) {
  resolver.titleRowFramesProvider = [](const Window&) {
    return Window::TitleRowControlFrames{std::nullopt, Rect{100, 100, 800, 300}};
  };
  EXPECT_TRUE(resolver.isInTitleBar({200, 219}, *window, frame));
  // The toolbar reaches down to 400, but the quick band ends 120 below the frame's top, at 220,
  // and that end is excluded. A tall toolbar thus does not turn the content area into a title bar.
  EXPECT_FALSE(resolver.isInTitleBar({200, 220}, *window, frame));  // 120 below the top
  EXPECT_FALSE(resolver.isInTitleBar({50, 150}, *window, frame));
  std::optional<bool> veto = false;
  resolver.titleBarHitTestProvider = [&](const Window&, Point, Source) { return veto; };
  EXPECT_FALSE(resolver.isInTitleBar({200, 150}, *window, frame));
  veto = std::nullopt;  // undecided counts as a title bar
  EXPECT_TRUE(resolver.isInTitleBar({200, 150}, *window, frame));
}

TEST(TrackingWindowResolverRulesTest, ChainRuleAndSiblingVeto) {
  using Chain = TrackingWindowResolver::AccessibilityChain;
  struct Case {
    Chain chain;
    Source source;
    std::optional<bool> expected;
  };
  // The expected value has three states: true and false are decisions, an empty one leaves the
  // point undecided. The source matters as much as the roles: the same table chain is refused in
  // the fallback band but left undecided when the row came from accessibility.
  const Case cases[] = {
      {{{"AXGroup", "AXWebArea"}, {}, false}, Source::accessibility, false},
      {{{"AXTextField"}, {}, true}, Source::accessibility, false},         // focused text field
      {{{"AXTextField"}, {"AXSearchField"}, false}, Source::accessibility, true},  // unfocused search field
      {{{"AXTextField"}, {}, false}, Source::fallbackBand, false},
      {{{"AXTable", "AXGroup"}, {}, false}, Source::fallbackBand, false},
      {{{"AXTable", "AXGroup"}, {}, false}, Source::accessibility, std::nullopt},
      {{{}, {}, false}, Source::accessibility, true},
      {{{"AXButton", "AXToolbar"}, {}, false}, Source::accessibility, true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(TrackingWindowResolver::chainRule(c.chain, c.source), c.expected) << c.chain.roles.size();
  // The sibling covers 50 by 20 points at the origin. It vetoes when the point is inside it and
  // the row is the guessed fallback band; a row found through accessibility is not overruled.
  std::vector<TrackingWindowResolver::SiblingFacts> siblings{{"AXTextField", std::nullopt, Rect{0, 0, 50, 20}, false}};
  EXPECT_FALSE(TrackingWindowResolver::siblingVetoes(siblings, {10, 10}, Source::accessibility));
  EXPECT_TRUE(TrackingWindowResolver::siblingVetoes(siblings, {10, 10}, Source::fallbackBand));
  EXPECT_FALSE(TrackingWindowResolver::siblingVetoes(siblings, {100, 10}, Source::fallbackBand));
}

TEST_F(TrackingWindowResolverTest, CandidatesAndTheDecisionCache) {
  const std::vector<TitleBarCandidateWindow> windows{{1, Rect{0, 0, 500, 500}}, {2, Rect{0, 300, 500, 500}}};
  // The result is a nested optional. An empty outer value means that no window holds the point; an
  // outer value with an empty inner one means that a window holds it, but below its band. {10,
  // 200} is the second case: window 1 has its band from 0 to 120.
  EXPECT_EQ(TrackingWindowResolver::titleBarCandidate({10, 900}, windows, 120), std::nullopt);
  EXPECT_EQ(TrackingWindowResolver::titleBarCandidate({10, 200}, windows, 120),
            std::optional<std::optional<TitleBarCandidateWindow>>(std::optional<TitleBarCandidateWindow>()));
  // The front window holds the point below its band; the one behind has it in its band.
  EXPECT_EQ(TrackingWindowResolver::titleBarCandidate({10, 350}, windows, 120)->value().id, 2u);

  const std::vector<TitleBarCandidateWindow> one{{7, frame}};
  int lookups = 0;
  auto hovered = [&](Point) {
    ++lookups;
    return window;
  };
  auto frameOf = [this](const Window&) { return frame; };
  TitleBarDecisionCache cache;
  cache.decide({200, 120}, 1.0, one, hovered, resolver, frameOf);
  ASSERT_EQ(lookups, 1);
  ASSERT_TRUE(cache.entry);
  cache.decide({203, 120}, 1.5, one, hovered, resolver, frameOf);
  EXPECT_EQ(lookups, 1);  // 3 points and 0.5 s apart: the cached decision
  // The distance is taken from the position of the last real decision, x 200, and not from the
  // cached query at x 203. Measured from there it would be 2 points, and a slow drift would never
  // refresh the answer.
  cache.decide({205, 120}, 1.6, one, hovered, resolver, frameOf);
  EXPECT_EQ(lookups, 2);  // 5 points away from the cached position
  // The entry was renewed at 1.6, so its age at 2.7 is 1.1 seconds. The position is unchanged,
  // which leaves age as the sole reason for the new lookup.
  cache.decide({205, 120}, 2.7, one, hovered, resolver, frameOf);
  EXPECT_EQ(lookups, 3);  // older than a second
  EXPECT_FALSE(cache.decide({200, 500}, 2.0, one, hovered, resolver, frameOf));  // below the band: false at once
}

TEST(GestureIdleTimeoutTest, ActivityPushesTheSameTimerBackAndDeferralHolds) {
  platform::VirtualMainLoop loop;
  GestureIdleTimeoutController idle(1.0, [&](platform::Duration d, std::function<void()> work) { return loop.after(d, std::move(work)); });
  int timeouts = 0;
  bool defer = false;
  idle.onTimeout = [&] { ++timeouts; };
  idle.shouldDeferTimeout = [&] { return defer; };
  idle.update(true, false);
  // Six steps of 0.5 seconds add up to three times the time-out, but each restart comes before a
  // full second has passed. The single active timer afterwards shows that restarts do not pile up
  // timers.
  for (int i = 0; i < 6; ++i) {
    loop.advance(std::chrono::milliseconds(500));
    idle.restart();
  }
  EXPECT_EQ(timeouts, 0);
  EXPECT_EQ(loop.activeTimerCount(), 1u);
  defer = true;
  loop.advance(std::chrono::seconds(5));
  EXPECT_EQ(timeouts, 0);
  defer = false;
  // While deferred, the controller must keep a timer going, because nothing restarts it once defer
  // is cleared. One full period plus a millisecond is enough for the next expiry, wherever in its
  // period the timer stood.
  loop.advance(std::chrono::milliseconds(1001));
  EXPECT_EQ(timeouts, 1);
  idle.update(true, true);  // a held hot key cancels the time-out
  EXPECT_FALSE(idle.isPending());
}

TEST(CursorLockControllerTest, LocationFallbacks) {
  EXPECT_EQ(CursorLockController::resolveMouseLocation(pt(5, 6), {1, 2}, 900.0, 800), pt(5, 6));
  // Without an event location the y value is flipped with the first height at hand: 900 - 2 = 898,
  // or 800 - 2 = 798 when the optional one is empty. With a height of 0 there is nothing to flip
  // against and the point comes back as it is.
  EXPECT_EQ(CursorLockController::resolveMouseLocation(std::nullopt, {1, 2}, 900.0, 800), pt(1, 898));
  EXPECT_EQ(CursorLockController::resolveMouseLocation(std::nullopt, {1, 2}, std::nullopt, 800), pt(1, 798));
  EXPECT_EQ(CursorLockController::resolveMouseLocation(std::nullopt, {1, 2}, std::nullopt, 0), pt(1, 2));
  CursorLockController lock([] { return pt(3, 4); });
  EXPECT_EQ(lock.mouseLocation(), pt(3, 4));
}

// When no event can be made, the default provider reads the pointer the AppKit way and flips it back,
// also on a display left of and above the primary one.
TEST(CursorLockControllerTest, WithoutEventsTheAppKitPointerIsFlipped) {
  platform::TemporaryDirectory home("quillmere-cursor-lock");
  platform::VirtualMainLoop loop;
  sim::Desktop desktop(loop);
  desktop.addDisplay({1440, 900});
  // This display covers x from -1920 to 0 and y from -300 to 780. The flip must use the primary
  // height of 900 here too: y -200 is 1100 in AppKit terms, and 900 - 1100 gives -200 again,
  // whereas 1080 would be off by 180.
  desktop.addDisplay({1920, 1080}, Point{-1920, -300});
  sim::SimPlatform::Options options;
  options.root = home.path();
  sim::SimPlatform sim(loop, desktop, options);
  // defaultMouseLocation is static and takes no platform, so the simulated one has to be installed
  // before the loop. Being declared last, it is also removed before the objects it relies on are
  // destroyed.
  platform::ScopedPlatform installed(sim.record());
  for (const Point at : {pt(700, 450), pt(-1000, -200)}) {
    sim.events().warpPointer(at);
    // Set anew for the second point, because the first pass leaves event creation failing.
    sim.events().setEventCreationFails(false);
    EXPECT_EQ(CursorLockController::defaultMouseLocation(), at);
    sim.events().setEventCreationFails(true);
    EXPECT_EQ(CursorLockController::defaultMouseLocation(), at);
  }
}

}  // namespace
}  // namespace quillmere
