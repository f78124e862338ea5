// The cycle demo: the window's rectangle, the tiles' light and the keys down as tables of phase against
// state, the timing of the presses and the motion ranges, scripts of one member and of a preset without
// a fixed rectangle, and the miniature display's window frame.
#include <gtest/gtest.h>

#include "kit/help/CycleDemo.h"
#include "kit/help/HelpDemo.h"
#include "platform/runloop/VirtualMainLoop.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Bitmap.h"
#include "platform/ui/Environment.h"
#include "platform/ui/Node.h"
#include "platform/ui/ViewHost.h"

namespace quillmere {
namespace {

using platform::Rect;

void expectRect(const Rect& actual, const Rect& expected, const std::string& what, double tolerance = 1e-9) {
  EXPECT_NEAR(actual.origin.x, expected.origin.x, tolerance) << what;
  EXPECT_NEAR(actual.origin.y, expected.origin.y, tolerance) << what;
  EXPECT_NEAR(actual.size.width, expected.size.width, tolerance) << what;
  EXPECT_NEAR(actual.size.height, expected.size.height, tolerance) << what;
}

const Rect kStart{0.25, 0.15, 0.5, 0.7}, kLeftHalf{0, 0, 0.5, 1}, kLeftThird{0, 0, 1.0 / 3, 1}, kTwoThirds{0, 0, 2.0 / 3, 1};

TEST(CycleDemoScene, PhaseAgainstState) {
  struct Row {
    double t;
    Rect window;
    std::vector<double> light;
    std::vector<bool> keys;  // Control, Option, Left
  };
  const std::vector<Row> rows{
      {0, kStart, {0, 0, 0, 0}, {false, false, false}},
      {0.09, kStart, {0, 0, 0, 0}, {true, true, false}},  // the modifiers go down 0.15 s before the first press
      {0.12, kStart, {0, 0, 0, 0}, {true, true, true}},
      {0.21, kLeftHalf, {1, 0, 0, 0}, {true, true, false}},
      {0.37, kLeftThird, {0, 1, 0, 0}, {true, true, false}},
      {0.53, kLeftHalf, {0, 0, 1, 0}, {true, true, false}},
      // The still picture: the fourth member, its tile fully lit, only the modifiers down.
      {0.72, kTwoThirds, {0, 0, 0, 1}, {true, true, false}},
      // The fifth press wraps round to the first member.
      {0.85, kLeftHalf, {1, 0, 0, 0}, {false, false, false}},
  };
  for (const Row& r : rows) {
    const CycleDemo::State s = CycleDemo(r.t).state();
    expectRect(s.window, r.window, std::to_string(r.t), 1e-6);
    ASSERT_EQ(s.tileLight.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i) EXPECT_NEAR(s.tileLight[i], r.light[i], 1e-6) << r.t << " tile " << i;
    EXPECT_EQ(s.keysDown, r.keys) << r.t;
  }

  // Just after the fifth press the first tile lights up as the fourth fades, in step with the window,
  // which leaves the left two thirds for the left half.
  const CycleDemo::State wrap = CycleDemo(0.78).state();
  EXPECT_GT(wrap.tileLight[0], 0);
  EXPECT_LT(wrap.tileLight[0], 1);
  EXPECT_NEAR(wrap.tileLight[0] + wrap.tileLight[3], 1, 1e-9);
  EXPECT_GT(wrap.window.size.width, 0.5);
  EXPECT_LT(wrap.window.size.width, 2.0 / 3);

  // The return: the window eases back to its start and every light falls linearly to 0.
  const CycleDemo::State back = CycleDemo(0.94).state();
  EXPECT_NEAR(back.tileLight[0], 0.5, 1e-9);
  EXPECT_GT(back.window.origin.x, 0);
  EXPECT_LT(back.window.origin.x, 0.25);
  const CycleDemo::State end = CycleDemo(0.999999).state();
  expectRect(end.window, kStart, "end", 1e-4);
  EXPECT_NEAR(end.tileLight[0], 0, 1e-4);
}

TEST(CycleDemoScene, TimingAndMotionRanges) {
  const CycleDemoTiming timing{4};
  EXPECT_EQ(timing.loopSeconds(), CycleDemo::cycleDuration);
  const std::vector<double> starts{0.12, 0.28, 0.44, 0.60, 0.76};
  for (int k = 0; k <= 4; ++k) {
    EXPECT_NEAR(timing.pressStart(k), starts[static_cast<std::size_t>(k)], 1e-12) << k;
    EXPECT_NEAR(timing.keyUp(k), starts[static_cast<std::size_t>(k)] + 0.05, 1e-12) << k;
    EXPECT_NEAR(timing.moveEnd(k), starts[static_cast<std::size_t>(k)] + 0.09, 1e-12) << k;
  }
  const std::vector<HelpDemoRange>& ranges = CycleDemo::motionRanges();
  ASSERT_EQ(ranges.size(), 5u + 1 + 2 + 10);
  EXPECT_NEAR(ranges[5].lower, 0.88, 1e-12);
  EXPECT_EQ(ranges[5].upper, 1);
  EXPECT_NEAR(ranges[6].lower, 0.09, 1e-12);
  EXPECT_NEAR(ranges[7].lower, 0.84, 1e-12);
  EXPECT_NEAR(ranges[17].upper, 0.81, 1e-12);
  EXPECT_EQ(&CycleDemo::motionRanges(), &helpDemoInfo(HelpDemo::cycle).motionRanges[0]);
  // Between the presses the picture holds still: the player may pause there.
  const HelpDemoCuts cuts = cutPoints(ranges);
  EXPECT_TRUE(cuts.holdSegment(0.25));
  EXPECT_TRUE(cuts.holdSegment(0.72));
  EXPECT_FALSE(cuts.holdSegment(0.15));
}

TEST(CycleDemoScene, OneMemberAndAPresetWithoutARectangle) {
  // One member: its tile stays lit from the second press on, and every press lands on the same place.
  const CycleDemoScript single{{LayoutPreviewContent(PresetLayout::rightHalf)}, {"\u2303", "\u2192"}};
  for (double t : {0.3, 0.5, 0.72}) {
    const CycleDemo::State s = CycleDemo(single, t, CycleDemoTiming{4}).state();
    ASSERT_EQ(s.tileLight.size(), 1u);
    EXPECT_EQ(s.tileLight[0], 1) << t;
    expectRect(s.window, {0.5, 0, 0.5, 1}, std::to_string(t));
    EXPECT_EQ(s.keysDown.size(), 2u);
  }
  // Maximise width has no fixed rectangle: the window fills the display; the centre is a centred half.
  EXPECT_EQ(cycleDemoMemberRect(LayoutPreviewContent(PresetLayout::maximizeWidth)), (NormalizedRect{0, 0, 1, 1}));
  EXPECT_EQ(cycleDemoMemberRect(LayoutPreviewContent(PresetLayout::center)), (NormalizedRect{0.25, 0.25, 0.5, 0.5}));
  const CycleDemoScript whole{{LayoutPreviewContent(PresetLayout::maximizeWidth)}, {"\u2190"}};
  expectRect(CycleDemo(whole, 0.72, CycleDemoTiming{4}).state().window, {0, 0, 1, 1}, "maximise width");
  // No members at all: the window stays on its start and nothing is lit.
  const CycleDemo::State none = CycleDemo(CycleDemoScript{{}, {"\u2190"}}, 0.5, CycleDemoTiming{4}).state();
  expectRect(none.window, kStart, "empty");
  EXPECT_TRUE(none.tileLight.empty());
}

TEST(CycleDemoScene, ScriptsDisplayAndTiles) {
  const CycleDemoScript& standard = CycleDemoScript::standard();
  EXPECT_EQ(standard.steps.size(), 4u);
  EXPECT_EQ(standard.keys, (std::vector<std::string>{"\u2303", "\u2325", "\u2190"}));
  CycleDemoScript other = standard;
  EXPECT_EQ(other, standard);
  EXPECT_EQ(other.hash(), standard.hash());
  other.keys.back() = "\u2192";
  EXPECT_NE(other, standard);
  EXPECT_NE(other.hash(), standard.hash());

  // The window's rectangle is in fractions of the display inset by 3 on every side.
  expectRect((CycleDemoDisplay{{124, 78}, {0, 0, 0.5, 1}}.windowFrame()), {3, 3, 59, 72}, "left half");
  expectRect((CycleDemoDisplay{{128, 80}, {0.25, 0.15, 0.5, 0.7}}.windowFrame()), {3 + 30.5, 3 + 11.1, 61, 51.8}, "start");
  EXPECT_EQ(CycleDemo::tileOrigin(0), (platform::Point{144, 17}));
  EXPECT_EQ(CycleDemo::tileOrigin(3), (platform::Point{191, 50}));
}

// The cycle editor moves the display's window with an animation: the window glides through the places
// between, rather than jumping.
TEST(CycleDemoScene, TheDisplaysWindowGlidesUnderAnAnimation) {
  namespace ui = platform::ui;
  platform::VirtualMainLoop loop;
  ui::ViewHostOptions options;
  options.loop = &loop;
  options.environment = options.environment.setting(ui::env::displayScale, 1.0);
  auto display = [](Rect window) {
    return ui::View(CycleDemoDisplay{{124, 78}, window}).animation(ui::Animation::easeInOut(0.3), window);
  };
  const Rect left{0, 0, 0.5, 1}, right{0.5, 0, 0.5, 1};
  ui::ViewHost host(display(left), options);
  host.setProposal(platform::Size{124, 78});
  host.updateIfNeeded();
  // Row 50, column 45: the left window's body, the sidebar of a window halfway, the bare screen on the right.
  auto sample = [&host] { return host.render(1).pixel(45, 50); };
  const ui::RGBA atLeft = sample();
  host.setRootView(display(right));
  host.updateIfNeeded();
  loop.advance(platform::seconds(0.15));
  host.updateIfNeeded();
  const ui::RGBA halfway = sample();
  loop.advance(platform::seconds(1));
  host.updateIfNeeded();
  const ui::RGBA atRight = sample();
  EXPECT_NE(atLeft, atRight);
  EXPECT_NE(halfway, atLeft);
  EXPECT_NE(halfway, atRight);
}

}  // namespace
}  // namespace quillmere
