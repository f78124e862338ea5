// The workspace windows' controller: one window per workspace, brought forward on a second show; new
// windows cascade from the first and the first after all closed is centred again; the width is fixed and
// the height stops at 320 points; no zoom, miniaturising, tabs or full screen; titles follow the list;
// deleted workspaces' windows close without the router forgetting them, a user's close is forgotten; the
// shared menus stay while any holder is left; the key workspace counts with a sheet over its window.
#include "kit/app/WorkspaceWindowController.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "kit/app/AppEditMenu.h"
#include "platform/ui/BodyContext.h"
#include "platform/ui/NativeMenu.h"
#include "platform/ui/UndoManager.h"
#include "platform/ui/Views.h"
#include "platform/ui/Window.h"
#include "tests/kit/app/BuildCounter.h"
#include "tests/support/ViewWindowsFixture.h"

namespace quillmere {
namespace {

namespace ui = platform::ui;

// Drives a real WorkspaceWindowController on its live environment, with window making, names,
// close reports and the menu replaced by closures over the fixture's fields. Tests open windows
// through shown(), which lets the loop go idle before handing the window back, and then check
// frames, titles and key state. `presented` counts presentations and `closed` collects the ids
// reported by didClose. The closures point into the fixture, so the controller must go before the
// fields do.
class WorkspaceWindowControllerTest : public ::testing::Test, protected testing::ViewWindowsFixture {
 protected:
  WorkspaceWindowControllerTest() {
    ui::setMainMenu(nullptr);
    auto env = WorkspaceWindowController::Environment::live();
    env.makeWindow = [this](const ActionID& id) {
      ui::View content = ui::Text(id.rawValue());
      // The binding reads true and ignores writes, so the sheet stays asked for as long as the
      // content exists.
      if (sheetFor == id) content = content.sheet(ui::Binding<bool>([] { return true; }, [](bool) {}), [] { return ui::View(ui::Text("Sheet")); });
      return WorkspaceWindowController::makeWorkspaceWindow(content);
    };
    // The live step is copied out before it is replaced: the wrapper counts the call, then runs
    // it, so windows are still really presented.
    auto present = env.present;
    env.present = [this, present](ui::Window& w) {
      ++presented;
      present(w);
    };
    // No value means an unknown id, which differs from a known workspace whose name is empty, such
    // as C.
    env.workspaceName = [this](const ActionID& id) -> std::optional<std::string> {
      auto it = names.find(id.rawValue());
      if (it == names.end()) return std::nullopt;
      return it->second;
    };
    env.didClose = [this](const ActionID& id) { closed.push_back(id.rawValue()); };
    env.editMenu = [this] { return &menus; };
    controller = std::make_unique<WorkspaceWindowController>(std::move(env));
  }
  ~WorkspaceWindowControllerTest() override {
    // Dropped first, while the menus and lists its closures use are still alive. The loop then
    // runs whatever work that left queued.
    controller.reset();
    loop.runUntilIdle();
    ui::setMainMenu(nullptr);
  }

  ui::Window& shown(const std::string& id) {
    controller->show(ActionID(id));
    loop.runUntilIdle();
    ui::Window* w = controller->window(ActionID(id));
    EXPECT_NE(w, nullptr);
    return *w;
  }
  // y grows upwards, so the top edge is maxY and a window further down has a smaller y.
  static platform::Point topLeft(const ui::Window& w) { return {w.frame().minX(), w.frame().maxY()}; }

