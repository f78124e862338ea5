// The workspaces router's rules: selection, reveal, hover, the window-details sheet, focus, added marks,
// the notices and their delivery, and the pruning of reconcile against a new workspace list, over the
// real workspace window controller on the simulated desktop: what the router shows, retitles and closes
// are the workspace windows themselves.
#include "kit/workspaces-ui/WorkspaceSettingsRouter.h"

#include <gtest/gtest.h>

#include <memory>

#include "kit/app/AppEditMenu.h"
#include "kit/app/WorkspaceWindowController.h"
#include "platform/ui/NativeMenu.h"
#include "platform/ui/Views.h"
#include "platform/ui/Window.h"
#include "tests/support/ViewWindowsFixture.h"

namespace quillmere {
namespace {

namespace ui = platform::ui;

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

class RouterTest : public ::testing::Test, protected testing::ViewWindowsFixture {
 protected:
  RouterTest() {
    ui::setMainMenu(nullptr);
    auto env = WorkspaceWindowController::Environment::live();
    // The window's content is the id alone: these tests are about which windows there are.
    env.makeWindow = [](const ActionID& id) { return WorkspaceWindowController::makeWorkspaceWindow(ui::Text(id.rawValue())); };
    auto present = env.present;
    env.present = [this, present](ui::Window& w) {
      for (const ActionID& id : controller->openWorkspaceIDs())
        if (controller->window(id) == &w) shown.push_back(id);
      present(w);
    };
    env.didClose = [this](const ActionID& id) { router.forget(id); };
    env.editMenu = [this] { return &menus; };
    controller = std::make_unique<WorkspaceWindowController>(std::move(env));
    router.setDetailPresenter(controller.get());
  }
  ~RouterTest() override {
    router.setDetailPresenter(nullptr);
    controller->closeAll();
    controller.reset();
    loop.runUntilIdle();
    ui::setMainMenu(nullptr);
  }
  std::vector<ActionID> open() const { return controller->openWorkspaceIDs(); }
  std::string title(const ActionID& id) const {
    ui::Window* w = controller->window(id);
    return w ? w->title() : "(closed)";
  }
  // The key window is the workspace's (none: no workspace window is key).
  void makeKey(const std::optional<ActionID>& id) {
    if (id) {
      controller->show(*id);
    } else {
      for (const ActionID& open : controller->openWorkspaceIDs()) controller->window(open)->resignKey();
    }
    loop.runUntilIdle();
  }

  const ActionID a{"workspace.place.A"}, b{"workspace.place.B"};
  AppEditMenu menus;
  std::vector<ActionID> shown;  // every window brought forward, in order
  std::unique_ptr<WorkspaceWindowController> controller;
  WorkspaceSettingsRouter router;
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
  loop.runUntilIdle();
  EXPECT_EQ(shown, (std::vector<ActionID>{a, a, a}));
  EXPECT_EQ(open(), std::vector<ActionID>{a}) << "one window, brought forward again";
  EXPECT_EQ(controller->keyWorkspaceID(), a);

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
  loop.runUntilIdle();
  EXPECT_EQ(shown, (std::vector<ActionID>{a, b}));
  EXPECT_EQ(open(), (std::vector<ActionID>{a, b}));
  EXPECT_EQ(controller->keyWorkspaceID(), b);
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
  loop.runUntilIdle();
  router.reconcile({}, {});
  EXPECT_EQ(router.selectedWorkspaceID(), a);
  EXPECT_EQ(router.highlightedSlotID(), uuid(1));
  EXPECT_EQ(router.windowDetailsSlotIDs().size(), 1u);
  EXPECT_EQ(open(), std::vector<ActionID>{a}) << "nothing removed: the window stays";

  // The selected workspace lost slot 1: highlight, hover and its added mark go; focus and the selected
  // slot stay; a sheet of a vanished slot closes, one of a workspace missing but not removed stays.
  const ActionID c{"workspace.place.C"};
  controller->show(c);
  loop.runUntilIdle();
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
  EXPECT_EQ(title(a), "W") << "the window follows the workspace's name";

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
  loop.runUntilIdle();
  EXPECT_TRUE(open().empty()) << "the removed workspaces' windows close";
  EXPECT_EQ(title(a), "(closed)");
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
    makeKey(c.key);
    ASSERT_EQ(controller->keyWorkspaceID(), c.key);
    router.post(notice);
    EXPECT_EQ(router.takeNoticeForWindow(a).has_value(), c.windowA);
    router.setPendingNotice(std::nullopt);
  }
}

}  // namespace
}  // namespace quillmere
