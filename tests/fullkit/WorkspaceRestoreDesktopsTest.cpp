// Workspace restores across desktops with the full flavour's desktop service: a window on another
// desktop is found there and brought to its slot's desktop, a window here is sent to the desktop its slot
// was saved on, and only the windows that end on the current desktop are raised.
#include <gtest/gtest.h>

#include "FullKitFixture.h"
#include "kit/windows/WindowUtil.h"
#include "kit/workspaces/WorkspaceApplyEngine.h"
#include "tests/kit/workspaces/WorkspaceTestSupport.h"
#include "tests/support/RunTask.h"

namespace quillmere::testing {
namespace {

using platform::Rect;
using Status = WorkspaceApplyReport::Status;

// Applies one workspace through the live engine with two windows that each start on the wrong
// desktop, so that a single restore has to move windows in both directions. The fixture adds a
// second space and builds slots that carry the identity of a real simulated space. After the
// restore the test reads spaces, frames and the key window from the simulation itself, not only
// from the engine's report. The fixture's own session receives the undo record.
class WorkspaceRestoreDesktopsTest : public FullKitTest {
 protected:
  WorkspaceRestoreDesktopsTest() {
    QuillmereFull::activate();
    setUnreachableOtherDesktopWindows({});
    other = priv().addSpace(display, 0);
    current = priv().currentSpace(display);
  }
  ~WorkspaceRestoreDesktopsTest() override { setUnreachableOtherDesktopWindows({}); }

  std::uint32_t openTitled(pid_t pid, std::string title, Rect frame) {
    sim::WindowSpec spec;
    spec.title = std::move(title);
    spec.frame = frame;
    const std::uint32_t number = desktop.openWindow(pid, spec);
    loop.runUntilIdle();
    return number;
  }
  WorkspaceSlot slot(std::string title, NormalizedRect fraction, std::int64_t ordinal) {
    WorkspaceSlot s = workspace_test::slot("com.example.a", std::move(title));
    s.frameFraction = fraction;
    const auto& spaces = priv().spaces(display);
    // Ordinals count from 1 and the list from 0, so ordinal 2 takes spaces[1]. An ordinal without
    // a space makes at() throw.
    s.desktop = WorkspaceDesktop{spaces.at(static_cast<std::size_t>(ordinal - 1)).uuid, ordinal};
    return s;
  }
  const sim::AppWindow& window(std::uint32_t number) const {
    for (const sim::AppWindow* w : desktop.windows())
      if (w->number == number) return *w;
    // The result is a reference, so there is nothing to return for an unknown number; throwing
    // fails the test.
    throw std::runtime_error("no such window");
  }

  ScopedWindowControlBackend accessibility{WindowControlBackend::accessibility};
  WorkspaceSession session;
  std::uint64_t other{0};
  std::uint64_t current{0};
};

TEST_F(WorkspaceRestoreDesktopsTest, WindowsGoToTheDesktopsTheirSlotsWereSavedOn) {
  const pid_t pid = launch("com.example.a");
  const std::uint32_t here = openTitled(pid, "Here", Rect{100, 100, 500, 400});
  const std::uint32_t away = openTitled(pid, "Away", Rect{150, 150, 500, 400});
  priv().placeWindowOnSpace(away, other);
  loop.runUntilIdle();
  // The windows were moved behind the kit's back, so a cached window list could still show the old
  // desktops.
  WindowUtil::invalidateCache();

  WorkspaceApplyRequest request;
  request.workspaceID = "workspace.place.W";
  request.workspaceName = "Desk";
  request.source = TriggerSource::keyboard;
  // The slots cross over: Away sits on the second desktop and is saved for the first, Here the
  // reverse.
  request.content = workspace_test::content({slot("Away", NormalizedRect(0, 0, 0.5, 1), 1),
                                             slot("Here", NormalizedRect(0.5, 0, 0.5, 1), 2)});
  auto d = WorkspaceApplyEngine::liveDependencies();
  // The engine is given the fixture's session so that the undo entry can be inspected after the
  // run.
  d.session = &session;
  d.productAnalytics = nullptr;
  WorkspaceApplyEngine engine(std::move(d));
  const auto result = runTask(loop, engine.apply(request), platform::seconds(30));
  ASSERT_TRUE(result);

  EXPECT_EQ(result->report.slots.size(), 2u);
  for (const auto& s : result->report.slots) EXPECT_EQ(s.status, Status::placed);
  // Comparing the full list shows that the window is on this one space and not on both.
  EXPECT_EQ(priv().spacesOfWindow(away), std::vector<std::uint64_t>{current});
  EXPECT_EQ(priv().spacesOfWindow(here), std::vector<std::uint64_t>{other});
  // Both slots take half the width, 720 points, so the second one starts at x = 720; both share
  // the top at 24 and the height of 812.
  EXPECT_EQ(window(away).frame, (Rect{0, 24, 720, 812}));
  EXPECT_EQ(window(here).frame, (Rect{720, 24, 720, 812}));
  EXPECT_EQ(desktop.keyWindow(), std::optional<std::uint32_t>(away)) << "only the window here is raised";
  ASSERT_TRUE(session.lastUndoable().peek());
  // The undo batch covers the window that was sent away as well as the one brought here.
  EXPECT_EQ(session.lastUndoable().peek()->restoreBatch()->windows.size(), 2u);
}

}  // namespace
}  // namespace quillmere::testing
