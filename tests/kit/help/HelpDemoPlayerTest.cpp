// The help demos' catalogue and player: the cases and their canvases, cut points and hold segments,
// the motion schedule's dates, the phase on the uptime clock, and the player drawing only while its
// picture moves, standing still when not playing or under reduce motion, restarting at phase 0.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "kit/help/CycleDemo.h"
#include "kit/help/HelpDemo.h"
#include "kit/help/HelpDemoStage.h"
#include "platform/runloop/VirtualMainLoop.h"
#include "platform/ui/BodyContext.h"
#include "platform/ui/Environment.h"
#include "tests/support/ViewHarness.h"
#include "platform/ui/Views.h"

namespace quillmere {
namespace {

namespace ui = platform::ui;

TEST(HelpDemoCatalogue, CasesCanvasesAndLoops) {
  EXPECT_EQ(HelpDemo::allCases.size(), 18u);
  EXPECT_EQ(HelpDemo(HelpDemo::allCases.front()), HelpDemo::executionModes);
  EXPECT_EQ(HelpDemo(HelpDemo::allCases.back()), HelpDemo::workspaceRestore);
  EXPECT_EQ(helpDemoInfo(HelpDemo::executionModes).canvasSize, (platform::Size{384, 136}));
  const platform::Size palette = helpDemoInfo(HelpDemo::paletteExecutionModes).canvasSize;
  EXPECT_DOUBLE_EQ(palette.width, 2 * ((384.0 - 32) / 3) + 24);
  EXPECT_DOUBLE_EQ(palette.height, 136);
  for (HelpDemo demo : HelpDemo::allCases) {
    if (demo == HelpDemo::executionModes || demo == HelpDemo::paletteExecutionModes) continue;
    EXPECT_EQ(helpDemoInfo(demo).canvasSize, HelpDemoStage::canvasSize()) << demo.name();
  }
  // Loop lengths and still times, as the catalogue states them.
  struct Row {
    HelpDemo demo;
    double loop, still;
  };
  for (const Row& row : {Row{HelpDemo::switcher, 4, 0.47}, Row{HelpDemo::linkedResize, 4, 0.55},
                         Row{HelpDemo::keyboardShortcut, 5, 0.31}, Row{HelpDemo::workspaceRestore, 6, 0.49},
                         Row{HelpDemo::windowGestures, 6, 0.8}, Row{HelpDemo::pinchToClose, 4.5, 0.54}}) {
    EXPECT_EQ(helpDemoInfo(row.demo).cycleDuration, row.loop) << row.demo.name();
    EXPECT_EQ(helpDemoInfo(row.demo).stillTime, row.still) << row.demo.name();
  }
  // Every scene names its own list of motion ranges, built once, whose cuts the player schedules: the
  // cycle demo's is the one its timing of 4 s gives.
  for (HelpDemo demo : HelpDemo::allCases) {
    const std::vector<HelpDemoRange>* ranges = helpDemoInfo(demo).motionRanges;
    ASSERT_NE(ranges, nullptr) << demo.name();
    EXPECT_FALSE(ranges->empty()) << demo.name();
  }
  EXPECT_EQ(helpDemoInfo(HelpDemo::cycle).motionRanges, &CycleDemo::motionRanges());
  EXPECT_EQ(*helpDemoInfo(HelpDemo::cycle).motionRanges, CycleDemo::motionRanges(CycleDemoTiming{4}));
}

TEST(HelpDemoCuts, FromMotionRanges) {
  struct Case {
    const char* name;
    std::vector<HelpDemoRange> ranges;
    std::vector<double> points;
    std::vector<bool> moving;
  };
  const std::vector<Case> cases{
      {"empty: one still segment", {}, {0}, {false}},
      {"an upper bound of 1 is dropped", {{0.2, 1}}, {0, 0.2}, {false, true}},
      {"below 0 clamps to 0", {{-0.1, 0.05}}, {0, 0.05}, {true, false}},
      {"a point splits a still stretch", {{0.3, 0.3}}, {0, 0.3}, {false, false}},
      {"overlaps and duplicates", {{0.1, 0.2}, {0.15, 0.3}, {0.1, 0.1}}, {0, 0.1, 0.15, 0.2, 0.3}, {false, true, true, true, false}},
  };
  for (const Case& c : cases) {
    const HelpDemoCuts cuts = cutPoints(c.ranges);
    EXPECT_EQ(cuts.points, c.points) << c.name;
    EXPECT_EQ(cuts.moving, c.moving) << c.name;
  }
}

TEST(HelpDemoCuts, HoldSegments) {
  const HelpDemoCuts empty = cutPoints({});
  ASSERT_TRUE(empty.holdSegment(0.7));
  EXPECT_EQ(*empty.holdSegment(0.7), (HelpDemoRange{0, 1}));

  const HelpDemoCuts point = cutPoints({{0.3, 0.3}});
  EXPECT_EQ(*point.holdSegment(0.1), (HelpDemoRange{0, 0.3}));
  // Exactly at a cut point the phase falls into the segment that begins there.
  EXPECT_EQ(*point.holdSegment(0.3), (HelpDemoRange{0.3, 1}));
  // Just below 1 the nudge wraps to the loop's start.
  EXPECT_EQ(*point.holdSegment(0.9999995), (HelpDemoRange{0, 0.3}));

  const HelpDemoCuts moving = cutPoints({{0.2, 0.5}});
  EXPECT_FALSE(moving.holdSegment(0.3));
  EXPECT_EQ(*moving.holdSegment(0.5), (HelpDemoRange{0.5, 1}));
}

// The player holds the middle of each still segment for the whole segment, so a scene that moved inside
// one would jump when the player moves on: each still segment of a built demo draws one picture from its
// start to its end, and every demo has one to hold.
TEST(HelpDemoCuts, EachStillSegmentOfABuiltDemoDrawsOnePicture) {
  platform::VirtualMainLoop loop;
  const auto picture = [&](HelpDemo demo, double time) {
    const platform::Size canvas = helpDemoInfo(demo).canvasSize;
    ui::ViewHarness h(loop, helpDemoScene(demo, time).frame(canvas.width, canvas.height, ui::Alignment::topLeading()),
                      ui::HarnessOptions(canvas, 1));
    return h.render();
  };
  const auto differing = [](const ui::Bitmap& a, const ui::Bitmap& b) {
    if (a.pixelWidth() != b.pixelWidth() || a.pixelHeight() != b.pixelHeight()) return -1;
    int count = 0;
    for (int y = 0; y < a.pixelHeight(); ++y)
      for (int x = 0; x < a.pixelWidth(); ++x) {
        const ui::RGBA p = a.pixel(x, y), q = b.pixel(x, y);
        if (std::abs(p.red - q.red) + std::abs(p.green - q.green) + std::abs(p.blue - q.blue) + std::abs(p.alpha - q.alpha) > 0.02) ++count;
      }
    return count;
  };
  for (HelpDemo demo : HelpDemo::allCases) {
    SCOPED_TRACE(demo.name());
    const HelpDemoCuts cuts = cutPoints(*helpDemoInfo(demo).motionRanges);
    ASSERT_FALSE(cuts.points.empty());
    ASSERT_EQ(cuts.points.size(), cuts.moving.size());
    EXPECT_NE(std::find(cuts.moving.begin(), cuts.moving.end(), false), cuts.moving.end()) << "never still";
    for (std::size_t i = 0; i < cuts.points.size(); ++i) {
      if (cuts.moving[i]) continue;
      const double start = cuts.points[i], end = i + 1 < cuts.points.size() ? cuts.points[i + 1] : 1;
      const ui::Bitmap held = picture(demo, (start + end) / 2);
      for (double t : {start + 0.0005, end - 0.0005})
        EXPECT_EQ(differing(picture(demo, t), held), 0) << "the still segment " << start << " to " << end << " moves at " << t;
    }
  }
}

TEST(HelpDemoPhase, LoopsAndIsZeroBeforeTheStart) {
  EXPECT_EQ(helpDemoPhase(10, 9, 4), 0);
  EXPECT_EQ(helpDemoPhase(10, 10, 4), 0);
  EXPECT_DOUBLE_EQ(helpDemoPhase(10, 11, 4), 0.25);
  EXPECT_DOUBLE_EQ(helpDemoPhase(10, 15, 4), 0.25);
  EXPECT_EQ(helpDemoPhase(10, 15, 0), 0);
}

TEST(HelpDemoMotionSchedule, EntriesFollowTheCutsOfEveryLoop) {
  const double t = 100;
  const HelpDemoMotionSchedule schedule{t, 4, {0, 0.25, 0.5}};
  auto entries = schedule.entries(t + 5);
  std::vector<double> dates;
  for (int i = 0; i < 6; ++i) dates.push_back(*entries.next());
  EXPECT_EQ(dates, (std::vector<double>{t + 5, t + 6, t + 8, t + 9, t + 10, t + 12}));
  EXPECT_EQ(schedule.nextAfter(t + 5), t + 6);
  EXPECT_EQ(schedule.nextAfter(t + 6), t + 8);

  const HelpDemoMotionSchedule frozen{t, 4, {}};
  auto once = frozen.entries(t + 5);
  EXPECT_EQ(once.next(), t + 5);
  EXPECT_FALSE(once.next());
  EXPECT_FALSE(frozen.nextAfter(t + 5));
}

TEST(HelpDemoFrame, PlayingHeldAndStill) {
  struct Case {
    double elapsed;
    bool playing, reduceMotion;
    double time;
    HelpDemoFrameMode mode;
  };
  // The switcher: still over 0-0.10 (held at 0.05), moving over 0.22-0.27, still time 0.47.
  const std::vector<Case> cases{
      {0.2, true, false, 0.05, HelpDemoFrameMode::held},
      {1.0, true, false, 0.25, HelpDemoFrameMode::playing},
      {5.0, true, false, 0.25, HelpDemoFrameMode::playing},
      {1.0, false, false, 0.47, HelpDemoFrameMode::still},
      {1.0, true, true, 0.47, HelpDemoFrameMode::still},
  };
  for (const Case& c : cases) {
    const HelpDemoFrame f = helpDemoFrame(HelpDemo::switcher, 10, 10 + c.elapsed, c.playing, c.reduceMotion);
    EXPECT_NEAR(f.time, c.time, 1e-9) << c.elapsed;
    EXPECT_EQ(f.mode, c.mode) << c.elapsed;
    EXPECT_EQ(f.frameClockPaused, c.mode != HelpDemoFrameMode::playing) << c.elapsed;
  }
}

TEST(HelpDemoCurves, EaseInOutAndPresenceWindow) {
  EXPECT_EQ(HelpDemoCurve::easeInOut(-1), 0);
  EXPECT_EQ(HelpDemoCurve::easeInOut(2), 1);
  EXPECT_NEAR(HelpDemoCurve::easeInOut(0.5), 0.5, 1e-9);
  EXPECT_LT(HelpDemoCurve::easeInOut(0.25), 0.25);
  EXPECT_EQ(presenceWindow(0.5, 0.6, 0.6, 0.1), 0);
  EXPECT_NEAR(presenceWindow(0.15, 0.1, 0.5, 0.1), 0.5, 1e-12);
  EXPECT_EQ(presenceWindow(0.3, 0.1, 0.5, 0.1), 1);
  EXPECT_NEAR(presenceWindow(0.45, 0.1, 0.5, 0.1), 0.5, 1e-12);
  EXPECT_EQ(presenceWindow(0.2, 0.2, 0.5, 0), 1);
  EXPECT_EQ(presenceWindow(0.5, 0.2, 0.5, 0), 0);
  EXPECT_NEAR(sceneFade(0.5), 0, 1e-12);
  EXPECT_NEAR(sceneFade(0.025), 0.5, 1e-12);
  EXPECT_EQ(sceneFade(0.3), 1);
}

// A root that switches the player on and off through its own state.
struct SwitchedPlayer {
  std::shared_ptr<bool> playing;
  ui::View body(ui::BodyContext&) const { return ui::View(HelpDemoView{HelpDemo::switcher, *playing}); }
};

class HelpDemoViewTest : public ::testing::Test {
 protected:
  platform::VirtualMainLoop loop;
  std::size_t frames() const { return HelpDemoPlayback::newest() ? HelpDemoPlayback::newest()->framesDrawn : 0; }
  HelpDemoFrame frame() { return HelpDemoPlayback::newest()->frame(platform::toSeconds(loop.clock().uptime())); }
};

TEST_F(HelpDemoViewTest, DrawsOnlyInsideTheMotionRanges) {
  ui::ViewHarness h(loop, ui::View(HelpDemoView{HelpDemo::switcher, true}), ui::HarnessOptions(platform::Size{240, 150}));
  ASSERT_NE(HelpDemoPlayback::newest(), nullptr);
  // 0-0.10 of a 4 s loop is still: after its first frame the player draws nothing until 0.4 s.
  const std::size_t first = frames();
  h.advance(0.3);
  EXPECT_EQ(frames(), first);
  EXPECT_EQ(frame().mode, HelpDemoFrameMode::held);
  // 0.22-0.27 moves (0.88-1.08 s): the frame clock runs.
  h.advance(0.7);
  const std::size_t before = frames();
  h.advance(0.1);
  EXPECT_GT(frames(), before + 3);
  // 0.62-0.90 is still: at most the wake-up frames of its borders.
  h.advance(1.5);
  const std::size_t stillFrom = frames();
  h.advance(0.8);
  EXPECT_LE(frames(), stillFrom + 1);
}

TEST_F(HelpDemoViewTest, FrozenWhenNotPlayingOrUnderReduceMotion) {
  auto playing = std::make_shared<bool>(false);
  ui::ViewHarness h(loop, ui::View(SwitchedPlayer{playing}), ui::HarnessOptions(platform::Size{240, 150}));
  const std::size_t first = frames();
  h.advance(3);
  EXPECT_EQ(frames(), first);
  EXPECT_EQ(frame().mode, HelpDemoFrameMode::still);
  EXPECT_EQ(frame().time, 0.47);

  // Playing again restarts the loop at phase 0.
  *playing = true;
  h.setRoot(ui::View(SwitchedPlayer{playing}));
  EXPECT_NEAR(HelpDemoPlayback::newest()->start, platform::toSeconds(loop.clock().uptime()), 1e-9);
  EXPECT_EQ(frame().mode, HelpDemoFrameMode::held);
  EXPECT_NEAR(frame().time, 0.05, 1e-9);

  ui::HarnessOptions reduced(platform::Size{240, 150});
  reduced.environment = reduced.environment.setting(ui::env::reduceMotion, true);
  ui::ViewHarness r(loop, ui::View(HelpDemoView{HelpDemo::switcher, true}), reduced);
  const std::size_t drawn = HelpDemoPlayback::newest()->framesDrawn;
  r.advance(2);
  EXPECT_EQ(HelpDemoPlayback::newest()->framesDrawn, drawn);
  EXPECT_EQ(frame().mode, HelpDemoFrameMode::still);
}

TEST_F(HelpDemoViewTest, AWallClockSetBackDoesNotHoldTheLoop) {
  ui::ViewHarness h(loop, ui::View(HelpDemoView{HelpDemo::switcher, true}), ui::HarnessOptions(platform::Size{240, 150}));
  h.advance(0.5);
  loop.setWallDate(platform::WallTime{});
  h.advance(0.5);
  // One second in, whatever the wall date says.
  EXPECT_EQ(frame().mode, HelpDemoFrameMode::playing);
  EXPECT_NEAR(frame().time, 0.25, 1e-9);
}

}  // namespace
}  // namespace quillmere
