// The switcher's window source with the full flavour's desktop service on the simulated desktop: windows
// on other desktops join the listing once, small ones stay out, choosing one brings it back from its
// desktop; an opening's reads take the window list once; a vanished window is not alive; a slow
// application is left alone for a while.
#include <gtest/gtest.h>

#include "FullKitFixture.h"
#include "kit/switcher/SwitcherWindowSource.h"
#include "kit/windows/WindowUtil.h"
#include "tests/support/RunTask.h"

namespace quillmere::testing {
namespace {

using platform::Rect;

class SwitcherWindowSourceTest : public FullKitTest {
 protected:
  SwitcherWindowSourceTest() {
    QuillmereFull::activate();
    other = priv().addSpace(display, 0);
  }

  std::uint32_t openTitled(pid_t pid, std::string title, Rect frame) {
    sim::WindowSpec spec;
    spec.title = std::move(title);
    spec.frame = frame;
    auto number = desktop.openWindow(pid, spec);
    loop.runUntilIdle();
    WindowUtil::invalidateCache();
    return number;
  }
  void toOtherDesktop(std::uint32_t number) {
    ASSERT_TRUE(priv().placeWindowOnSpace(number, other));
    loop.runUntilIdle();
    WindowUtil::invalidateCache();
  }
  SwitcherWindowSnapshot refresh(std::optional<std::vector<std::int32_t>> pids = std::nullopt) {
    return runTask(loop, source.refresh(std::move(pids))).value_or(SwitcherWindowSnapshot{});
  }
  static std::vector<std::string> titles(const std::vector<SwitcherItem>& items) {
    std::vector<std::string> out;
    for (const auto& item : items) out.push_back(item.window.title + (item.isOnOtherSpace ? "*" : ""));
    return out;
  }
  WindowWriteResult perform(std::optional<DockPreviewCardAction> action, const SwitcherItem& item) {
    return runTask(loop, source.perform(action, item, [] { return true; })).value_or(WindowWriteResult::failed);
  }

