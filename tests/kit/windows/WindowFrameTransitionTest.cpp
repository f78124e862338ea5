/*
 * Tests the animated window frame change from its arithmetic up to whole runs on virtual time. The
 * first tests drive a transition by hand: each step eases the progress, rounds the frame, keeps it
 * within bounds and writes it to a fake window. Later ones let setFrameAnimated run on the
 * simulated desktop and check timing, cancellation and clean-up. The last group covers the spring
 * step and the display link that feeds it time steps. Process-wide state, such as the appearance
 * settings and the table of active transitions, must be back to normal when a test ends.
 */
#include "kit/windows/WindowFrameTransition.h"

#include <gtest/gtest.h>

#include <cmath>

#include "WindowsFixture.h"
#include "core/appearance/AppearanceSettings.h"
#include "kit/windows/Springs.h"

namespace quillmere::testing {
namespace {

using platform::Task;

// A window that takes every write, or keeps its size when told to.
class FakeTarget final : public FrameTransitionTarget {
 public:
  explicit FakeTarget(Rect f) : frame_(f) {}
  Rect frame() const override { return frame_; }
  // The log prints a whole rectangle with the unused half zero, so a move to (101, 51) reads
  // "position (101, 51, 0, 0)".
  void setPosition(Point p) override {
    writes.push_back("position " + describe(Rect{p, {}}));
    frame_.origin = p;
  }
  void setSize(Size s) override {
    writes.push_back("size " + describe(Rect{{}, s}));
    // A refused size is still logged, but the frame keeps its old size, like a window with a
    // minimum size.
    if (!keepsSize) frame_.size = s;
  }
  std::optional<uint32_t> windowId() const override { return id; }

  static std::string describe(Rect r) {
    std::ostringstream s;
    s << r;
    return s.str();
  }
  std::vector<std::string> writes;
  bool keepsSize{false};
  std::optional<uint32_t> id;

