/*
 * Builds window inventories by hand and checks what a capture makes of them. A window that can be
 * restored becomes a slot, with its screen, its frame as fractions of that screen and its desktop;
 * the others are listed as exclusions with a reason. The scope filters both lists. The remaining
 * tests cover the fraction arithmetic and the errors for an inventory that could not be fully
 * read.
 */
#include <gtest/gtest.h>

#include "WorkspaceTestSupport.h"
#include "kit/workspaces/WorkspaceCapture.h"

namespace quillmere {
namespace {

using namespace workspace_test;
using Reason = WorkspaceCaptureExclusionReason;

class CaptureTest : public ::testing::Test {
 protected:
  WorkspaceWindowInventory inventory;
  CaptureTest() {
    inventory.screens = {screen(Rect(0, 0, 1000, 825), true, "L"), screen(Rect(1000, 0, 1000, 825), false, "R")};
    inventory.runningApps = {app(1, "A", "Alpha"), app(2, "B", "Beta")};
  }
  // Maps the slots back to window IDs through their titles, as a slot does not carry the snapshot
  // ID. Titles therefore have to be unique within a test; a shared one would be listed twice.
  static std::vector<std::int64_t> order(const WorkspaceCapture& c, const WorkspaceWindowInventory& inv) {
    std::vector<std::int64_t> out;
    for (const auto& s : c.content.slots)
      for (const auto& w : inv.windows)
        if (w.title == s.windowSelector.titleSnapshot) out.push_back(w.snapshotID);
    return out;
  }
};

TEST_F(CaptureTest, ExclusionsComeInGroupsAndScopeFiltersEverything) {
  // Both minimized and hidden, to show that a window is excluded once and that minimized wins.
  auto minimizedHidden = window(1, "A", "min");
  minimizedHidden.isMinimized = true;
  minimizedHidden.isAppHidden = true;
  auto hidden = window(2, "A", "hid");
  hidden.isAppHidden = true;
  inventory.windows = {minimizedHidden, hidden, window(3, "A", "one"), window(4, "A", "two"), window(5, "B", "other")};
  inventory.nonStandardWindows = {{app(1, "A", "Alpha"), std::string("Panel")}, {app(2, "B", "Beta"), std::nullopt}};
  // Counts by process ID: A has three unread windows and B one. Each unread window becomes an
  // exclusion of its own, hence the three equal entries below.
  inventory.unreadOtherDesktopWindowCounts = {{1, 3}, {2, 1}};

  WorkspaceCapture c(inventory, WorkspaceCaptureScope::application("A"));
  EXPECT_EQ(c.content.slots.size(), 2u);
  const WorkspaceCapture::Exclusion unread{"A", std::string("Alpha"), std::nullopt, Reason::otherDesktopUnread};
  const std::vector<WorkspaceCapture::Exclusion> expected{
      {"A", std::string("Alpha"), std::string("Panel"), Reason::notStandard}, unread, unread, unread,
      {"A", std::nullopt, std::string("min"), Reason::minimized}, {"A", std::nullopt, std::string("hid"), Reason::appHidden}};
  EXPECT_EQ(c.excluded, expected);
  // With all applications in scope, B adds its untitled non-standard window and its one unread
  // window: 6 + 2 = 8.
  EXPECT_EQ(WorkspaceCapture(inventory, WorkspaceCaptureScope::allApps()).excluded.size(), expected.size() + 2);
}

TEST_F(CaptureTest, SlotsGoFrontMostFirstWithTheirScreenAndDesktop) {
  auto full = window(4, "B", "full", Rect(1000, 0, 1000, 825), 5);
  full.isFullScreen = true;
  full.space = WorkspaceWindowSpace{30, std::nullopt, true};
  auto onDesktop = window(1, "A", "z2", Rect(1100, 125, 400, 300), 2);
  onDesktop.space = WorkspaceWindowSpace{12, WorkspaceDesktop{"d2", 2}, false};
  // The last argument is the stacking position, 0 being frontmost. The windows without one go
  // after the rest in inventory order, so positions 0, 2 and 5 give IDs 3, 1 and 4, followed by 2
  // and 5.
  inventory.windows = {onDesktop, window(2, "A", "none1", Rect(0, 25, 10, 10)), window(3, "A", "z0", Rect(900, 25, 200, 100), 0),
                       window(5, "A", "none2", Rect(-300, -300, 10, 10)), full};
  WorkspaceCapture c(inventory, WorkspaceCaptureScope::allApps());
  EXPECT_EQ(order(c, inventory), (std::vector<std::int64_t>{3, 1, 4, 2, 5}));
  const auto& slots = c.content.slots;
  // The window spans x 900 to 1100 and the screens meet at 1000, so each holds 100 points of its
  // width.
  EXPECT_EQ(slots[0].displayIndex, 0) << "half on each screen: the earlier one";
  EXPECT_EQ(slots[1].displayIndex, 1);
  // Fractions are taken within the usable area, which starts 25 down and is 800 high: (1100 -
  // 1000) / 1000 = 0.1, (125 - 25) / 800 = 0.125, 300 / 800 = 0.375.
  EXPECT_EQ(slots[1].frameFraction, NormalizedRect(0.1, 0.125, 0.4, 0.375));
  // The recorded frame is relative to the screen's full frame instead, so x loses 1000 but y keeps
  // its 125.
  EXPECT_EQ(slots[1].recordedFrame, Rect(100, 125, 400, 300));
  EXPECT_EQ(slots[1].desktop, (WorkspaceDesktop{"d2", 2}));
  // The field is either true or unset, so a reader has to treat unset as not full screen.
  EXPECT_FALSE(slots[1].isFullScreen) << "never false";
  EXPECT_EQ(slots[2].isFullScreen, true);
  EXPECT_FALSE(slots[2].desktop);
  EXPECT_EQ(slots[4].displayIndex, 0) << "touching no screen";
  EXPECT_EQ(slots[1].windowSelector, (WindowSelector{WindowSelector::TitleMatch::similar, std::string("z2"), std::nullopt}));
  EXPECT_EQ(c.content.displayTopology, displayTopologyOf(inventory.screens));
  EXPECT_EQ(c.content.launchMissingApps, true);
  EXPECT_FALSE(c.content.autoApplyOnTopologyMatch);
  EXPECT_FALSE(c.content.triggers || c.content.nonMemberPolicy || c.content.automaticName);
  EXPECT_NE(slots[0].id, slots[1].id);
}

TEST_F(CaptureTest, OneScreenOrNone) {
  inventory.screens = {screen(Rect(0, 0, 1000, 825))};
  inventory.windows = {window(1, "A", "out", Rect(2000, 25, 100, 80))};
  WorkspaceCapture one(inventory, WorkspaceCaptureScope::allApps());
  ASSERT_EQ(one.content.slots.size(), 1u);
  EXPECT_EQ(one.content.slots[0].displayIndex, 0);
  // 2000 / 1000 = 2: a window off the screen keeps its real position and is not clamped to the
  // edge.
  EXPECT_GT(one.content.slots[0].frameFraction.x, 1);

  // With no screen there is nothing to measure against, so even two good windows give no slots and
  // no topology.
  inventory.screens.clear();
  inventory.windows.push_back(window(2, "A", "two"));
  WorkspaceCapture none(inventory, WorkspaceCaptureScope::allApps());
  EXPECT_TRUE(none.content.slots.empty());
  EXPECT_FALSE(none.content.displayTopology);
}

TEST(FractionalFrameTest, UnclampedFractionsAndAZeroContainer) {
  EXPECT_EQ(fractionalFrame(Rect(100, 50, 400, 300), Rect(0, 25, 1000, 500)), NormalizedRect(0.1, 0.05, 0.4, 0.6));
  // A container without width would mean dividing by zero, so the result is the default rectangle,
  // height included.
  EXPECT_EQ(fractionalFrame(Rect(100, 50, 400, 300), Rect(0, 25, 0, 500)), NormalizedRect());
  EXPECT_EQ(fractionalFrame(Rect(-100, 0, 200, 100), Rect(0, 0, 100, 100)), NormalizedRect(-1, 0, 2, 1));
}

TEST(CaptureErrorTest, ReadFailuresAndTheirTexts) {
  WorkspaceWindowInventory inventory;
  EXPECT_FALSE(WorkspaceCapture::readFailure(inventory));
  inventory.timedOutPIDs = {4};
  EXPECT_EQ(WorkspaceCapture::readFailure(inventory), WorkspaceCaptureError::incompleteInventory());
  // The timed-out process is still in the inventory, so this shows that a refusal takes precedence
  // over an incomplete read.
  inventory.windowReadRefusal = WindowWriteResult::accessibilityNotPermitted;
  EXPECT_EQ(WorkspaceCapture::readFailure(inventory)->description(), "Accessibility permission is off");
  struct Case {
    WindowWriteResult refusal;
    const char* text;
  };
  // The cases below keep pointers into this string, so it has to outlive them and stay unchanged.
  // Refusals without a text of their own share it with the incomplete inventory.
  const std::string fixed = "Some applications\u2019 windows could not be read. Check window-control permissions and try again.";
  const Case cases[] = {{WindowWriteResult::automationNotPermitted, "Automation permission is off"},
                        {WindowWriteResult::sessionUnavailable, "Action couldn\u2019t be completed"},
                        {WindowWriteResult::failed, fixed.c_str()},
                        {WindowWriteResult::scriptMissing, fixed.c_str()}};
  for (const auto& c : cases) EXPECT_EQ(WorkspaceCaptureError::windowControlRefused(c.refusal).description(), c.text);
  EXPECT_EQ(WorkspaceCaptureError::incompleteInventory().description(), fixed);
}

}  // namespace
}  // namespace quillmere
