// Cycle resolution: stepping through members (repeats included) from the window's history, restarting
// when the window moved, and every missing piece giving none.
#include <gtest/gtest.h>

#include "kit/execution/CycleResolution.h"
#include "tests/kit/execution/ExecutionFixture.h"

namespace quillmere::testing {
namespace {

ActionID preset(const char* name) { return ActionID(std::string("layout.place.preset.") + name); }

TEST(CycleResolution, NextMemberStepsThroughRepeats) {
  const std::vector<ActionID> left{preset("leftHalf"), preset("leftThird"), preset("leftHalf"), preset("leftTwoThirds")};
  std::optional<ActionID> last, previous;
  const char* expected[] = {"leftHalf", "leftThird", "leftHalf", "leftTwoThirds", "leftHalf", "leftThird", "leftHalf"};
  for (const char* name : expected) {
    auto next = CycleResolution::nextMemberID(left, last, previous);
    ASSERT_TRUE(next);
    EXPECT_EQ(*next, preset(name));
    previous = last;
    last = next;
  }
  EXPECT_FALSE(CycleResolution::nextMemberID({}, std::nullopt, std::nullopt));
  EXPECT_EQ(CycleResolution::nextMemberID(left, preset("fill"), std::nullopt), preset("leftHalf"));
  EXPECT_EQ(CycleResolution::nextMemberID({preset("leftHalf"), preset("rightHalf")}, preset("rightHalf"), std::nullopt),
            preset("leftHalf"));
}

class CycleHistoryTest : public ExecutionTest {
 protected:
  void recordLayout(const char* name, Rect frame) {
    WindowHistory::shared().record(Action(*PresetLayout::fromRawValue(name)), 7, frame, std::nullopt, kSafe, {});
  }
};

TEST_F(CycleHistoryTest, FrameTestRestartsAMovedWindow) {
  const Rect right{720, 24, 720, 812};
  recordLayout("rightHalf", right);
  auto member = [&](std::optional<Rect> frame) {
    auto a = CycleResolution::nextMemberAction("halves-horizontal", 7, frame);
    return a ? a->actionID() : ActionID("none");
  };
  // Still where the last layout put it: wrap to the first member.
  EXPECT_EQ(member(right), preset("leftHalf"));
  const Rect left{0, 24, 720, 812};
  recordLayout("leftHalf", left);
  EXPECT_EQ(member(left), preset("rightHalf"));
  // 1.9 pt of drift still counts as where the layout put it, so the cycle goes on; 5 pt does not, so it
  // starts again.
  EXPECT_EQ(member(left.offsetBy(1.9, 0)), preset("rightHalf"));
  EXPECT_EQ(member(left.offsetBy(5, 0)), preset("leftHalf"));
  // Without a frame (a System Events window) the history alone decides.
  EXPECT_EQ(member(std::nullopt), preset("rightHalf"));
}

TEST_F(CycleHistoryTest, MissingPiecesGiveNone) {
  EXPECT_FALSE(CycleResolution::nextMemberAction("not-in-library", 7, std::nullopt));
  LibraryRuntimeSnapshot snapshot = snapshotWithBuiltinCycles();
  snapshot.cycles[ActionID("layout.cycle.odd")] = {"Odd", {ActionID("layout.place.custom.gone")}, false, 20};
  snapshot.cycles[ActionID("layout.cycle.nested")] = {"Nested", {ActionID("layout.cycle.left")}, false, 21};
  snapshot.cycles[ActionID("layout.cycle.empty")] = {"Empty", {}, false, 22};
  publish(snapshot);
  EXPECT_FALSE(CycleResolution::nextMemberAction("odd", std::nullopt, std::nullopt));
  EXPECT_FALSE(CycleResolution::nextMemberAction("nested", std::nullopt, std::nullopt));
  EXPECT_FALSE(CycleResolution::nextMemberAction("empty", std::nullopt, std::nullopt));
  // No window: the first member, every time.
  EXPECT_EQ(CycleResolution::nextMemberAction("left", std::nullopt, std::nullopt)->actionID(), preset("leftHalf"));
}

TEST_F(CycleHistoryTest, OtherActionsPassThrough) {
  EXPECT_TRUE(CycleResolution::resolveAction(Action(CycleAction{"left", "Cycle Left"}), nullptr, std::nullopt));
  EXPECT_EQ(CycleResolution::resolveAction(Action(PresetLayout::fill), nullptr, std::nullopt), Action(PresetLayout::fill));
}

}  // namespace
}  // namespace quillmere::testing