 private:
  Rect frame_;
};

// Kept on the heap because the completion callback holds its raw address; moving the unique_ptr
// leaves that address valid.
struct Transition {
  std::shared_ptr<FakeTarget> target;
  std::shared_ptr<WindowFrameTransition> transition;
  int completions{0};
  std::exception_ptr error;
};

// No clock is attached, so the transition advances only when a test calls step or finish.
std::unique_ptr<Transition> make(Rect start, Rect destination, Rect bounds) {
  auto t = std::make_unique<Transition>();
  t->target = std::make_shared<FakeTarget>(start);
  Transition* raw = t.get();
  t->transition = std::make_shared<WindowFrameTransition>(destination, start, t->target, bounds,
                                                          [raw](std::exception_ptr e) {
                                                            ++raw->completions;
                                                            raw->error = e;
                                                          });
  return t;
}

// Progress is clamped to 0 to 1 and then eased as 1 - (1 - p)^3. At 0.5 that is 1 - 0.125 = 0.875,
// and 0.875 of 800 points is 700.
TEST(WindowFrameTransitionStepTest, TheEasedFractionOfEachProgress) {
  const Rect start{0, 0, 100, 100}, destination{800, 0, 100, 100};
  auto t = make(start, destination, {});
  // Puts the current frame one point off the start, so that a step to fraction 0 has a position to
  // write. The size already matches and is not written.
  t->transition->currentFrame = Rect{1, 0, 100, 100};
  t->transition->step(-1);
  EXPECT_EQ(t->target->writes, std::vector<std::string>{"position (0, 0, 0, 0)"}) << "fraction 0: the start frame";
  t->transition->step(0.5);
  EXPECT_EQ(t->transition->currentFrame, (Rect{700, 0, 100, 100})) << "0.5 eases to 0.875";
  // Reaching the end completes the transition from within step, so the explicit finish that
  // follows must not call back again.
  t->transition->step(1.5);
  EXPECT_EQ(t->target->frame(), destination);
  EXPECT_EQ(t->completions, 1);
  t->transition->finish(nullptr);
  EXPECT_EQ(t->completions, 1) << "a transition ends once";
}

TEST(WindowFrameTransitionStepTest, FramesAreRoundedHalvesAwayFromZero) {
  EXPECT_EQ(WindowFrameTransition::interpolatedFrame({0, 0, 10, 10}, {100.5, 50.5, 300, 200}, 1),
            (Rect{101, 51, 300, 200}));
  // The negative half shows the direction of rounding: -0.5 becomes -1, where adding a half and
  // rounding down would give 0.
  EXPECT_EQ(WindowFrameTransition::interpolatedFrame({0, 0, 10, 10}, {-0.5, 0, 10, 10}, 1), (Rect{-1, 0, 10, 10}));
  auto t = make({0, 0, 10, 10}, {100.5, 50.5, 300, 200}, {});
  t->transition->step(1);
  // When both parts change, the position is written before the size.
  EXPECT_EQ(t->target->writes, (std::vector<std::string>{"position (101, 51, 0, 0)", "size (0, 0, 300, 200)"}));
}

TEST(WindowFrameTransitionStepTest, TheRightAndBottomEdgesOfTheBoundsPullBack) {
  const Rect bounds{0, 0, 1000, 800};
  struct Case {
    Rect current;
    double progress;
    double expectedX;
  };
  // The interpolated frame at each progress is (680, 0, 320, 400): the start and destination are chosen so.
  const std::vector<Case> cases{
      {{650, 0, 400, 400}, 0.3, 600},  // 1080 > 1000 and 1080 > 1050
      {{700, 0, 400, 400}, 0.3, 680},  // the window lies further right: no pull-back before half way
      {{700, 0, 400, 400}, 0.5, 600},
  };
  for (const Case& c : cases) {
    // At progress 0.3 the eased fraction is 1 - 0.343 = 0.657, so the destination is placed at
    // about 1035 to make the interpolated x come out at 680.
    const double eased = 1 - std::pow(1 - c.progress, 3);
    // x(e) = s + (d - s) e = 680 with s = 0: d = 680 / e; the width likewise goes to 320.
    const Rect start{0, 0, 320, 400};
    const Rect destination{680 / eased, 0, 320, 400};
    auto t = make(start, destination, bounds);
    t->transition->currentFrame = c.current;
    t->transition->step(c.progress);
    EXPECT_DOUBLE_EQ(t->transition->currentFrame.x(), c.expectedX) << c.current << " at " << c.progress;
    EXPECT_EQ(t->transition->currentFrame.size, (Size{320, 400}));
  }
}

// The window stays 500 wide, so at x = 600 it would reach 1100; the last step moves it back by
// 100. Vertically 0 + 500 fits within 800, so y stays.
TEST(WindowFrameTransitionStepTest, TheLastStepCorrectsAWindowThatKeptALargerSize) {
  auto t = make({0, 0, 500, 500}, {600, 0, 400, 400}, {0, 0, 1000, 800});
  t->target->keepsSize = true;
  t->transition->step(1);
  EXPECT_EQ(t->target->frame(), (Rect{500, 0, 500, 500})) << "its right edge on the bounds' right edge";
  EXPECT_EQ(t->transition->currentFrame, (Rect{500, 0, 500, 500}));

  auto unbounded = make({0, 0, 500, 500}, {600, 0, 400, 400}, {});
  unbounded->target->keepsSize = true;
  unbounded->transition->step(1);
  EXPECT_EQ(unbounded->target->frame(), (Rect{600, 0, 500, 500})) << "zero bounds: no correction";
  EXPECT_EQ(WindowFrameTransition::correctedOrigin({0, 0, 10, 10}, {}), std::nullopt);
  EXPECT_EQ(WindowFrameTransition::correctedOrigin({}, {0, 0, 10, 10}), std::nullopt);
  // Each axis is corrected alone: 995 + 10 passes 1000 by 5, giving 990, and 795 + 10 passes 800
  // by 5, giving 790.
  EXPECT_EQ(WindowFrameTransition::correctedOrigin({995, 795, 10, 10}, {0, 0, 1000, 800}),
            (std::optional<Point>(Point{990, 790})));
}

// ---- The animated frame change on the virtual clock ---------------------------------------------------

class AnimatedFrameTest : public WindowsTest {
 protected:
  AnimatedFrameTest() {
    pid = launch("com.example.notes", {spec("Note", {100, 100, 400, 300})});
    number = firstWindow(pid);
  }
  // The appearance is shared by the whole process, so the settings captured at construction are
  // put back for the tests that follow.
  ~AnimatedFrameTest() override { Appearance::setCurrent(saved); }
  void setSnapDuration(double seconds) {
    AppearanceSettings settings = saved;
    settings.motion.snapDuration = seconds;
    Appearance::setCurrent(settings);
  }
  AppearanceSettings saved{Appearance::current()};
  pid_t pid{0};
  uint32_t number{0};
};

TEST_F(AnimatedFrameTest, TheWindowMovesOnEachTickAndLandsOnTheTarget) {
  desktop.setRefreshRate(display, 120);
  EXPECT_FLOAT_EQ(WindowFrameTransition::refreshRate({100, 100, 400, 300}), 120.0f);
  const Rect target{700, 200, 600, 500};
  const auto start = loop.uptime();
  recorder.clear();
  // The target ends at x = 1300 and y = 700, inside the bounds, so no pull-back interferes with
  // the landing.
  ASSERT_TRUE(run(window(number)->setFrameAnimated(target, {0, 24, 1440, 876}, std::nullopt)));
  EXPECT_EQ(frameOf(number), target);
  EXPECT_NEAR(platform::toSeconds(loop.uptime() - start), 0.25, 1e-3) << "ends with the snap duration";
  int positions = 0;
  for (const auto& w : recorder.writes) positions += w.name == "AXPosition";
  // 0.25 s at 120 Hz is 30 ticks; the range allows for ticks at either end and for steps whose
  // rounded position does not change.
  EXPECT_GE(positions, 25) << "about 30 ticks at 120 Hz";
  EXPECT_LE(positions, 31);
  EXPECT_TRUE(WindowFrameTransition::activeTransitions().empty());
}

// Cancellation arrives as an exception, so it is stored for the test to inspect instead of leaving
// the coroutine. The pointers must stay valid until the task has ended.
Task<void> animate(WindowRef w, Rect target, std::exception_ptr* error, bool* finished) {
  try {
    auto change = w->setFrameAnimated(target, {}, std::nullopt);
    co_await std::move(change);
  } catch (...) {
    *error = std::current_exception();
  }
  *finished = true;
}

TEST_F(AnimatedFrameTest, ANewerAnimationOfTheSameWindowCancelsTheOlder) {
  // Set to true beforehand, so that seeing it off during the animation and on afterwards proves
  // both the change and the restore.
  desktop.setEnhancedUserInterface(pid, true);
  std::exception_ptr firstError, secondError;
  bool firstDone = false, secondDone = false;
  auto first = platform::spawn(loop, animate(window(number), {800, 100, 400, 300}, &firstError, &firstDone));
  loop.advance(std::chrono::milliseconds(100));
  ASSERT_FALSE(firstDone);
  EXPECT_FALSE(desktop.application(pid)->enhancedUserInterface) << "off while animating";
  auto second = platform::spawn(loop, animate(window(number), {0, 30, 500, 500}, &secondError, &secondDone));
  // No time passes here: the older animation must end as soon as the newer one starts, not at its
  // next tick.
  loop.runUntilIdle();
  EXPECT_TRUE(firstDone);
  ASSERT_TRUE(firstError);
  EXPECT_THROW(std::rethrow_exception(firstError), platform::CancellationError);
  loop.advance(platform::seconds(1));
  EXPECT_TRUE(secondDone);
  EXPECT_FALSE(secondError);
  EXPECT_EQ(frameOf(number), (Rect{0, 30, 500, 500}));
  EXPECT_TRUE(desktop.application(pid)->enhancedUserInterface) << "restored by both";
}

TEST_F(AnimatedFrameTest, ASnapDurationOfZeroSetsTheFrameAtOnce) {
  setSnapDuration(0);
  const auto start = loop.uptime();
  ASSERT_TRUE(run(window(number)->setFrameAnimated({10, 40, 300, 300}, {}, std::nullopt)));
  // Virtual time has not moved, so the frame was written without waiting for a tick.
  EXPECT_EQ(loop.uptime(), start);
  EXPECT_EQ(frameOf(number), (Rect{10, 40, 300, 300}));
}

// The guard lives in the coroutine's frame, so destroying a suspended task runs its destructor and
// finishes the transition.
Task<void> awaitTransition(std::shared_ptr<WindowFrameTransition> transition, platform::Future<void> ended) {
  FinishTransitionOnExit guard(transition);
  co_await ended;
}

// The inner block ends with the task still waiting. The error and the target are declared outside
// it, so they can be examined afterwards.
TEST(FinishTransitionOnExitTest, ATransitionAbandonedWithItsLoopIsFinishedAndUnregistered) {
  std::exception_ptr error;
  auto target = std::make_shared<FakeTarget>(Rect{0, 0, 100, 100});
  {
    platform::VirtualMainLoop loop;
    // Never fulfilled, so the waiting task cannot end in the normal way.
    platform::Promise<void> ended;
    auto transition = std::make_shared<WindowFrameTransition>(Rect{500, 0, 100, 100}, Rect{0, 0, 100, 100}, target,
                                                              Rect{}, [&error](std::exception_ptr e) { error = e; });
    // One second is long enough for the transition to be still running, about a tenth of the way,
    // after the 100 ms below.
    auto clock = std::make_shared<TransitionClock>(loop, 1.0, TransitionClock::Curve::linear, 60);
    clock->owner = transition;
    transition->clock = clock;
    // Registered by hand, since setFrameAnimated is not involved. The table shares ownership, so
    // the entry would outlive the block if finishing did not remove it.
    WindowFrameTransition::activeTransitions()[7] = transition;
    clock->startAnimation();
    auto task = platform::spawn(loop, awaitTransition(transition, ended.future()));
    loop.advance(std::chrono::milliseconds(100));
    ASSERT_FALSE(error);
  }
  ASSERT_TRUE(error) << "finished when the waiting task went away with its loop";
  EXPECT_THROW(std::rethrow_exception(error), platform::CancellationError);
  EXPECT_TRUE(WindowFrameTransition::activeTransitions().empty());
  EXPECT_GT(target->frame().x(), 0) << "it had moved";
}

// ---- Springs ------------------------------------------------------------------------------------------

TEST(SpringsTest, TheTimeStepIsClampedAndTheFirstFrameOnlyRecords) {
  DisplayLinkTarget target;
  std::vector<double> steps;
  target.onFrame = [&](double dt) { steps.push_back(dt); };
  target.handleFrame(10.0);
  EXPECT_TRUE(steps.empty());
  target.handleFrame(12.0);
  target.handleFrame(12.0005);
  target.handleFrame(12.0205);
  ASSERT_EQ(steps.size(), 3u);
  EXPECT_DOUBLE_EQ(steps[0], 0.1);
  EXPECT_DOUBLE_EQ(steps[1], 0.001);
  EXPECT_NEAR(steps[2], 0.02, 1e-9);
}

// The position uses the velocity just computed, 50, and so reaches 5; with the old velocity of 0
// it would not have moved at all.
TEST(SpringsTest, ASpringStepIsSemiImplicitEuler) {
  RectSpring spring;
  spring.x = Spring{0, 10, 0, SpringConfiguration{100, 10}, 2};
  spring.step(0.1);
  // a = (-10 * 0 - (0 - 10) * 100) / 2 = 500; v = 50; x = 0 + 50 * 0.1.
  EXPECT_DOUBLE_EQ(spring.x.velocity, 50);
  EXPECT_DOUBLE_EQ(spring.x.value, 5);

  RectSpring resting;
  // A distance of 0.4 and a speed of 0.9 count as rest. One component at speed 1.0 is enough to
  // keep the whole rectangle moving.
  for (Spring* s : {&resting.x, &resting.y, &resting.w, &resting.h}) *s = Spring{5, 5.4, 0.9, {}, 1};
  EXPECT_TRUE(resting.isSettled());
  resting.w.velocity = 1.0;
  EXPECT_FALSE(resting.isSettled()) << "velocity exactly 1.0";
}

class DisplayLinkDriverTest : public WindowsTest {};

TEST_F(DisplayLinkDriverTest, TheDriverCallsBackPerFrameWithAFreshTimeBaseAfterAStart) {
  DisplayLinkDriver driver;
  std::vector<double> steps;
  driver.onUpdate = [&](double dt) { steps.push_back(dt); };
  driver.makeLink(sim.screens().screens().front());
  EXPECT_FALSE(driver.isRunning());
  driver.start();
  loop.advance(std::chrono::milliseconds(100));
  // 100 ms at 60 Hz holds about six frames, the first of which gives no step, so four is a
  // cautious minimum.
  ASSERT_GE(steps.size(), 4u);
  EXPECT_NEAR(steps.front(), 1.0 / 60, 1e-6);

  driver.setPaused(true);
  loop.advance(platform::seconds(2));
  const size_t before = steps.size();
  driver.start();
  // 20 ms leaves room for one frame of about 16.7 ms, which only sets the new time base; the
  // following 20 ms bring the first step.
  loop.advance(std::chrono::milliseconds(20));
  ASSERT_EQ(steps.size(), before + 0) << "the first frame after a start only records its time";
  loop.advance(std::chrono::milliseconds(20));
  ASSERT_GT(steps.size(), before);
  // A time base left over from before the pause would give a step clamped to exactly 0.1, so the
  // comparison has to be strict.
  EXPECT_LT(steps[before], 0.1) << "not the 2 s pause";
}

}  // namespace
}  // namespace quillmere::testing
