// The on-screen workspace editor in the assembled program, driven through its panels as a user would:
// opened on a saved workspace of two windows while the settings window shows the Workspaces pane (which
// it hides), a block dragged to a new place, a rectangle drawn and given an application by typing into
// the picker's search and Return, Return again keeping the edits (the settings window comes back, the
// workspace has three slots and restores the first window at the dragged place), then a second session
// whose drag Escape takes back. A rectangle drawn too small fades out in the attention colour.
#include <gtest/gtest.h>

#include <string>

#include "kit/workspaces-ui/WorkspaceOnScreenEditor.h"
#include "kit/workspaces/WorkspaceLibrary.h"
#include "platform/ui/Bitmap.h"
#include "platform/ui/Window.h"
#include "tests/app/ScriptHostFixture.h"

namespace quillmere::simhost {
namespace {

using platform::Point;
namespace ui = platform::ui;

class WorkspaceEditorScenarioTest : public ScriptHostFixture {
 protected:
  WorkspaceEditorScenarioTest() : ScriptHostFixture("quillmere-editor-panels") {}

  ui::Window& panel() {
    auto& panels = WorkspaceOnScreenEditor::shared().panels();
    EXPECT_EQ(panels.size(), 1u);
    return *panels.begin()->second;
  }
  // A left-button drag in the panel, in steps, as the pointer makes it.
  void drag(Point from, Point to) {
    ui::Window& p = panel();
    ui::MouseEvent e;
    e.type = ui::MouseEvent::Type::down;
    e.location = from;
    p.sendMouse(e);
    for (int i = 1; i <= 5; ++i) {
      e.type = ui::MouseEvent::Type::dragged;
      e.location = {from.x + (to.x - from.x) * i / 5, from.y + (to.y - from.y) * i / 5};
      p.sendMouse(e);
    }
    e.type = ui::MouseEvent::Type::up;
    p.sendMouse(e);
    host.loop().runUntilIdle();
  }
  void type(const std::string& text) {
    ui::Window* key = ui::Window::keyWindow();
    ASSERT_NE(key, nullptr);
    key->sendKey(ui::KeyEvent::typing(text));
    host.loop().runUntilIdle();
  }
  std::string line(const std::string& command) {
    EXPECT_TRUE(run(command)) << command << ": " << err.str();
    return take();
  }
};

TEST_F(WorkspaceEditorScenarioTest, DragDrawChooseKeepThenRevertInTheAssembledProgram) {
  line("display add 1440x900 main");
  line("app launch com.example.editor name \"Editor\"");
  line("window open com.example.editor \"Notes\" 100,100,600,400");
  line("app launch com.example.terminal name \"Terminal\"");
  line("window open com.example.terminal \"Shell\" 800,200,500,400");
  line("app launch com.example.viewer name \"Viewer\"");
  const std::string saved = line("workspace save \"Work\"");
  const std::string id = savedWorkspaceID(saved);
  ASSERT_FALSE(id.empty()) << saved;
  line("settings open workspaces");

  // 1. Opening hides the settings window.
  EXPECT_EQ(line("editor open \"Work\""), "opened\n");
  EXPECT_NE(line("settings").find("hidden for the editor"), std::string::npos);
  const std::string before = line("editor");
  EXPECT_NE(before.find("com.example.editor 100,100,600,400"), std::string::npos) << before;

  // 2. The editor's block dragged 100 points right and 50 down (the visible frame starts below the menu bar).
  drag({400, 300}, {500, 350});
  const std::string moved = line("editor");
  EXPECT_NE(moved.find("com.example.editor 200,150,600,400 selected"), std::string::npos) << moved;

  // 3. A rectangle drawn on empty space, the picker searched and Return: a new block of the viewer.
  drag({150, 600}, {550, 850});
  const std::string picking = line("editor");
  EXPECT_NE(picking.find("pending "), std::string::npos) << picking;
  EXPECT_NE(picking.find("app com.example.viewer \"Viewer\""), std::string::npos) << picking;
  type("view");
  const std::string filtered = line("editor");
  EXPECT_NE(filtered.find("row 0 app com.example.viewer \"Viewer\" highlighted"), std::string::npos) << filtered;
  line("key return");
  const std::string added = line("editor");
  EXPECT_NE(added.find("com.example.viewer"), std::string::npos) << added;
  EXPECT_EQ(added.find("pending"), std::string::npos) << added;

  // 4. Return closes and keeps the edits.
  line("key return");
  EXPECT_EQ(line("editor"), "no editor\n");
  const std::string settings = line("settings");
  EXPECT_NE(settings.find("\"Workspaces\" visible"), std::string::npos) << settings;
  EXPECT_NE(line("workspace list").find("\"Work\" 3"), std::string::npos);

  // 5. A restore puts the first window at the dragged place.
  line("window move \"Notes\" 0,400");
  line("workspace apply \"Work\"");
  EXPECT_NE(line("windows").find("\"Notes\" 200,150,600,400"), std::string::npos);

  // 6. A second session's drag, then Escape: the canvas is as before it.
  const std::string canvas = line("workspace canvas \"Work\"");
  EXPECT_EQ(line("editor open \"Work\""), "opened\n");
  drag({500, 350}, {700, 450});
  EXPECT_NE(line("editor").find("com.example.editor 400,250,600,400"), std::string::npos);
  line("key escape");
  EXPECT_EQ(line("editor"), "no editor\n");
  EXPECT_EQ(line("workspace canvas \"Work\""), canvas);
  EXPECT_EQ(WorkspaceLibrary::storedWorkspaceSnapshot(id)->content.slots.size(), 3u);
}

// The overlay reads the keyboard's live state at each drag step: the simulated drag holds its keys for
// the drag's length, so Command turns snapping off, and lets them go with the release.
TEST_F(WorkspaceEditorScenarioTest, CommandHeldThroughADragTurnsSnappingOff) {
  line("display add 1440x900 main");
  line("app launch com.example.editor name \"Editor\"");
  line("window open com.example.editor \"Notes\" 100,100,600,400");
  line("app launch com.example.terminal name \"Terminal\"");
  line("window open com.example.terminal \"Shell\" 800,200,500,400");
  line("workspace save \"Work\"");
  EXPECT_EQ(line("editor open \"Work\""), "opened\n");
  // 93 points right: the right edge ends 7 points short of the terminal's left edge.
  struct Case {
    const char* with;
    const char* expected;
  };
  const Case cases[] = {{"", "com.example.editor 200,100,600,400"}, {" with cmd", "com.example.editor 193,100,600,400"}};
  for (const auto& c : cases) {
    line("key escape");
    EXPECT_EQ(line("editor open \"Work\""), "opened\n");
    line(std::string("drag from 400,300 to 493,300") + c.with);
    const std::string shown = line("editor");
    EXPECT_NE(shown.find(c.expected), std::string::npos) << c.with << "\n" << shown;
    EXPECT_EQ(host.desktop().modifierFlags(), 0u) << "the keys are let go with the release";
  }
}

// A rectangle released too small stays drawn in the attention colour and fades out over 0.2 s on the
// virtual clock: at 0.1 s it is partly there, after 0.2 s gone; with reduce motion it goes at once.
TEST_F(WorkspaceEditorScenarioTest, ATooSmallRectangleFadesOutInItsAttentionColour) {
  line("display add 1440x900 main");
  line("app launch com.example.editor name \"Editor\"");
  line("window open com.example.editor \"Notes\" 100,100,600,400");
  line("workspace save \"Work\"");
  // The strongest orange along the drawn rectangle's left edge (60 x 40 points from 900,500).
  auto attention = [&](const std::string& name) {
    const std::string path = (home.path() / name).string();
    EXPECT_TRUE(run("snapshot " + path + " display 1")) << err.str();
    const ui::Bitmap shot = ui::Bitmap::readPNG(path, 1);
    EXPECT_FALSE(shot.isEmpty());
    double strongest = 0;
    for (double y = 505.5; y < 535; y += 1)
      for (double x = 898.5; x < 903; x += 1) {
        const ui::RGBA c = shot.colorAt({x, y});
        strongest = std::max(strongest, c.red - c.blue);
      }
    return strongest;
  };
  EXPECT_EQ(line("editor open \"Work\""), "opened\n");
  const double none = attention("before.png");
  line("drag from 900,500 to 960,540");
  EXPECT_EQ(line("editor").find("pending"), std::string::npos) << "a too-small rectangle asks for no application";
  const double drawn = attention("released.png");
  line("wait 0.1");
  const double fading = attention("fading.png");
  line("wait 0.15");
  const double gone = attention("gone.png");
  EXPECT_GT(drawn, none + 0.4) << "the released rectangle is drawn in the attention colour";
  EXPECT_GT(fading, none + 0.1) << "at 0.1 s the rectangle is still partly drawn";
  EXPECT_LT(fading, drawn - 0.1) << "at 0.1 s the rectangle is partly transparent";
  EXPECT_NEAR(gone, none, 0.02) << "after 0.2 s the rectangle is gone";

  line("system reduce-motion on");
  line("drag from 900,500 to 960,540");
  EXPECT_NEAR(attention("reduced.png"), none, 0.02) << "with reduce motion the rectangle goes at once";
}

}  // namespace
}  // namespace quillmere::simhost