  std::map<std::string, std::string> names{{"workspace.place.A", "Work"}, {"workspace.place.B", "Home"}, {"workspace.place.C", ""}};
  std::optional<ActionID> sheetFor;
  int presented{0};
  std::vector<std::string> closed;
  AppEditMenu menus;
  std::unique_ptr<WorkspaceWindowController> controller;
};

// What the content gets from its window (the undo manager, the key state) is there when it is first
// built: opening the window builds it once.
TEST_F(WorkspaceWindowControllerTest, TheContentIsBuiltOnceAsTheWindowOpens) {
  // Shared pointers, so the content inside the window and the test look at the same counter and
  // undo manager.
  auto bodies = std::make_shared<int>(0);
  auto undo = std::make_shared<std::shared_ptr<ui::UndoManager>>();
  auto env = WorkspaceWindowController::Environment::live();
  env.makeWindow = [bodies, undo](const ActionID&) {
    return WorkspaceWindowController::makeWorkspaceWindow(ui::View(BuildCounter{bodies, undo}));
  };
  env.editMenu = [this] { return &menus; };
  // Takes the place of the fixture's controller, so the closures set up in the constructor, with
  // their names and counts, play no part here.
  controller = std::make_unique<WorkspaceWindowController>(std::move(env));
  ui::Window& w = shown("workspace.place.A");
  EXPECT_TRUE(w.isKeyWindow());
  EXPECT_EQ(*undo, w.undoManagerPointer());
  EXPECT_EQ(*bodies, 1);
}

TEST_F(WorkspaceWindowControllerTest, ASecondShowBringsTheOneWindowForward) {
  ui::Window& first = shown("workspace.place.A");
  // Key state is given up first, so that the check below can only pass through the second show.
  first.resignKey();
  ui::Window& again = shown("workspace.place.A");
  EXPECT_EQ(&first, &again);
  EXPECT_EQ(controller->openWorkspaceIDs().size(), 1u);
  EXPECT_EQ(presented, 2);
  EXPECT_TRUE(again.isVisible());
  EXPECT_TRUE(again.isKeyWindow());
  EXPECT_EQ(again.title(), "Work");
}

TEST_F(WorkspaceWindowControllerTest, WindowsCascadeFromTheFirstAndTheFirstAfterAllClosedIsCentredAgain) {
  ui::Window& a = shown("workspace.place.A");
  const platform::Point first = topLeft(a);
  // A plain window of the same frame, centred by the toolkit, gives the expected corner without
  // fixed screen numbers.
  ui::Window probe(a.frame(), ui::kTitled);
  probe.center();
  EXPECT_EQ(first, topLeft(probe)) << "the first window is centred";

  ui::Window& b = shown("workspace.place.B");
  EXPECT_EQ(topLeft(b).x, first.x + ui::Window::cascadeStep);
  EXPECT_EQ(topLeft(b).y, first.y - ui::Window::cascadeStep);

  // Closing the first window does not restart the cascade while B is open: B sits one step from
  // the start, so C lands at two.
  controller->close(ActionID("workspace.place.A"));
  ui::Window& c = shown("workspace.place.C");
  EXPECT_EQ(topLeft(c).x, first.x + 2 * ui::Window::cascadeStep) << "B is still open: C steps on";

  controller->close(ActionID("workspace.place.B"));
  controller->close(ActionID("workspace.place.C"));
  ui::Window& again = shown("workspace.place.A");
  EXPECT_EQ(topLeft(again), first);
}

TEST_F(WorkspaceWindowControllerTest, OnlyTheHeightChangesAndDownTo320Points) {
  ui::Window& w = shown("workspace.place.A");
  EXPECT_EQ(w.frame().size, (platform::Size{1040, 640}));
  // Asked for 1400 by 200: the width is held at 1040 and the height raised to 320. In the next
  // call 900 is above the minimum and is kept, while 600 is widened to 1040.
  EXPECT_EQ(w.userResize({1400, 200}), (platform::Size{1040, 320}));
  EXPECT_EQ(w.userResize({600, 900}), (platform::Size{1040, 900}));
  EXPECT_FALSE(w.zoom(platform::Rect{0, 0, 1440, 900}));
  EXPECT_FALSE(w.miniaturize());
  EXPECT_FALSE(w.canEnterFullScreen());
  EXPECT_EQ(w.tabbingMode(), ui::Window::TabbingMode::disallowed);
  // The zoom button stays in view although zooming is refused above.
  EXPECT_FALSE(w.isButtonHidden(ui::WindowButton::zoom));
  EXPECT_FALSE(w.isButtonEnabled(ui::WindowButton::miniaturize));
  EXPECT_EQ(WorkspaceWindowController::titleBarHeight(), 52);
}

TEST_F(WorkspaceWindowControllerTest, TitlesFollowTheListAndDeletedWorkspacesCloseWithoutBeingForgotten) {
  ui::Window& a = shown("workspace.place.A");
  shown("workspace.place.B");
  EXPECT_EQ(shown("workspace.place.C").title(), "") << "the name as the catalogue has it";
  EXPECT_EQ(shown("workspace.place.unknown").title(), "");

  CatalogAction renamed;
  renamed.id = ActionID("workspace.place.A");
  renamed.name = "";
  // A is listed with an empty name, and of the two deleted ids one never had a window. An empty
  // name from an update becomes "Untitled Workspace", whereas at show it was left empty.
  controller->updateWindows({renamed}, {ActionID("workspace.place.B"), ActionID("workspace.place.gone")});
  loop.runUntilIdle();
  EXPECT_EQ(a.title(), "Untitled Workspace");
  EXPECT_EQ(controller->window(ActionID("workspace.place.B")), nullptr);
  EXPECT_TRUE(closed.empty()) << "the router already dropped a deleted workspace";

  // The user's close is the router's to forget.
  EXPECT_TRUE(a.performClose());
  loop.runUntilIdle();
  // Only A is reported: B, closed by the update, never reaches didClose.
  EXPECT_EQ(closed, (std::vector<std::string>{"workspace.place.A"}));
  EXPECT_EQ(controller->window(ActionID("workspace.place.A")), nullptr);
}

TEST_F(WorkspaceWindowControllerTest, TheMenusStayWhileAnyHolderIsLeft) {
  // Holders are told apart by address, so a local variable can stand for the settings window.
  int settingsWindow = 0;
  shown("workspace.place.A");
  shown("workspace.place.B");
  EXPECT_FALSE(menus.installedItems().empty());
  menus.addHolder(&settingsWindow);
  // One window is closed through the controller and the other by itself, as a user would; both
  // ways must give up their hold on the menus.
  controller->close(ActionID("workspace.place.A"));
  controller->window(ActionID("workspace.place.B"))->performClose();
  loop.runUntilIdle();
  EXPECT_FALSE(menus.installedItems().empty()) << "the settings window still holds them";
  menus.removeHolder(&settingsWindow);
  EXPECT_TRUE(menus.installedItems().empty());
  EXPECT_TRUE(menus.holders.empty());
}

TEST_F(WorkspaceWindowControllerTest, TheKeyWorkspaceCountsWithASheetOverItsWindow) {
  EXPECT_EQ(controller->keyWorkspaceID(), std::nullopt);
  // Set before B is shown, because makeWindow reads it while building the window.
  sheetFor = ActionID("workspace.place.B");
  shown("workspace.place.A");
  EXPECT_EQ(controller->keyWorkspaceID(), ActionID("workspace.place.A"));
  ui::Window& b = shown("workspace.place.B");
  EXPECT_EQ(controller->keyWorkspaceID(), ActionID("workspace.place.B"));
  // The sheet over B is the key window, on B's behalf.
  ASSERT_NE(b.attachedSheet(), nullptr);
  EXPECT_TRUE(b.attachedSheet()->isKeyWindow());
  // Now neither B nor its sheet is key, so no workspace counts, although both windows are still
  // open.
  b.attachedSheet()->resignKey();
  EXPECT_EQ(controller->keyWorkspaceID(), std::nullopt);
  // A key window that belongs to no workspace must not be taken for one.
  ui::Window other(platform::Rect{0, 0, 200, 200}, ui::kTitled);
  other.makeKeyAndOrderFront();
  EXPECT_EQ(controller->keyWorkspaceID(), std::nullopt);
}

}  // namespace
}  // namespace quillmere