  std::uint64_t other{0};
  LiveSwitcherWindowSource source;
};

TEST_F(SwitcherWindowSourceTest, WindowsOnOtherDesktopsJoinOnceAndSmallOnesStayOut) {
  const pid_t pid = launch("com.example.notes");
  openTitled(pid, "Here", Rect(100, 100, 600, 400));
  const auto away = openTitled(pid, "Away", Rect(150, 150, 500, 300));
  const auto narrow = openTitled(pid, "Narrow", Rect(200, 100, 90, 600));
  toOtherDesktop(away);
  toOtherDesktop(narrow);

  const SwitcherWindowSnapshot snapshot = refresh();
  ASSERT_TRUE(snapshot.readPIDs.contains(pid));
  EXPECT_EQ(titles(snapshot.items), (std::vector<std::string>{"Here", "Away*"}));
  const SwitcherItem& item = snapshot.items[1];
  EXPECT_EQ(item.window.id, static_cast<std::int64_t>(away));
  EXPECT_EQ(item.window.windowID, away);
  EXPECT_TRUE(source.window(item));
  EXPECT_EQ(titles(source.snapshot().items), titles(snapshot.items));  // the cache answers the same
}

TEST_F(SwitcherWindowSourceTest, ChoosingAWindowOnAnotherDesktopOfAHiddenApplicationBringsItBack) {
  const pid_t notes = launch("com.example.notes");
  openTitled(notes, "Here", Rect(100, 100, 600, 400));
  const auto away = openTitled(notes, "Away", Rect(150, 150, 500, 300));
  toOtherDesktop(away);
  const pid_t mail = launch("com.example.mail");
  openTitled(mail, "Inbox", Rect(300, 200, 600, 400));
  desktop.setApplicationHidden(notes, true);
  loop.runUntilIdle();

  const auto snapshot = refresh();
  auto it = std::find_if(snapshot.items.begin(), snapshot.items.end(), [](const SwitcherItem& i) { return i.isOnOtherSpace; });
  ASSERT_NE(it, snapshot.items.end());
  EXPECT_TRUE(it->window.isAppHidden);
  EXPECT_EQ(perform(DockPreviewCardAction::select, *it), WindowWriteResult::success);
  loop.runUntilIdle();
  EXPECT_FALSE(desktop.application(notes)->hidden);
  EXPECT_EQ(desktop.frontmostPid(), notes);
  EXPECT_EQ(priv().currentSpace(display), other);  // the desktop service switched to the window's desktop
}

TEST_F(SwitcherWindowSourceTest, AWindowThatVanishedIsNotAliveWhileItsApplicationRuns) {
  const pid_t pid = launch("com.example.notes");
  const auto number = openTitled(pid, "Main", Rect(100, 100, 600, 400));
  const auto snapshot = refresh();
  ASSERT_EQ(snapshot.items.size(), 1u);
  EXPECT_TRUE(source.isAlive(snapshot.items[0]));
  desktop.closeWindow(number);
  loop.runUntilIdle();
  EXPECT_FALSE(source.isAlive(snapshot.items[0]));
  SwitcherItem entry;
  entry.pid = pid;
  entry.isAppEntry = true;
  EXPECT_TRUE(source.isAlive(entry));  // an application entry lives with its application
}

TEST_F(SwitcherWindowSourceTest, ASlowApplicationKeepsItsWindowsAndIsSkippedForTenSeconds) {
  const pid_t slow = launch("com.example.slow");
  openTitled(slow, "Slow", Rect(100, 100, 600, 400));
  ASSERT_EQ(titles(refresh().items), (std::vector<std::string>{"Slow"}));
  EXPECT_TRUE(source.unresponsive().skippedUntil.empty());

  // Every Accessibility call now takes 0.1 s: the read runs over its budget and is ended.
  desktop.setApplicationFaults(slow, sim::AppFaults{platform::seconds(0.1), true, 0});
  openTitled(slow, "Later", Rect(200, 200, 600, 400));
  EXPECT_EQ(titles(refresh().items), (std::vector<std::string>{"Slow"}));  // the previous list stays
  ASSERT_TRUE(source.unresponsive().skippedUntil.contains(slow));

  desktop.setApplicationFaults(slow, sim::AppFaults{});
  loop.advance(platform::seconds(5));
  EXPECT_EQ(titles(refresh().items), (std::vector<std::string>{"Slow"}));  // still skipped: not read
  loop.advance(platform::seconds(5));
  EXPECT_EQ(refresh().items.size(), 2u);
  EXPECT_FALSE(source.unresponsive().skippedUntil.contains(slow));
}

TEST_F(SwitcherWindowSourceTest, AnOpeningsReadsTakeTheWindowListOnceAndFindOtherDesktopsWindowsInIt) {
  int lists = 0;
  LiveSwitcherWindowSource::Operations operations = LiveSwitcherWindowSource::Operations::live();
  operations.serverWindowList = [&lists] {
    ++lists;
    return LiveSwitcherWindowSource::liveServerWindowList();
  };
  LiveSwitcherWindowSource counted(operations);
  const pid_t notes = launch("com.example.notes");
  openTitled(notes, "Draft", Rect(100, 100, 600, 400));
  const pid_t mail = launch("com.example.mail");
  openTitled(mail, "Inbox", Rect(300, 200, 600, 400));
  toOtherDesktop(openTitled(mail, "Away", Rect(150, 150, 500, 300)));

  // The opening's first read, of the front application, takes the list; its full read finds the other
  // application's window on the other desktop in that list.
  const auto opening = std::make_shared<SwitcherOpeningReads>();
  runTask(loop, counted.refresh(std::vector<std::int32_t>{notes}, opening));
  EXPECT_EQ(lists, 1);
  const SwitcherWindowSnapshot full = runTask(loop, counted.refresh(std::nullopt, opening)).value_or(SwitcherWindowSnapshot{});
  EXPECT_EQ(lists, 1);
  EXPECT_EQ(titles(full.items), (std::vector<std::string>{"Draft", "Inbox", "Away*"}));

  // A read outside the opening, like the next opening's, takes the list afresh.
  runTask(loop, counted.refresh(std::nullopt));
  EXPECT_EQ(lists, 2);
}

TEST_F(SwitcherWindowSourceTest, ARefreshOfApplicationsThatDoNotRunReadsNothing) {
  const pid_t pid = launch("com.example.notes");
  openTitled(pid, "Main", Rect(100, 100, 600, 400));
  const auto snapshot = refresh(std::vector<std::int32_t>{99999});
  EXPECT_TRUE(snapshot.items.empty());
  EXPECT_TRUE(snapshot.readPIDs.empty());
  EXPECT_EQ(snapshot.apps.size(), 1u);
}

}  // namespace
}  // namespace quillmere::testing
