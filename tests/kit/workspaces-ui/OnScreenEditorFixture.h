// A workspace of two windows on two simulated displays (1440 x 900 primary, 1920 x 1080 to its right),
// saved in a real library, and on-screen editor models made over the live store and the shared command
// runner. Points are given as fractions of a display's visible frame.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kit/workspaces-ui/WorkspaceOnScreenEditorModel.h"
#include "kit/workspaces/WorkspaceCommandRunner.h"
#include "tests/kit/workspaces-ui/WorkspaceSettingsFixture.h"

namespace quillmere::testing {

// Sets up one saved workspace and hands tests models that edit it through the library. The
// constructor goes from displays to a screen snapshot, to content laid out on those screens, to
// the saved id that the other helpers look up. A test then opens a model, acts on it at points
// from at(), and reads the outcome back through storedSlot(), which asks the library and not the
// model.
class OnScreenEditorTest : public WorkspaceSettingsTest {
 protected:
  using Model = WorkspaceOnScreenEditorModel;
  using G = WorkspaceOnScreenEditorGeometry;

  OnScreenEditorTest() {
    // The runner is shared by the whole process, so it is reset here and again in the destructor
    // to keep one test's state from reaching the next.
    WorkspaceCommandRunner::resetShared();
    desktop.addDisplay(platform::Size{1920, 1080});
    loop.runUntilIdle();
    // Taken after the display is added and the loop is idle, since the saved topology and the
    // slots' display indexes 0 and 1 rest on this list.
    screens = WorkspaceScreenSnapshot::currentScreens();
    content.displayTopology = displayTopologyOf(screens);
    content.slots = {slot("com.example.editor", "Editor", 0, NormalizedRect{0.1, 0.1, 0.4, 0.5}),
                     slot("com.example.terminal", "Terminal", 1, NormalizedRect{0.5, 0.5, 0.25, 0.25})};
    id = save("Desk", content);
  }
  ~OnScreenEditorTest() override { WorkspaceCommandRunner::resetShared(); }

  static WorkspaceSlot slot(const char* bundle, std::optional<std::string> name, std::int64_t display, NormalizedRect fraction) {
    WorkspaceSlot s;
    s.id = UUID::random();
    s.app = AppIdentifier{bundle, std::move(name)};
    s.displayIndex = display;
    s.frameFraction = fraction;
    return s;
  }

  Model::Inputs inputs() {
    Model::Inputs in;
    in.workspaceID = id;
    // Read from the library on each call, so a model opened after an edit starts from what was
    // stored, not from the content member. value() throws if the workspace is gone.
    const auto stored = WorkspaceLibrary::storedWorkspaceSnapshot(id).value();
    in.content = stored.content;
    in.workspaceName = stored.name;
    in.screens = screens;
    in.displays = G::displays(stored.content, screens, {11, 22});
    in.store = std::make_shared<LiveWorkspaceOnScreenEditorStore>(id);
    in.runningApps = {{"com.example.editor", "Editor"}, {"com.example.terminal", "Terminal"}};
    in.loop = &loop;
    return in;
  }
  std::shared_ptr<Model> open() { return Model::make(inputs()); }

  platform::Rect usable(std::size_t display) const { return screens.at(display).visibleFrame; }
  // With a visible frame starting at x 1440 and 1920 wide, fx 0.25 gives 1440 + 480 = 1920.
  platform::Point at(std::size_t display, double fx, double fy) const {
    const auto u = usable(display);
    return {u.x() + fx * u.width(), u.y() + fy * u.height()};
  }
  // The reference points into kept, which the next call overwrites: copy the slot to compare
  // before and after. An unknown id fails the test and yields the first slot, so at least one must
  // be stored.
  const WorkspaceSlot& storedSlot(const UUID& slotID) {
    kept = stored(id);
    for (const auto& s : kept.slots)
      if (s.id == slotID) return s;
    ADD_FAILURE() << "no slot " << slotID.uppercaseText();
    return kept.slots.front();
  }
  // Makes the library refuse every write of workspaces until allowWrites().
  void refuseWrites() {
    database->write([](DatabaseConnection& db) {
      // ABORT undoes the refused statement, leaving the row as it was. Calling this twice without
      // allowWrites() between fails, as the trigger's name is taken.
      db.execute("CREATE TRIGGER refuseAll BEFORE UPDATE ON workspaceRecord BEGIN SELECT RAISE(ABORT, 'refused'); END");
    });
  }
  void allowWrites() {
    database->write([](DatabaseConnection& db) { db.execute("DROP TRIGGER refuseAll"); });
  }

  std::vector<WorkspaceScreenSnapshot> screens;
  WorkspaceContent content;
  WorkspaceContent kept;
  std::string id;
};

}  // namespace quillmere::testing
