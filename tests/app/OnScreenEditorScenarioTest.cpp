// The on-screen editor's model in the assembled program, until its panels can be opened: a workspace of
// two windows saved over two simulated displays, a model made over the live store and the program's
// command runner, then driven as the panels will drive it. A rectangle drawn on an empty part of display
// 1 becomes a slot of the chosen application, a block moved onto display 2 keeps its fractions there,
// two arrow presses are written as one edit on the virtual clock, and Escape brings the workspace back.
#include <gtest/gtest.h>

#include <string>

#include "app/sim/ProgramPalette.h"
#include "kit/library/domain/LibraryServices.h"
#include "kit/workspaces-ui/WorkspaceOnScreenEditorModel.h"
#include "kit/workspaces/WorkspaceCommandRunner.h"
#include "kit/workspaces/WorkspaceLibrary.h"
#include "tests/app/ScriptHostFixture.h"

namespace quillmere::simhost {
namespace {

using G = WorkspaceOnScreenEditorGeometry;
using Model = WorkspaceOnScreenEditorModel;
using platform::Point;
using platform::Rect;

class OnScreenEditorScenarioTest : public ScriptHostFixture {
 protected:
  OnScreenEditorScenarioTest() : ScriptHostFixture("quillmere-editor-scenario") {}
};

TEST_F(OnScreenEditorScenarioTest, DrawChooseMoveNudgeAndCancelInTheAssembledProgram) {
  ASSERT_TRUE(run("display add 1440x900 main")) << err.str();
  ASSERT_TRUE(run("display add 1920x1080")) << err.str();
  ASSERT_TRUE(run("app launch com.example.editor name \"Editor\"")) << err.str();
  ASSERT_TRUE(run("window open com.example.editor \"Notes\" 100,100,600,400")) << err.str();
  ASSERT_TRUE(run("app launch com.example.terminal name \"Terminal\"")) << err.str();
  ASSERT_TRUE(run("window open com.example.terminal \"Shell\" 1600,200,640,400")) << err.str();
  host.startProgram();
  take();
  ASSERT_TRUE(run("workspace save \"Desk\"")) << err.str();
  const std::string saved = take();
  const std::string id = savedWorkspaceID(saved);
  ASSERT_FALSE(id.empty()) << saved;
  WorkspaceCommandRunner* runner = programWorkspaceCommands();
  ASSERT_NE(runner, nullptr);
  const auto original = WorkspaceLibrary::storedWorkspaceSnapshot(id).value();
  ASSERT_EQ(original.content.slots.size(), 2u);

  const auto screens = WorkspaceScreenSnapshot::currentScreens();
  ASSERT_EQ(screens.size(), 2u);
  Model::Inputs in;
  in.workspaceID = id;
  in.content = original.content;
  in.workspaceName = original.name;
  in.screens = screens;
  in.displays = G::displays(original.content, screens, {});
  ASSERT_EQ(in.displays.size(), 2u);
  in.store = std::make_shared<LiveWorkspaceOnScreenEditorStore>(id, runner);
  in.runningApps = {{"com.example.editor", "Editor"}, {"com.example.terminal", "Terminal"}, {"com.example.viewer", "Viewer"}};
  in.loop = &host.loop();
  auto model = Model::make(std::move(in));

  // Draw on an empty part of display 1, choose an application in the picker.
  const Rect u0 = screens[0].visibleFrame, u1 = screens[1].visibleFrame;
  const Point from{u0.minX() + 800, u0.minY() + 450};
  model->press(from, false);
  model->drag({from.x + 300, from.y + 200}, false);
  model->release();
  ASSERT_TRUE(model->pendingSelection.peek());
  model->setPickerQuery("view");
  const auto rows = model->pickerRows();
  ASSERT_EQ(rows.size(), 2u);
  model->choose(rows[0]);
  auto stored = WorkspaceLibrary::storedWorkspaceSnapshot(id)->content;
  ASSERT_EQ(stored.slots.size(), 3u);
  const UUID added = stored.slots[0].id;
  EXPECT_EQ(stored.slots[0].app.bundleID, "com.example.viewer");
  EXPECT_EQ(stored.slots[0].displayIndex, 0);
  EXPECT_NEAR(stored.slots[0].frameFraction.x, 800 / u0.width(), 1e-9);

  // Move the editor's block onto display 2, then nudge it twice to the right.
  const UUID notes = original.content.slots[0].app.bundleID == "com.example.editor" ? original.content.slots[0].id
                                                                                     : original.content.slots[1].id;
  const auto located = model->block(notes);
  ASSERT_TRUE(located);
  ASSERT_EQ(located->first, 0);
  const Rect block = located->second.rect;
  const NormalizedRect fraction = fractionalFrame(block, u0);
  model->press(block.center(), false);
  model->drag({u1.minX() + u1.width() / 2, u1.minY() + u1.height() / 2}, false);
  model->release();
  stored = WorkspaceLibrary::storedWorkspaceSnapshot(id)->content;
  const auto slotOf = [&](const UUID& slotID) {
    for (const auto& s : stored.slots)
      if (s.id == slotID) return s;
    ADD_FAILURE();
    return WorkspaceSlot{};
  };
  EXPECT_EQ(slotOf(notes).displayIndex, 1);
  EXPECT_NEAR(slotOf(notes).frameFraction.width, fraction.width, 1e-9);
  EXPECT_NEAR(slotOf(notes).frameFraction.height, fraction.height, 1e-9);
  const double movedX = slotOf(notes).frameFraction.x;
  EXPECT_TRUE(model->handleKey(Model::KeyCommand::arrowKey(G::ArrowKey::right, false, false)));
  ASSERT_TRUE(run("wait 0.3"));
  EXPECT_TRUE(model->handleKey(Model::KeyCommand::arrowKey(G::ArrowKey::right, false, false)));
  ASSERT_TRUE(run("wait 1"));
  stored = WorkspaceLibrary::storedWorkspaceSnapshot(id)->content;
  EXPECT_NEAR(slotOf(notes).frameFraction.x, movedX + 20 / u1.width(), 1e-9);
  EXPECT_EQ(slotOf(notes).displayIndex, 1);
  EXPECT_NEAR(slotOf(notes).frameFraction.width, fraction.width, 1e-9);
  EXPECT_EQ(model->sessionRecords.peek().size(), 3u);  // the insert, the move, one nudge
  (void)added;

  // Escape: the workspace is back as it was stored.
  bool closed = false;
  model->onDone = [&] { closed = true; };
  EXPECT_TRUE(model->handleKey(Model::KeyCommand::of(Model::KeyCommand::Kind::cancel)));
  EXPECT_TRUE(closed);
  EXPECT_EQ(WorkspaceLibrary::storedWorkspaceSnapshot(id)->content, original.content);
  ASSERT_TRUE(run("quit")) << err.str();
}

// A workspace at its bound takes no drawn window: the editor says why, and the library keeps its thousand.
TEST_F(OnScreenEditorScenarioTest, AFullWorkspaceRefusesAnAddAndNamesTheBound) {
  ASSERT_TRUE(run("display add 1440x900 main")) << err.str();
  ASSERT_TRUE(run("app launch com.example.editor name \"Editor\"")) << err.str();
  ASSERT_TRUE(run("window open com.example.editor \"Notes\" 100,100,300,200")) << err.str();
  host.startProgram();
  take();
  ASSERT_TRUE(run("workspace save \"Full\"")) << err.str();
  const std::string saved = take();
  const std::string id = savedWorkspaceID(saved);
  ASSERT_FALSE(id.empty()) << saved;
  WorkspaceContent full = WorkspaceLibrary::storedWorkspaceSnapshot(id).value().content;
  while (full.slots.size() < 1000) {
    WorkspaceSlot copy = full.slots.front();
    copy.id = UUID::random();
    full.slots.push_back(copy);
  }
  LibraryServices::updateWorkspace(ActionID(id), std::nullopt, full);
  WorkspaceCommandRunner* runner = programWorkspaceCommands();
  ASSERT_NE(runner, nullptr);
  const auto screens = WorkspaceScreenSnapshot::currentScreens();
  Model::Inputs in;
  in.workspaceID = id;
  in.content = full;
  in.workspaceName = "Full";
  in.screens = screens;
  in.displays = G::displays(full, screens, {});
  in.store = std::make_shared<LiveWorkspaceOnScreenEditorStore>(id, runner);
  in.runningApps = {{"com.example.editor", "Editor"}, {"com.example.viewer", "Viewer"}};
  in.loop = &host.loop();
  auto model = Model::make(std::move(in));
  const Rect u0 = screens[0].visibleFrame;
  const Point from{u0.minX() + 800, u0.minY() + 450};
  model->press(from, false);
  model->drag({from.x + 300, from.y + 200}, false);
  model->release();
  ASSERT_TRUE(model->pendingSelection.peek());
  model->setPickerQuery("view");
  const auto rows = model->pickerRows();
  ASSERT_FALSE(rows.empty());
  model->choose(rows[0]);
  EXPECT_EQ(model->status.peek(), std::optional<std::string>("A workspace holds at most 1,000 windows"));
  EXPECT_EQ(WorkspaceLibrary::storedWorkspaceSnapshot(id)->content.slots.size(), 1000u);
  ASSERT_TRUE(run("quit")) << err.str();
}

}  // namespace
}  // namespace quillmere::simhost
