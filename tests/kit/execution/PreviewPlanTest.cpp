// Preview planning: where an action would put the window, computed with the executor's rules, without
// writing to the window or its history.
#include <gtest/gtest.h>

#include <cmath>

#include "kit/execution/FramePlanner.h"
#include "tests/kit/execution/ExecutionFixture.h"

namespace quillmere::testing {
namespace {

// Asks FramePlanner for preview plans against a simulated desktop and compares them with known
// frames. The preview helper looks the window up by number and plans for the first screen; a test
// that needs another screen calls the planner directly. Restore previews depend on history, so
// those tests perform real actions first and then check that planning left the history as it was.
class PreviewPlanTest : public ExecutorTest {
 protected:
  // Read anew on each call, so a display added in the middle of a test is included.
  std::vector<platform::Screen> screens() const { return platform::Platform::current().screens->screens(); }
  std::optional<PreviewPlan> preview(const Action& action, std::uint32_t number,
                                     std::optional<Rect> start = std::nullopt) const {
    return FramePlanner().previewPlan(action, window(number), screens().front(), start);
  }
};

TEST_F(PreviewPlanTest, ActionsWithoutAFrameHaveNone) {
  const std::uint32_t w = openWindow(Rect{100, 100, 800, 600});
  EXPECT_FALSE(preview(Action(WindowControlAction::minimize), w));
  EXPECT_FALSE(preview(Action(FocusAction::left), w));
  EXPECT_FALSE(preview(Action(QuickAction::hide), w));
  EXPECT_FALSE(preview(Action(CycleAction{"no-such-cycle", "Nothing"}), w)) << "a cycle that resolves to nothing";
  EXPECT_FALSE(preview(Action(ScreenAction::right), w)) << "a single screen";
  EXPECT_FALSE(preview(Action(RestoreAction::undo), w)) << "never moved";
  EXPECT_FALSE(preview(Action(RestoreAction::initialFrame), w));
  // One NaN coordinate is enough to refuse the plan, although this layout does have a frame when
  // no start is given.
  EXPECT_FALSE(preview(Action(PresetLayout::leftHalf), w, Rect{NAN, 0, 10, 10})) << "a start frame that is not finite";
}

TEST_F(PreviewPlanTest, LayoutsCyclesAndDisplaysAsTheExecutorWouldPlaceThem) {
  // Placed to the right of the 1440-point main display and listed last, so screens().back() means
  // this one below.
  desktop.addDisplay(Size{1920, 1080}, Point{1440, 0}, 2.0);
  const std::uint32_t w = openWindow(Rect{100, 100, 800, 600});
  auto left = preview(Action(PresetLayout::leftHalf), w);
  ASSERT_TRUE(left);
  EXPECT_EQ(left->frame, (Rect{0, 24, 720, 812}));
  // On the screen asked for (the palette's screen under the pointer), with that screen's safe frame.
  auto elsewhere = FramePlanner().previewPlan(Action(PresetLayout::leftHalf), window(w), screens().back(), std::nullopt);
  ASSERT_TRUE(elsewhere);
  // Half of 1920 is 960, starting at the display's own x of 1440. The height is 1080 less the 24
  // points at the top, 1056.
  EXPECT_EQ(elsewhere->frame, (Rect{1440, 24, 960, 1056}));
  EXPECT_TRUE(elsewhere->screen == screens().back());
  // A cycle shows its next member; nothing is written or recorded.
  auto cycle = preview(Action(CycleAction{"left", "Cycle Left"}), w);
  ASSERT_TRUE(cycle);
  EXPECT_EQ(cycle->frame, (Rect{0, 24, 720, 812}));
  EXPECT_EQ(frameOf(w), (Rect{100, 100, 800, 600}));
  EXPECT_TRUE(WindowHistory::shared().history(w).empty());
  auto right = preview(Action(ScreenAction::right), w);
  ASSERT_TRUE(right);
  EXPECT_TRUE(right->screen == screens().back());
  EXPECT_TRUE(Rect(1440, 24, 1920, 1056).contains(right->frame));
}

TEST_F(PreviewPlanTest, RestoresShowTheRecordedFrames) {
  const Rect start{100, 100, 800, 600};
  const std::uint32_t w = openWindow(start);
  // Two moves leave two history entries. Undo goes back one step, to the left half, while the
  // initial frame is the one from before the first move.
  perform(PresetLayout::leftHalf, w);
  perform(PresetLayout::rightHalf, w);
  auto undo = preview(Action(RestoreAction::undo), w);
  ASSERT_TRUE(undo);
  EXPECT_EQ(undo->frame, (Rect{0, 24, 720, 812}));
  auto initial = preview(Action(RestoreAction::initialFrame), w);
  ASSERT_TRUE(initial);
  EXPECT_EQ(initial->frame, start);
  EXPECT_EQ(WindowHistory::shared().history(w).size(), 2u) << "previews record nothing";
}

}  // namespace
}  // namespace quillmere::testing
