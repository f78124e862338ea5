/*
 * Checks how raw Accessibility facts about windows become the inventory that workspaces work from.
 * The plain TEST cases need no desktop: snapshots() packs facts, on-screen windows and a spaces
 * layout into one input for makeWindowSnapshots, and some pass the outcome on to
 * assembleInventory, which narrows it to the current desktop. The TEST_F cases launch applications
 * on the simulated desktop and run the environment's tasks on the fixture's loop. They read
 * windows first where they go on to lookup by id, rereading or the inventory, since these start
 * from what a read handed out.
 */
#include "kit/workspaces/WorkspaceWindowEnvironment.h"

#include <gtest/gtest.h>

#include "WorkspaceIOFixture.h"

namespace quillmere {
namespace {

using platform::Rect;

// Gives a window that passes as standard, so that a test need only change the property it is
// about. Without a windowID the window has to be matched to an on-screen one by its frame.
WorkspaceAXWindowFacts facts(std::int64_t id, Rect frame, std::optional<std::uint32_t> windowID = std::nullopt) {
  WorkspaceAXWindowFacts f;
  f.snapshotID = id;
  f.role = "AXWindow";
  f.subrole = "AXStandardWindow";
  f.title = "W" + std::to_string(id);
  f.frame = frame;
  f.isMovable = true;
  f.isResizable = true;
  f.hasCloseButton = true;
  f.windowID = windowID;
  return f;
}

// Starts from a standard window and swaps the subrole, which makes size, movability and buttons
// decide.
WorkspaceAXWindowFacts dialog(std::int64_t id, Rect frame, bool movable, bool close, bool zoom) {
  WorkspaceAXWindowFacts f = facts(id, frame);
  f.subrole = "AXDialog";
  f.isMovable = movable;
  f.hasCloseButton = close;
  f.hasZoomButton = zoom;
  return f;
}

constexpr pid_t kPID = 501;
const WorkspaceRunningApp kApp{kPID, "com.example.a", "A", false};

// Files the whole list under kPID, the one running application, whereas each on-screen window
// names its own process, so a test can mix foreign windows into the order.
WorkspaceWindowInventory snapshots(std::vector<WorkspaceAXWindowFacts> list, std::vector<WorkspaceOnScreenWindow> onScreen = {},
                                   std::optional<WorkspaceSpacesLayout> layout = std::nullopt,
                                   std::map<std::uint32_t, std::vector<std::uint64_t>> spaces = {}) {
  WorkspaceSnapshotInput input;
  input.runningApps = {kApp};
  input.factsByPID[kPID] = std::move(list);
  input.onScreenWindows = std::move(onScreen);
  input.layout = std::move(layout);
  input.spacesByWindowID = std::move(spaces);
  return LiveWorkspaceWindowEnvironment::makeWindowSnapshots(input);
}

// A dialog has to be movable, have a button (zoom alone is enough) and be more than 100 wide and
// 50 high: 101 by 51 passes, while 100 by 300 and 300 by 50 do not. The role matters beside the
// subrole, as the sheet keeps AXStandardWindow and is still not taken.
TEST(WorkspaceWindowSnapshots, StandardWindowsAndSizeableDialogsBecomeSnapshotsOtherWindowsAreListedApart) {
  WorkspaceAXWindowFacts sheet = facts(6, Rect{0, 0, 400, 300});
  sheet.role = "AXSheet";
  WorkspaceAXWindowFacts untitled = facts(7, Rect{0, 0, 400, 300});
  untitled.subrole = "AXFloatingWindow";
  untitled.title = "";
  const auto inventory = snapshots({
      facts(0, Rect{0, 30, 400, 300}),
      dialog(1, Rect{0, 30, 100, 300}, true, true, false),  // exactly 100 wide
      dialog(2, Rect{0, 30, 300, 50}, true, true, false),   // exactly 50 high
      dialog(3, Rect{0, 30, 300, 200}, false, true, false),  // not movable
      dialog(4, Rect{0, 30, 300, 200}, true, false, false),  // no button
      dialog(5, Rect{0, 30, 101, 51}, true, false, true),    // the smallest that counts
      sheet,
      untitled,
  });
  std::vector<std::int64_t> taken;
  for (const auto& w : inventory.windows) taken.push_back(w.snapshotID);
  EXPECT_EQ(taken, (std::vector<std::int64_t>{0, 5}));
  // Six of the eight windows are turned down but five are listed, W1 first and the untitled one
  // last, so one appears in neither list. The sheet is the one whose role is not AXWindow.
  ASSERT_EQ(inventory.nonStandardWindows.size(), 5u);
  EXPECT_EQ(inventory.nonStandardWindows[0].second, "W1");
  EXPECT_EQ(inventory.nonStandardWindows[4].second, std::nullopt);  // an empty title reads as none
  EXPECT_EQ(inventory.runningApps, std::vector<WorkspaceRunningApp>{kApp});
  EXPECT_EQ(inventory.windowReadRefusal, WindowWriteResult::success);
}

// The distance adds up the differences between the frames' numbers. Moving by 10 and 10 gives 20
// and still matches; half a point more width gives 20.5 and does not. A straight-line distance
// would be about 14 in both cases and let the second one through.
TEST(WorkspaceWindowSnapshots, WindowsWithoutIdsTakeTheNearestUnclaimedOnScreenWindowWithinTwentyPoints) {
  const Rect frame{100, 100, 400, 300};
  struct Case {
    const char* name;
    std::vector<WorkspaceAXWindowFacts> list;
    std::vector<WorkspaceOnScreenWindow> onScreen;
    // Both lists run parallel to the facts, one entry for each window. A zIndex is the position in
    // onScreen counted over all processes: in the first case the foreign window 9 takes 0, so the
    // match 7 gets 1.
    std::vector<std::optional<std::uint32_t>> ids;
    std::vector<std::optional<std::int64_t>> zIndexes;
  };
  // Has the very frame of on-screen window 7 in its case, so only the minimised state can keep it
  // from matching.
  WorkspaceAXWindowFacts minimized = facts(0, frame);
  minimized.isMinimized = true;
  // Lies exactly on window 7 as well; the flag alone forbids the match.
  WorkspaceAXWindowFacts fromHelper = facts(0, frame);
  fromHelper.allowsFrameIdentityFallback = false;
  // In the tie both candidates are 5 points off and the earlier one in the list wins. In the
  // claimed-id case the second window lies exactly on 7, but the first came with that id, so the
  // second settles for 8, which is 4 points off.
  const std::vector<Case> cases{
      {"exactly 20 away", {facts(0, frame)}, {{9, 999, Rect{300, 0, 10, 10}}, {7, kPID, Rect{110, 110, 400, 300}}}, {7}, {1}},
      {"20.5 away", {facts(0, frame)}, {{7, kPID, Rect{110, 110, 400.5, 300}}}, {std::nullopt}, {std::nullopt}},
      {"another process's window", {facts(0, frame)}, {{7, 999, frame}}, {std::nullopt}, {std::nullopt}},
      {"a tie goes to the front", {facts(0, frame)}, {{7, kPID, Rect{105, 100, 400, 300}}, {8, kPID, Rect{95, 100, 400, 300}}}, {7}, {0}},
      {"a claimed id is not given twice",
       {facts(0, frame, 7u), facts(1, frame)},
       {{7, kPID, frame}, {8, kPID, Rect{104, 100, 400, 300}}},
       {7, 8},
       {0, 1}},
      {"a minimised window is never matched and has no place in the order",
       {minimized, [&] {
          // Came with an id, so the id stays, yet it gets no zIndex although window 8 is on screen
          // at position 1.
          WorkspaceAXWindowFacts m = facts(1, frame, 8u);
          m.isMinimized = true;
          return m;
        }()},
       {{7, kPID, frame}, {8, kPID, frame}},
       {std::nullopt, 8},
       {std::nullopt, std::nullopt}},
      {"the helper's windows are never matched", {fromHelper}, {{7, kPID, frame}}, {std::nullopt}, {std::nullopt}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto inventory = snapshots(c.list, c.onScreen);
    // Stops here on a wrong count, as the loop below indexes the windows by the expected ids.
    ASSERT_EQ(inventory.windows.size(), c.ids.size());
    for (std::size_t i = 0; i < c.ids.size(); ++i) {
      EXPECT_EQ(inventory.windows[i].windowID, c.ids[i]) << i;
      EXPECT_EQ(inventory.windows[i].zIndex, c.zIndexes[i]) << i;
    }
  }
}

// The number closing each display is its current space, 1 and 3. Space 4, flagged true, is a
// full-screen one and not the current one of its display.
WorkspaceSpacesLayout twoDisplays() {
  WorkspaceSpacesLayout layout;
  layout.displays.push_back({std::string("D1"), {{1, std::string("S1"), false}, {2, std::string("S2"), false}}, 1});
  layout.displays.push_back({std::string("D2"), {{3, std::string("S3"), false}, {4, std::string("S4"), true}}, 3});
  return layout;
}

// A window gets a desktop if it is listed on a single space that the layout knows. Window id 10 on
// space 1 is on the current desktop; 11 on space 2 gets ordinal 2 and is not current.
TEST(WorkspaceWindowSnapshots, DesktopsComeFromTheWindowsOneSpace) {
  const Rect frame{100, 100, 400, 300};
  const auto inventory = snapshots({facts(0, frame, 10u), facts(1, frame, 11u), facts(2, frame, 12u), facts(3, frame, 13u),
                                    facts(4, frame, 14u)},
                                   {}, twoDisplays(), {{10, {1}}, {11, {2}}, {12, {1, 2}}, {13, {99}}, {14, {4}}});
  ASSERT_EQ(inventory.windows.size(), 5u);
  ASSERT_TRUE(inventory.windows[0].space.has_value());
  EXPECT_TRUE(inventory.windows[0].space->isCurrent);
  EXPECT_EQ(inventory.windows[0].space->desktop->ordinal, 1);
  EXPECT_FALSE(inventory.windows[1].space->isCurrent);
  EXPECT_EQ(inventory.windows[1].space->desktop->ordinal, 2);
  EXPECT_FALSE(inventory.windows[2].space.has_value());  // on two spaces
  EXPECT_FALSE(inventory.windows[3].space.has_value());  // on a space the layout does not know
  EXPECT_TRUE(inventory.windows[4].isFullScreen);        // on another display's full-screen space
  EXPECT_EQ(inventory.spaces, twoDisplays());

  // Restricted to the current desktop: windows elsewhere go, and so does the layout.
  const auto current = LiveWorkspaceWindowEnvironment::assembleInventory(inventory);
  std::vector<std::int64_t> kept;
  for (const auto& w : current.windows) kept.push_back(w.snapshotID);
  // Window 0 is on the current desktop; 2 and 3 stay because no space was settled for them, so
  // nothing says they are elsewhere. Windows 1 and 4 go, and 1 alone causes the mark checked next.
  EXPECT_EQ(kept, (std::vector<std::int64_t>{0, 2, 3}));
  // The full-screen window elsewhere does not count as a window on another desktop.
  EXPECT_EQ(current.pidsWithOtherDesktopWindows, std::set<pid_t>{kPID});
  EXPECT_FALSE(current.spaces.has_value());
}

// The counterpart of the case above without its window on space 2: the full-screen window is
// dropped like others elsewhere, but leaves no mark for its process.
TEST(WorkspaceWindowSnapshots, OnlyFullScreenWindowsElsewhereLeaveNoOtherDesktopMark) {
  const Rect frame{100, 100, 400, 300};
  const auto inventory = snapshots({facts(0, frame, 10u), facts(1, frame, 14u)}, {}, twoDisplays(), {{10, {1}}, {14, {4}}});
  const auto current = LiveWorkspaceWindowEnvironment::assembleInventory(inventory);
  EXPECT_EQ(current.windows.size(), 1u);
  EXPECT_TRUE(current.pidsWithOtherDesktopWindows.empty());
}

class WorkspaceLiveEnvironmentTest : public WorkspaceIOTest {
 protected:
  // gtest builds the fixture anew for each test, so ids start from 0 every time, which the fixed
  // ids below count on.
  std::shared_ptr<LiveWorkspaceWindowEnvironment> environment = std::make_shared<LiveWorkspaceWindowEnvironment>();
};

// Ids run on across the reads of one environment: the first read of two windows takes 0 and 1, so
// the second starts at 2. The id 7 was not handed out and resolves to null.
TEST_F(WorkspaceLiveEnvironmentTest, ReadingAgainHandsOutNewIdsAndTheOldOnesStillResolve) {
  const pid_t pid = launch("com.example.a", {standardWindow("One", Rect{0, 30, 300, 300}), standardWindow("Two")});
  auto first = testing::runTask(loop, environment->readWindows(pid, false));
  auto second = testing::runTask(loop, environment->readWindows(pid, true));
  ASSERT_TRUE(first && second);
  ASSERT_EQ(first->kind, WorkspaceAppRead::Kind::facts);
  ASSERT_EQ(first->windows.size(), 2u);
  EXPECT_EQ(first->windows[0].snapshotID, 0);
  EXPECT_EQ(second->windows[0].snapshotID, 2);
  EXPECT_EQ(first->windows[0].title, "Two");  // front to back
  EXPECT_TRUE(first->windows[0].windowID.has_value());
  // The first read's ids still name their windows, as the second read's new ids do.
  ASSERT_TRUE(environment->window(0) && environment->window(2));
  EXPECT_EQ(environment->window(0)->windowId(), first->windows[0].windowID);
  EXPECT_EQ(environment->window(2)->windowId(), first->windows[0].windowID);
  ASSERT_TRUE(environment->window(1));
  EXPECT_EQ(environment->window(1)->windowId(), first->windows[1].windowID);
  EXPECT_EQ(environment->window(7), nullptr);
  EXPECT_FALSE(environment->helperWindowFacts(0).has_value());
  // Without a desktop service nothing is known of other desktops.
  EXPECT_FALSE(environment->hasOtherDesktopWindows(pid));
  EXPECT_TRUE(environment->otherDesktopWindowIDs(pid, true).empty());
}

// Not answering is an ordinary outcome of the task, neither an exception nor an empty list of
// facts, so the whole value is compared.
TEST_F(WorkspaceLiveEnvironmentTest, AnUnresponsiveApplicationTimesOut) {
  const pid_t pid = launch("com.example.a", {standardWindow("One")});
  desktop.setApplicationFaults(pid, sim::AppFaults{.answersAccessibility = false});
  auto read = testing::runTask(loop, environment->readWindows(pid, false));
  ASSERT_TRUE(read);
  EXPECT_EQ(*read, WorkspaceAppRead::timedOut());
}

TEST_F(WorkspaceLiveEnvironmentTest, RereadingFindsTheSameWindowByIdOrAnswersNothing) {
  const pid_t pid = launch("com.example.a", {standardWindow("One", Rect{0, 30, 300, 300}), standardWindow("Two")});
  auto read = testing::runTask(loop, environment->readWindows(pid, false));
  ASSERT_TRUE(read && read->windows.size() == 2);
  // Only the process and the two ids are filled in, so the title and frame in the answer have to
  // come from the window itself.
  WorkspaceWindowSnapshot snapshot;
  snapshot.pid = pid;
  snapshot.snapshotID = read->windows[1].snapshotID;
  snapshot.windowID = read->windows[1].windowID;
  // Moved after the first read, so an answer made from remembered facts would show the old frame.
  desktop.setWindowFrame(*snapshot.windowID, Rect{50, 60, 320, 240});
  auto again = testing::runTask(loop, environment->rereadWindows(snapshot));
  // Two optionals are nested: the outer one is runTask's, the inner one says whether the window
  // was found. Once the window is closed the task still finishes and only the inner one is empty.
  ASSERT_TRUE(again && *again);
  EXPECT_EQ((*again)->frame, (Rect{50, 60, 320, 240}));
  EXPECT_EQ((*again)->title, "One");
  desktop.closeWindow(*snapshot.windowID);
  again = testing::runTask(loop, environment->rereadWindows(snapshot));
  ASSERT_TRUE(again);
  EXPECT_FALSE(again->has_value());
}

TEST_F(WorkspaceLiveEnvironmentTest, TheInventoryCarriesTheReadsOutcomeAndTheScreens) {
  const pid_t a = launch("com.example.a", {standardWindow("One")});
  const pid_t b = launch("com.example.b", {standardWindow("Two", Rect{0, 30, 300, 300})});
  const auto apps = WorkspaceRunningApp::currentApps();
  // Filled in by hand, so that a refusal and a time-out can stand beside good facts: b has a list
  // and is marked as timed out too, and the inventory has to carry both.
  WorkspaceWindowReadResult read;
  for (pid_t pid : {a, b}) {
    auto r = testing::runTask(loop, environment->readWindows(pid, false));
    ASSERT_TRUE(r);
    read.factsByPID[pid] = r->windows;
  }
  read.onScreenWindows = environment->onScreenWindows();
  read.timedOutPIDs = {b};
  read.refusal = WindowWriteResult::sessionUnavailable;
  const auto inventory = environment->inventory(read, apps, apps, true);
  ASSERT_EQ(inventory.windows.size(), 2u);
  EXPECT_EQ(inventory.windows[0].bundleID, "com.example.a");
  // b was launched last, which puts its window in front of a's although it comes second in the
  // inventory.
  EXPECT_EQ(inventory.windows[1].zIndex, 0);  // the frontmost window on screen
  EXPECT_EQ(inventory.screens, WorkspaceScreenSnapshot::currentScreens());
  EXPECT_EQ(inventory.timedOutPIDs, std::set<pid_t>{b});
  EXPECT_EQ(inventory.windowReadRefusal, WindowWriteResult::sessionUnavailable);
  EXPECT_FALSE(inventory.spaces.has_value());
  EXPECT_TRUE(inventory.pidsWithOtherDesktopWindows.empty());
}

}  // namespace
}  // namespace quillmere
