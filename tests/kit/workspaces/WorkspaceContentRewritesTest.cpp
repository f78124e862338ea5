/*
 * Checks the functions that turn a saved workspace and an inventory of the present windows into
 * new content, and the test for moved windows. All of it works on plain values, with no desktop,
 * event loop or library. Most rewrites return the new content together with a count of what
 * changed and leave their input alone, so a test can compare both; refreshPosition and
 * resolveDisplayIndices change the slot or content they are given. Coordinates are chosen so that
 * fractions and thresholds come out as round numbers.
 */
#include <gtest/gtest.h>

#include "WorkspaceTestSupport.h"
#include "kit/workspaces/WorkspaceContentRewrites.h"
#include "kit/workspaces/WorkspaceMovedWindows.h"

namespace quillmere {
namespace {

using namespace workspace_test;
using Info = DisplayTopology::DisplayInfo;

// One 1000 x 825 primary screen "P" whose visible frame starts below a 25-point menu bar; the workspace
// was saved on it with one slot of A on the left half.
class RewritesTest : public ::testing::Test {
 protected:
  WorkspaceWindowInventory inventory;
  WorkspaceContent saved;
  RewritesTest() {
    inventory.screens = {screen(Rect(0, 0, 1000, 825), true, "P")};
    inventory.runningApps = {app(1, "A", "Alpha"), app(2, "B", "Beta")};
    saved = content({slot("A", "doc")});
    // The left half of the visible frame: 500 of 1000 points wide, and 825 - 25 = 800 high below
    // the menu bar.
    saved.slots[0].recordedFrame = Rect(0, 25, 500, 800);
    saved.displayTopology = displayTopologyOf(inventory.screens);
  }
  // The id is passed a second time as the window's place in the stacking order, so a lower id is
  // nearer the front.
  static WorkspaceWindowSnapshot at(std::int64_t id, const char* bundle, Rect frame, const char* title = "doc") {
    return window(id, bundle, std::string(title), frame, id);
  }
};

TEST_F(RewritesTest, VisibleAndFrontWindows) {
  auto minimized = at(1, "A", Rect(0, 0, 1, 1));
  minimized.isMinimized = true;
  auto hidden = at(2, "A", Rect(0, 0, 1, 1));
  hidden.isAppHidden = true;
  auto noZ = window(3, "A");
  // Three of the five are visible: the minimized one and the one of a hidden application drop out.
  // The window without a place in the order stays visible but cannot be front-most, so 4 wins over
  // 5 although it is listed later.
  inventory.windows = {minimized, hidden, noZ, at(5, "B", Rect(0, 0, 1, 1)), at(4, "A", Rect(0, 0, 1, 1))};
  EXPECT_EQ(inventory.visibleWindows().size(), 3u);
  EXPECT_EQ(inventory.frontmostVisibleWindow()->snapshotID, 4);
  inventory.windows = {noZ};
  EXPECT_FALSE(inventory.frontmostVisibleWindow());
}

TEST_F(RewritesTest, UpdatePositionsOnlyTouchesMovedSlots) {
  // Window 1 is exactly where the slot recorded it. Window 2 belongs to the same application but
  // is left over once the slot has its window, so it is only counted.
  inventory.windows = {at(1, "A", Rect(0, 25, 500, 800)), at(2, "A", Rect(10, 10, 10, 10), "other")};
  auto [same, none] = updatingPositions(saved, inventory);
  EXPECT_EQ(same, saved);
  EXPECT_EQ(none.updatedSlotCount, 0);
  EXPECT_EQ(none.unaddedWindowCount, 1) << "the second window of A is open and not taken";

  saved.slots[0].placementLayoutID = ActionID("layout.left");
  // The title changed along with the frame; the slot still finds its window, and its stored title
  // follows.
  inventory.windows = {at(1, "A", Rect(500, 25, 500, 400), "doc v2")};
  auto [moved, result] = updatingPositions(saved, inventory);
  const auto& s = moved.slots[0];
  EXPECT_EQ(result.updatedSlotCount, 1);
  EXPECT_EQ(result.replacedPlacementCount, 1);
  EXPECT_EQ(result.unmatchedSlotCount, 0);
  EXPECT_FALSE(s.placementLayoutID);
  // Fractions are of the visible frame, which starts at y 25 and is 800 high: x 500 / 1000 = 0.5,
  // y (25 - 25) / 800 = 0, width 0.5, height 400 / 800 = 0.5. The layout id is cleared because the
  // frame now defines the placement.
  EXPECT_EQ(s.frameFraction, NormalizedRect(0.5, 0, 0.5, 0.5));
  EXPECT_EQ(s.recordedFrame, Rect(500, 25, 500, 400));
  EXPECT_EQ(s.windowSelector.titleSnapshot, "doc v2");
  EXPECT_FALSE(s.isFullScreen) << "absent stays absent";
  EXPECT_EQ(s.id, saved.slots[0].id);

  auto [empty, zero] = updatingPositions(content({}), inventory);
  // A workspace without slots gives a result of zeros: the open window is not even counted as
  // unadded.
  EXPECT_EQ(zero, WorkspaceUpdateResult{});
}

TEST_F(RewritesTest, UpdatePositionsWithoutATopologyStoresTheScreens) {
  saved.displayTopology.reset();
  inventory.windows = {at(1, "A", Rect(0, 25, 500, 800))};
  auto [out, result] = updatingPositions(saved, inventory);
  // No slot moved, yet the content differs from the input because the screens were filled in. The
  // count alone does not tell whether there is something to store.
  EXPECT_EQ(result.updatedSlotCount, 0);
  EXPECT_EQ(out.displayTopology, displayTopologyOf(inventory.screens));
  EXPECT_EQ(out.slots, saved.slots);
}

TEST_F(RewritesTest, RefreshingFollowsFullScreenDesktopsAndSelectors) {
  auto s = saved.slots[0];
  s.windowSelector = WindowSelector{WindowSelector::TitleMatch::contains, std::string("old words"), std::nullopt};
  // The slot starts on a desktop so that the next call can show it being dropped: a full-screen
  // window is not tied to one of the numbered desktops.
  s.desktop = WorkspaceDesktop{"d", 1};
  auto w = at(1, "A", Rect(0, 0, 1000, 825), "new");
  w.isFullScreen = true;
  refreshPosition(s, w, inventory.screens[0], 0);
  EXPECT_EQ(s.isFullScreen, true);
  EXPECT_FALSE(s.desktop);
  EXPECT_EQ(s.windowSelector.titlePattern, "old words");
  EXPECT_EQ(s.windowSelector.titleSnapshot, "new");

  w.isFullScreen = false;
  w.space = WorkspaceWindowSpace{5, WorkspaceDesktop{"e", 3}, true};
  // A window without a title clears the stored title, so the slot keeps no outdated one. The
  // pattern is separate and stays.
  w.title.reset();
  refreshPosition(s, w, inventory.screens[0], 0);
  EXPECT_EQ(s.isFullScreen, false) << "present becomes false";
  EXPECT_EQ(s.desktop, (WorkspaceDesktop{"e", 3}));
  EXPECT_EQ(s.windowSelector.titlePattern, "old words") << "a pattern, once taken, stays";
  EXPECT_FALSE(s.windowSelector.titleSnapshot);
}

TEST_F(RewritesTest, ResolvingDisplaysRefreshesAdoptsOrAppends) {
  struct Case {
    const char* name;
    double savedWidth;
    bool refreshed;
  };
  // The saved width is compared with the present 1000: a difference of 8 still counts as the same
  // display, 9 does not.
  for (const auto& c : {Case{"8 points: unchanged", 1008, false}, Case{"9 points: refreshed", 1009, true}}) {
    auto copy = saved;
    copy.displayTopology->displays[0].frame = Rect(0, 0, c.savedWidth, 825);
    // A second slot on the same display shows that a refresh reaches all its slots. Their recorded
    // frames were measured on the old size and would be wrong on the new one.
    copy.slots.push_back(copy.slots[0]);
    copy.slots[1].id = UUID::random();
    auto map = resolveDisplayIndices(copy, {0}, inventory.screens);
    EXPECT_EQ(map.at(0), 0) << c.name;
    EXPECT_EQ(copy.displayTopology->displays[0].frame.width(), c.refreshed ? 1000 : c.savedWidth) << c.name;
    EXPECT_EQ(copy.slots[1].recordedFrame.has_value(), !c.refreshed) << "every slot of a refreshed display loses its recorded frame";
  }

  auto grown = saved;
  const std::vector<WorkspaceScreenSnapshot> three{inventory.screens[0], screen(Rect(1000, 0, 500, 500), true, "N1"),
                                                   screen(Rect(-500, 0, 500, 500), true, "N2")};
  auto map = resolveDisplayIndices(grown, {1, 2, 7}, three);
  // Screens 1 and 2 match no saved display and are appended in turn. Index 7 is beyond the three
  // screens and is missing from the map, so a caller must look an index up before using it.
  EXPECT_EQ(map, (std::map<std::size_t, std::int64_t>{{1, 1}, {2, 2}}));
  ASSERT_EQ(grown.displayTopology->displays.size(), 3u);
  EXPECT_FALSE(grown.displayTopology->displays[1].isPrimary) << "only one display can be primary";
  EXPECT_EQ(grown.displayTopology->displays[2].uuid, "N2");

  auto adopting = saved;
  // This saved display matches no present screen by place or size and has no identifier. The new
  // screen takes over its entry instead of being appended, so the slot's display index 1 stays
  // valid.
  adopting.displayTopology->displays.push_back(Info{Rect(3000, 0, 640, 480), false, std::nullopt, std::nullopt, std::nullopt});
  adopting.slots[0].displayIndex = 1;
  const std::vector<WorkspaceScreenSnapshot> withNew{inventory.screens[0], screen(Rect(1000, 0, 800, 600), false)};
  EXPECT_EQ(resolveDisplayIndices(adopting, {1}, withNew).at(1), 1);
  EXPECT_EQ(adopting.displayTopology->displays.size(), 2u);
  EXPECT_EQ(adopting.displayTopology->displays[1].frame, Rect(1000, 0, 800, 600));
  EXPECT_FALSE(adopting.slots[0].recordedFrame);
}

TEST_F(RewritesTest, AddCurrentWindowsCapturesTheSpareVisibleOnes) {
  auto minimized = at(3, "B", Rect(0, 0, 10, 10));
  minimized.isMinimized = true;
  // The first window is taken by the existing slot and the minimized one is left out, so one slot
  // is added, behind the existing ones.
  inventory.windows = {at(1, "A", Rect(0, 25, 500, 800)), at(2, "A", Rect(500, 25, 500, 800), "second"), minimized};
  auto [out, result] = addingCurrentWindows(saved, inventory);
  EXPECT_EQ(result.addedSlotCount, 1);
  ASSERT_EQ(out.slots.size(), 2u);
  EXPECT_EQ(out.slots[0], saved.slots[0]);
  EXPECT_EQ(out.slots[1].windowSelector.titleSnapshot, "second");
  EXPECT_EQ(out.slots[1].displayIndex, 0);

  inventory.windows = {at(1, "A", Rect(0, 25, 500, 800))};
  EXPECT_EQ(addingCurrentWindows(saved, inventory).second.addedSlotCount, 0);
  // With no slot to claim it, the same window is spare and is captured.
  EXPECT_EQ(addingCurrentWindows(content({}), inventory).second.addedSlotCount, 1);
}

TEST_F(RewritesTest, OneWindowsSlotAndSlotNames) {
  inventory.windows = {at(1, "A", Rect(100, 125, 300, 300))};
  auto window = inventory.windows[0];
  auto updated = updatingPosition(saved, window, inventory);
  ASSERT_TRUE(updated);
  EXPECT_EQ(updated->slots[0].recordedFrame, Rect(100, 125, 300, 300));
  // The window is found for its slot by application and title even though it has moved; its frame
  // does not have to match.
  EXPECT_EQ(assignedWindow(saved, saved.slots[0].id, inventory), window);
  EXPECT_FALSE(updatingPosition(saved, at(9, "B", Rect(0, 0, 1, 1)), inventory));
  inventory.screens.clear();
  // Without a screen a frame cannot be turned into fractions, so there is no update at all.
  EXPECT_FALSE(updatingPosition(saved, window, inventory));

  auto named = content({slot("A", std::string(""), std::string("Alpha")), slot("com.b", std::string("Inbox"))});
  // An empty title is left out together with its dash, and a slot without an application name
  // falls back to the bundle identifier.
  EXPECT_EQ(slotDisplayNames(named), (std::vector<std::string>{"Alpha", "com.b \u2014 Inbox"}));
}

TEST_F(RewritesTest, MovedWindows) {
  EXPECT_TRUE(WorkspaceMovedWindows::movedSlotIDs(content({}), inventory).empty());
  inventory.windows = {at(1, "A", Rect(0, 25, 500, 800))};
  EXPECT_TRUE(WorkspaceMovedWindows::movedSlotIDs(saved, inventory).empty());
  // Twice the screen's width and height is 3650: 36.5 points of summed edge offsets is the threshold, and
  // a window shifted sideways moves two edges.
  inventory.windows = {at(1, "A", Rect(18, 25, 500, 800))};
  EXPECT_TRUE(WorkspaceMovedWindows::movedSlotIDs(saved, inventory).empty()) << "36 of 3650";
  // Shifted by 18.5, the left and the right edge are each off by 18.5, which makes 37 and passes
  // 36.5. The shift of 18 above gave 36.
  inventory.windows = {at(1, "A", Rect(18.5, 25, 500, 800))};
  EXPECT_EQ(WorkspaceMovedWindows::movedSlotIDs(saved, inventory), (std::set<UUID>{saved.slots[0].id}));
  auto full = at(1, "A", Rect(0, 0, 1000, 825));
  full.isFullScreen = true;
  inventory.windows = {full};
  EXPECT_EQ(WorkspaceMovedWindows::movedSlotIDs(saved, inventory).size(), 1u) << "full screen while the slot is not";
  // Once the slot is full screen as well, the frame no longer counts: the recorded one is still
  // the left half, and the window is not reported.
  saved.slots[0].isFullScreen = true;
  EXPECT_TRUE(WorkspaceMovedWindows::movedSlotIDs(saved, inventory).empty()) << "both full screen on the planned screen";

  saved.slots[0].isFullScreen.reset();
  inventory.spaces = WorkspaceSpacesLayout{{{std::string("P"), {{11, std::string("a"), false}, {12, std::string("b"), false}}, 11}}};
  // The frame equals the recorded one, so the desktop alone makes the window count as moved.
  auto elsewhere = at(1, "A", Rect(0, 25, 500, 800));
  elsewhere.space = WorkspaceWindowSpace{12, WorkspaceDesktop{"b", 2}, false};
  inventory.windows = {elsewhere};
  EXPECT_EQ(WorkspaceMovedWindows::movedSlotIDs(saved, inventory).size(), 1u) << "on another desktop";
}

}  // namespace
}  // namespace quillmere
