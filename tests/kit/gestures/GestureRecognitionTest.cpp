// Recognition: swipe thresholds, locking and sectors, pinch direction flips and second stage, rotation,
// wheel zoom stages, and the recogniser's filtering by event type and trigger settings.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "kit/gestures/GestureRecognitionCore.h"

namespace quillmere {
namespace {

using platform::Event;
using platform::EventPhase;
using platform::EventType;
using G = GestureType;

// The core is driven directly with hand-picked deltas and timestamps in seconds, so a test
// controls the pauses as exactly as the distances.
constexpr uint32_t kChanged = EventPhase::changed;

// Feeds changed samples of the same delta 10 ms apart, answering the last result.
std::optional<GestureType> feed(GestureRecognitionCore& core, double dx, double dy, int n, double& t) {
  std::optional<GestureType> r;
  for (int i = 0; i < n; ++i) {
    // The time is the caller's variable and moves before the sample, so one call carries on 10 ms
    // after the previous one, well under the 0.15 s gap that would restart tracking.
    t += 0.01;
    r = core.scroll(dx, dy, t, kChanged);
  }
  return r;
}

TEST(GestureRecognitionTest, FirstSwipeNeedsThresholdTimeAndDistance) {
  GestureRecognitionCore core;
  EXPECT_EQ(core.scroll(25, 0, 1.00, kChanged), std::nullopt);  // below 30
  EXPECT_EQ(core.scroll(25, 0, 1.01, kChanged), std::nullopt);  // its sample spans no time
  EXPECT_EQ(core.scroll(25, 0, 1.02, kChanged), G::swipeRight);  // 75 > 40
  EXPECT_TRUE(core.isGestureLocked);                               // 75 > 48
  EXPECT_EQ(core.scroll(1, 0, 1.03, kChanged), G::swipeRight);   // keeps answering the last one
  // A gap longer than 0.15 s starts afresh.
  EXPECT_EQ(core.scroll(1, 0, 1.25, kChanged), std::nullopt);
  // 1.25 - 1.03 is a 0.22 s gap, so the earlier swipe is forgotten as well as its distance.
  EXPECT_FALSE(core.lastRecognizedGesture);
}

TEST(GestureRecognitionTest, SectorBoundaries) {
  const double d = std::numbers::pi / 180;
  struct Case {
    double angle;
    GestureType expected;
  };
  // Positive angles point down. The long literals are sector edges of 15, 105, 165, -165, -105 and
  // -75 degrees, written in full because a last-bit difference could land in the neighbouring
  // sector. An edge belongs to the sector shown beside it: -105 is still up, while -75 is already
  // top right.
  const Case cases[] = {{0, G::swipeRight},           {0.2617993877991494, G::swipeBottomRight},
                        {90 * d, G::swipeDown},       {1.832595714594046, G::swipeBottomLeft},
                        {2.8797932657906435, G::swipeLeft}, {-2.8797932657906435, G::swipeLeft},
                        {-120 * d, G::swipeTopLeft},  {-1.832595714594046, G::swipeUp},
                        {-1.3089969389957472, G::swipeTopRight}, {-45 * d, G::swipeTopRight}};
  for (const auto& c : cases) EXPECT_EQ(GestureRecognitionCore::sector(c.angle), c.expected) << c.angle;
  // NaN compares false with any bound, so the expected answer is empty and not some default
  // direction.
  EXPECT_EQ(GestureRecognitionCore::sector(std::nan("")), std::nullopt);
}

TEST(GestureRecognitionTest, LockedAndUnlockedDirectionChanges) {
  const double d = std::numbers::pi / 180;
  {
    // Locked at 50 points: a turn of 30 degrees keeps the direction, one of 50 switches.
    GestureRecognitionCore core;
    double t = 1;
    core.scroll(0, 0, t, EventPhase::began);
    EXPECT_EQ(feed(core, 25, 0, 2, t), std::nullopt);
    EXPECT_EQ(feed(core, 25, 0, 1, t), G::swipeRight);
    // Without the lock the turns below would go through the unlocked rule and prove nothing about
    // this one.
    ASSERT_TRUE(core.isGestureLocked);
    EXPECT_EQ(feed(core, 25 * std::cos(30 * d), 25 * std::sin(30 * d), 3, t), G::swipeRight);
    EXPECT_EQ(feed(core, 25 * std::cos(50 * d), 25 * std::sin(50 * d), 3, t), G::swipeBottomRight);
  }
  {
    // Unlocked after a recognition at 42 points and 10 degrees: 20 degrees keeps it, 30 switches.
    auto recognizeAt42 = [&](GestureRecognitionCore& core, double& t) {
      core.scroll(0, 0, t, EventPhase::began);
      // 4 x 10.5 = 42 points clears the 40 needed for recognition but not the 48 that locks, and
      // 10 degrees lies inside the right sector, which ends at 15.
      return feed(core, 10.5 * std::cos(10 * d), 10.5 * std::sin(10 * d), 4, t);
    };
    GestureRecognitionCore a;
    double ta = 1;
    ASSERT_EQ(recognizeAt42(a, ta), G::swipeRight);
    ASSERT_FALSE(a.isGestureLocked);
    // 20 degrees is already past the 15 degree sector edge, so the held direction resists a change
    // that the sector alone would make.
    EXPECT_EQ(feed(a, 17 * std::cos(20 * d), 17 * std::sin(20 * d), 4, ta), G::swipeRight);
    // A second core is needed because the first has taken in another 68 points by now.
    GestureRecognitionCore b;
    double tb = 1;
    ASSERT_EQ(recognizeAt42(b, tb), G::swipeRight);
    EXPECT_EQ(feed(b, 17 * std::cos(30 * d), 17 * std::sin(30 * d), 4, tb), G::swipeBottomRight);
  }
}

TEST(GestureRecognitionTest, EndedScrollAndMomentumTailRecogniseNothing) {
  GestureRecognitionCore core;
  double t = 1;
  core.scroll(0, 0, t, EventPhase::began);
  // Three samples of 30 points recognise a swipe first, so the ended sample has something to drop.
  feed(core, 30, 0, 3, t);
  EXPECT_EQ(core.scroll(0, 0, t + 0.01, EventPhase::ended), std::nullopt);
  // The momentum tail carries no phase: nothing is tracked any more.
  EXPECT_EQ(core.scroll(40, 0, t + 0.02, EventPhase::none), std::nullopt);
  // The tail adds up to 80 points, twice the recognition distance, and still starts nothing.
  EXPECT_EQ(core.scroll(40, 0, t + 0.03, EventPhase::none), std::nullopt);
}

TEST(GestureRecognitionTest, PinchRecognitionFlipAndSecondStage) {
  GestureRecognitionCore core;
  EXPECT_EQ(core.magnify(0, EventPhase::began, 1.00), std::nullopt);
  EXPECT_EQ(core.magnify(0.05, kChanged, 1.01), std::nullopt);
  // 0.05 + 0.04 = 0.09 recognises where 0.05 alone did not.
  EXPECT_EQ(core.magnify(0.04, kChanged, 1.02), G::magnifyIn);
  EXPECT_EQ(core.magnify(0.01, kChanged, 1.03), G::magnifyIn);  // on every sample after recognition
  EXPECT_EQ(core.magnify(-0.08, kChanged, 1.04), G::magnifyIn);
  // The first reverse sample made a run of 0.08; this one makes it 0.16.
  EXPECT_EQ(core.magnify(-0.08, kChanged, 1.05), G::magnifyOut);  // the reverse run passed 0.15
  EXPECT_EQ(core.magnify(0.3, EventPhase::cancelled, 1.06), std::nullopt);
  // 0.05 + 0.04 + 0.01 - 0.08 - 0.08 = -0.06: the 0.3 on the cancelled sample stays out of the
  // total, and the cancel does not clear the total.
  EXPECT_DOUBLE_EQ(core.accumulativeMagnification, -0.06);

  GestureRecognitionCore second;
  second.magnify(0, EventPhase::began, 2.00);
  EXPECT_EQ(second.magnify(0.1, kChanged, 2.01), G::magnifyIn);
  // A pause of 0.15 s records the pause position; 0.1 past it stays first stage, past 0.16 is second.
  EXPECT_EQ(second.magnify(0.05, kChanged, 2.16), G::magnifyIn);
  EXPECT_EQ(second.magnify(0.05, kChanged, 2.17), G::magnifyIn);
  // The position recorded at the pause is 0.1, the total before the 2.16 sample, so that sample's
  // own 0.05 counts as travel: 0.05 + 0.05 + 0.07 = 0.17.
  EXPECT_EQ(second.magnify(0.07, kChanged, 2.18), G::magnifyInSecondStage);
  second.resetMagnifyTracking();
  EXPECT_FALSE(second.currentMagnifyDirection);
  EXPECT_FALSE(second.secondStage.pausePosition);
}

TEST(GestureRecognitionTest, RotationAndWheelStages) {
  GestureRecognitionCore core;
  core.rotate(0, EventPhase::began);
  EXPECT_EQ(core.rotate(4, kChanged), std::nullopt);
  EXPECT_EQ(core.rotate(2, kChanged), G::rotateCounterClockwise);
  // A new began drops the 6 degrees gathered so far; otherwise the -6 below would just bring the
  // total back to 0.
  core.rotate(0, EventPhase::began);
  // A turn delivered on the ended sample itself still counts.
  EXPECT_EQ(core.rotate(-6, EventPhase::ended), G::rotateClockwise);

  GestureRecognitionCore wheel;
  EXPECT_EQ(wheel.hotkeyScroll(ZoomDirection::zoomIn, 1.00), ZoomStage::primary);
  EXPECT_EQ(wheel.hotkeyScroll(ZoomDirection::zoomIn, 1.01), ZoomStage::primary);
  EXPECT_EQ(wheel.hotkeyScroll(ZoomDirection::zoomIn, 1.21), ZoomStage::secondary);  // after a 0.2 s pause
  EXPECT_EQ(wheel.hotkeyScroll(ZoomDirection::zoomOut, 1.22), ZoomStage::primary);   // reversing starts anew
}

TEST(GestureRecognitionTest, ResetKeepsTheTimestampAndTheCommitMark) {
  GestureRecognitionCore core;
  core.scroll(0, 0, 5, EventPhase::began);
  core.lastMagnifyWasCommitted = true;
  core.accumulativeRotation = 3;
  core.reset();
  EXPECT_EQ(core.lastEventTimestamp, 5);
  EXPECT_TRUE(core.lastMagnifyWasCommitted);
  EXPECT_EQ(core.accumulativeRotation, 0);
  EXPECT_FALSE(core.isTrackingSwipe);
}

TEST(GestureRecognitionTest, RecognizerFiltersAndOrientsEvents) {
  // The recogniser asks for these through lambdas that capture by reference, so flipping a
  // variable later changes what it sees at the next event.
  bool trackpad = true, mouse = true, dragging = false;
  GestureRecognizer r([&] { return trackpad; }, [&] { return mouse; }, GestureRecognitionCore(), [&] { return dragging; });
  auto scroll = [](double fingersDx, bool natural, uint64_t ns) {
    // Without natural scrolling the delta has the opposite sign to the finger movement, so the
    // same physical swipe is built with +25 instead of -25.
    Event e = Event::trackpadScroll({0, 0}, natural ? fingersDx : -fingersDx, 0, kChanged, EventPhase::none, natural);
    // Event times are in nanoseconds while the core counts seconds: the three samples below fall
    // at 1.01, 1.02 and 1.03 s.
    e.timestamp = ns;
    return e;
  };
  // Natural or not, fingers moving left are a left swipe.
  for (bool natural : {true, false}) {
    r.reset();
    // reset() keeps the timestamp, and the second round goes back to 1.01 s after ending at 1.03,
    // so it is cleared by hand.
    r.core.lastEventTimestamp = 0;
    std::optional<GestureType> g;
    for (int i = 1; i <= 3; ++i) g = r.handleScroll(scroll(-25, natural, 1'000'000'000ull + i * 10'000'000ull));
    EXPECT_EQ(g, G::swipeLeft) << natural;
  }
  Event pressure(EventType::pressure, {0, 0});
  pressure.stage = 1;
  EXPECT_EQ(r.handleMagnify(pressure), std::nullopt);
  pressure.stage = 2;
  EXPECT_EQ(r.handleMagnify(pressure), G::forceClick);
  // The trackpad setting covers the force click too: the same stage 2 event now gives nothing.
  trackpad = false;
  EXPECT_EQ(r.handleMagnify(pressure), std::nullopt);
  EXPECT_EQ(r.handleScroll(scroll(-25, true, 2'000'000'000ull)), std::nullopt);
  dragging = true;
  Event move(EventType::mouseMoved, {0, 0});
  move.setDoubleField(platform::EventField::mouseEventDeltaX, 100);
  EXPECT_EQ(r.handlePointerMove(move), std::nullopt);
}

TEST(GestureRecognitionTest, ZoomVocabulary) {
  EXPECT_EQ(ZoomSessionEvent::fromPinch(G::magnifyOutSecondStage, 0.3),
            (ZoomSessionEvent{ZoomDirection::zoomOut, ZoomStage::secondary, 0.3, ZoomInputModality::trackpadMagnify}));
  EXPECT_EQ(ZoomSessionEvent::fromPinch(G::swipeLeft, 0), std::nullopt);
  // A wheel step names the same gesture as a pinch, so both can share one binding.
  EXPECT_EQ((ZoomSessionEvent{ZoomDirection::zoomIn, ZoomStage::secondary, 0, ZoomInputModality::mouseWheel}).gesture(),
            G::magnifyInSecondStage);
  // The values are given by position, so a changed default or a reordered field fails here. The
  // tests above use default cores, so their numbers depend on these defaults.
  EXPECT_EQ(GestureConfiguration{}, (GestureConfiguration{0.08, 0.5, 0.15, 30, 0.1, 0.16, 50, 1.0 / 90, 8, 0.6f}));
}

}  // namespace
}  // namespace quillmere
