// The workspaces router's rules: selection, reveal, hover, the window-details sheet, focus, added marks,
// the notices and their delivery, and the pruning of reconcile against a new workspace list.
#include "kit/workspaces-ui/WorkspaceSettingsRouter.h"

#include <gtest/gtest.h>

namespace quillmere {
namespace {

// The window controller's side of the router: the app shell implements it; here it only records.
struct WindowsShown final : WorkspaceDetailPresenting {
  void show(const ActionID& id) override { shown.push_back(id); }
  void close(const ActionID& id) override { closed.push_back(id); }
  void updateWindows(const std::vector<CatalogAction>& workspaces, const std::set<ActionID>& removed) override {
    updates.emplace_back(workspaces.size(), removed);
  }
  std::optional<ActionID> keyWorkspaceID() const override { return key; }

  std::vector<ActionID> shown, closed;
  std::vector<std::pair<std::size_t, std::set<ActionID>>> updates;
  std::optional<ActionID> key;
};

UUID uuid(int n) {
  char text[40];
  std::snprintf(text, sizeof text, "00000000-0000-4000-8000-%012d", n);
  return UUID::parse(text).value();
}

CatalogAction workspace(const ActionID& id, std::vector<int> slots) {
  WorkspaceContent content;
  for (int n : slots) {
    WorkspaceSlot s;
    s.id = uuid(n);
    content.slots.push_back(s);
  }
  return CatalogAction{id, "W", content, 0, 0};
}

class RouterTest : public ::testing::Test {
 protected:
  const ActionID a{"workspace.place.A"}, b{"workspace.place.B"};
  WindowsShown windows;
  WorkspaceSettingsRouter router{&windows};
};

TEST_F(RouterTest, SelectingAgainKeepsThePerWorkspaceStateButClearsThePointers) {
  router.select(a);
  router.markAdded({uuid(1)}, a);
  router.setRenamingWorkspaceID(a);
  router.openWindowDetails(uuid(2), a);
  router.reveal(a, uuid(3));
  router.setHovered(uuid(4), true);
  router.select(a);
  EXPECT_EQ(router.addedSlotIDs(), std::set<UUID>{uuid(1)});
  EXPECT_EQ(router.renamingWorkspaceID(), a);
  EXPECT_EQ(router.selectedSlotID(), uuid(2));
  EXPECT_EQ(router.focusedSlotID(), std::nullopt);
  EXPECT_EQ(router.highlightedSlotID(), std::nullopt);
  EXPECT_EQ(router.hoveredSlotID(), std::nullopt);
  EXPECT_EQ(windows.shown, (std::vector<ActionID>{a, a, a}));

  router.openWindowDetails(uuid(2), a);
  router.select(b);
  EXPECT_TRUE(router.addedSlotIDs().empty());
  EXPECT_EQ(router.renamingWorkspaceID(), std::nullopt);
  EXPECT_EQ(router.selectedSlotID(), std::nullopt);
  EXPECT_EQ(router.windowDetailsSlotIDs().count(a), 1u);  // selection leaves the sheets alone
}

TEST_F(RouterTest, RevealPointsAtTheSlotAndClosesThatWindowsSheet) {
  router.openWindowDetails(uuid(1), a);
  router.openWindowDetails(uuid(7), b);
  router.reveal(a, uuid(2));
  EXPECT_EQ(router.selectedWorkspaceID(), a);
  EXPECT_EQ(router.focusedSlotID(), uuid(2));
  EXPECT_EQ(router.highlightedSlotID(), uuid(2));
  EXPECT_EQ(router.windowDetailsSlotIDs(), (std::map<ActionID, UUID>{{b, uuid(7)}}));
  EXPECT_FALSE(router.takeFocus(uuid(3)));
  EXPECT_TRUE(router.takeFocus(uuid(2)));
  EXPECT_FALSE(router.takeFocus(uuid(2)));  // consumed once

  router.reveal(b, std::nullopt);
  EXPECT_EQ(router.selectedWorkspaceID(), b);
  EXPECT_EQ(router.focusedSlotID(), std::nullopt);
  EXPECT_EQ(router.highlightedSlotID(), std::nullopt);
  EXPECT_TRUE(router.windowDetailsSlotIDs().empty());
  EXPECT_EQ(windows.shown, (std::vector<ActionID>{a, b}));
}

TEST_F(RouterTest, HoverDetailsAndTheActiveSlot) {
  router.setHovered(uuid(1), true);
  router.setHovered(uuid(2), false);  // a late leave of another slot
  EXPECT_EQ(router.hoveredSlotID(), uuid(1));
  // The hovered slot answers even for another workspace's slots while no sheet matches.
  EXPECT_EQ(router.activeSlotID({uuid(5), uuid(6)}), uuid(1));
  router.openWindowDetails(uuid(6), b);
  EXPECT_EQ(router.activeSlotID({uuid(5), uuid(6)}), uuid(6));
  EXPECT_EQ(router.selectedSlotID(), uuid(6));
  router.setHovered(uuid(1), false);
  EXPECT_EQ(router.hoveredSlotID(), std::nullopt);

  // The open sheet: the selected workspace's entry first, else the first entry.
  EXPECT_TRUE(router.isWindowDetailsOpen());
  router.openWindowDetails(uuid(3), a);
  EXPECT_EQ(router.openWindowDetailsSlotID(), uuid(3));
  router.select(b);
  EXPECT_EQ(router.openWindowDetailsSlotID(), uuid(6));
  router.closeWindowDetails(b);
  EXPECT_EQ(router.openWindowDetailsSlotID(), uuid(3));
  router.closeWindowDetails(a);
  EXPECT_FALSE(router.isWindowDetailsOpen());
}

TEST_F(RouterTest, ForgetAndMarkAdded) {
  router.openWindowDetails(uuid(1), a);
  router.select(b);
  router.setRenamingWorkspaceID(b);
  router.forget(a);  // neither selected nor renamed: only its sheet goes
  EXPECT_TRUE(router.windowDetailsSlotIDs().empty());
  EXPECT_EQ(router.selectedWorkspaceID(), b);
  EXPECT_EQ(router.renamingWorkspaceID(), b);

  router.markAdded({uuid(2)}, a);  // not selected: ignored
  EXPECT_TRUE(router.addedSlotIDs().empty());
  router.markAdded({uuid(2), uuid(3)}, b);
  EXPECT_EQ(router.addedSlotIDs(), (std::set<UUID>{uuid(2), uuid(3)}));
  router.forget(b);
  EXPECT_EQ(router.selectedWorkspaceID(), std::nullopt);
  EXPECT_EQ(router.renamingWorkspaceID(), std::nullopt);
  EXPECT_TRUE(router.addedSlotIDs().empty());
}

TEST_F(RouterTest, ReconcilePrunesWhatTheNewListNoLongerHolds) {
  // An empty list with nothing removed changes nothing.
  router.select(a);
  router.openWindowDetails(uuid(1), a);
  router.reveal(a, uuid(1));
  router.openWindowDetails(uuid(1), a);
  router.reconcile({}, {});
  EXPECT_EQ(router.selectedWorkspaceID(), a);
  EXPECT_EQ(router.highlightedSlotID(), uuid(1));
  EXPECT_EQ(router.windowDetailsSlotIDs().size(), 1u);
  ASSERT_EQ(windows.updates.size(), 1u);
  EXPECT_TRUE(windows.updates[0].second.empty());

  // The selected workspace lost slot 1: highlight, hover and its added mark go; focus and the selected
  // slot stay; a sheet of a vanished slot closes, one of a workspace missing but not removed stays.
  const ActionID c{"workspace.place.C"};
  router.openWindowDetails(uuid(9), c);
  router.setHovered(uuid(1), true);
  router.markAdded({uuid(1), uuid(2)}, a);
  router.reconcile({workspace(a, {2, 3})}, {});
  EXPECT_EQ(router.highlightedSlotID(), std::nullopt);
  EXPECT_EQ(router.hoveredSlotID(), std::nullopt);
  EXPECT_EQ(router.addedSlotIDs(), std::set<UUID>{uuid(2)});
  EXPECT_EQ(router.focusedSlotID(), uuid(1));
  EXPECT_EQ(router.selectedSlotID(), uuid(9));
  EXPECT_EQ(router.windowDetailsSlotIDs(), (std::map<ActionID, UUID>{{c, uuid(9)}}));

  // A removed workspace drops its sheet, its rename, its replace request and the selection.
  router.openWindowDetails(uuid(2), a);
  router.setRenamingWorkspaceID(a);
  router.setReplaceRequest(WorkspaceSettingsRouter::ReplaceRequest{a, {}});
  router.reconcile({workspace(b, {})}, {a, c});
  EXPECT_EQ(router.selectedWorkspaceID(), std::nullopt);
  EXPECT_EQ(router.renamingWorkspaceID(), std::nullopt);
  EXPECT_EQ(router.replaceRequest(), std::nullopt);
  EXPECT_EQ(router.focusedSlotID(), std::nullopt);
  EXPECT_TRUE(router.windowDetailsSlotIDs().empty());
  EXPECT_EQ(windows.updates.back().second, (std::set<ActionID>{a, c}));
  EXPECT_TRUE(windows.closed.empty());  // the presenter closes them in updateWindows
}

TEST_F(RouterTest, AnEqualNoticeNotifiesOnceAndEachConsumerTakesItsOwn) {
  using Notice = WorkspaceSettingsRouter::Notice;
  using Kind = InlineToastMessage::Kind;
  int changes = 0;
  std::function<void()> watch = [&] {
    platform::track([&] { return router.pendingNotice(); }, [&] {
      ++changes;
      watch();
    });
  };
  watch();
  const Notice saved{Kind::success, "Saved", WorkspaceDialogHost::pane()};
  router.post(saved);
  router.post(saved);
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(router.takeNoticeForWindow(a), std::nullopt);
  EXPECT_EQ(router.takeNoticeForPane(), saved);
  EXPECT_EQ(router.pendingNotice(), std::nullopt);
  router.post(saved);  // after it was taken, the same notice shows again
  EXPECT_EQ(changes, 3);
  EXPECT_EQ(router.takeNoticeForPane(), saved);

  struct Case {
    std::optional<WorkspaceDialogHost> host;
    std::optional<ActionID> key;
    bool pane, windowA;
  };
  const Case cases[] = {
      {std::nullopt, std::nullopt, true, false},
      {std::nullopt, a, true, true},
      {std::nullopt, b, true, false},
      {WorkspaceDialogHost::pane(), a, true, false},
      {WorkspaceDialogHost::window(a), std::nullopt, false, true},
      {WorkspaceDialogHost::window(b), a, false, false},
  };
  for (const auto& c : cases) {
    const Notice notice{Kind::failure, "Failed", c.host};
    EXPECT_EQ(WorkspaceSettingsRouter::isShownByPane(notice), c.pane);
    EXPECT_EQ(WorkspaceSettingsRouter::isShownByWindow(notice, a, c.key), c.windowA);
    windows.key = c.key;
    router.post(notice);
    EXPECT_EQ(router.takeNoticeForWindow(a).has_value(), c.windowA);
    router.setPendingNotice(std::nullopt);
  }
}

}  // namespace
}  // namespace quillmere
