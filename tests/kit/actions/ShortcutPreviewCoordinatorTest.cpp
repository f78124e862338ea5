// The shortcut preview: which presses open it, and that a held or repeated press keeps the one preview.
#include <gtest/gtest.h>

#include "kit/actions/ActionRegistry.h"
#include "kit/actions/ShortcutPreviewCoordinator.h"
#include "tests/kit/windows/WindowsFixture.h"

namespace quillmere::testing {
namespace {

// Drives the preview coordinator with a presenter that only writes to a log, so a case can count
// openings and see which action is on display. The coordinator asks two callbacks for the target
// window and for whether a plan exists; both read fixture fields when called, so a case steers the
// next press by assigning them first. The log and the coordinator's active ID are checked
// together, because a refused press must change neither.
struct PresenterLog {
  int opens{0}, closes{0};
  std::optional<ActionID> shown;
};

class RecordingPresenter final : public ShortcutPreviewPresenting {
 public:
  explicit RecordingPresenter(PresenterLog& log) : log_(log) {}
  void open(const platform::Screen&, const WindowRef&, const Action& action) override {
    ++log_.opens;
    log_.shown = action.actionID();
  }
  void close() override {
    ++log_.closes;
    log_.shown.reset();
  }

 private:
  PresenterLog& log_;
};

class ShortcutPreviewCoordinatorTest : public WindowsTest {
 protected:
  ShortcutPreviewCoordinatorTest()
      : registry(std::make_shared<ActionCatalog>()),
        coordinator(std::make_unique<RecordingPresenter>(log), [this] { return target; },
                    [this](const Action&, const WindowRef&, const platform::Screen&) { return planned; }) {}

  // Gives a copy of the registered action, or nullopt for an unknown ID, so a misspelt ID would
  // reach keyDown as no action at all.
  std::optional<Action> action(const std::string& id) const {
    const RegisteredAction* entry = registry.find(ActionID(id));
    return entry ? std::optional(entry->action) : std::nullopt;
  }

  ActionRegistry registry;
  // Declared before the coordinator, so it is built first and destroyed last: the presenter the
  // coordinator owns keeps a reference to it.
  PresenterLog log;
  WindowRef target;
  bool planned{true};
  ShortcutPreviewCoordinator coordinator;
};

TEST_F(ShortcutPreviewCoordinatorTest, OnlyActionsWithATargetFrameArePreviewedAndOnlyOnce) {
  target = window(firstWindow(launch("com.example.editor", {spec("Doc", Rect{100, 100, 500, 300})})));
  for (const char* id : {"core.focus.left", "core.quick.hide", "core.window.minimize"}) {
    // Rules out the trivial reason for no preview: the action does exist, so its kind must be what
    // keeps the preview closed.
    ASSERT_TRUE(action(id)) << id;
    coordinator.keyDown(ActionID(id), action(id), true);
    EXPECT_FALSE(coordinator.activePreviewActionID()) << id;
  }
  EXPECT_EQ(log.opens, 0);

  const ActionID left("layout.place.preset.leftHalf");
  coordinator.keyDown(left, action(left.rawValue()), false);
  EXPECT_EQ(log.opens, 0) << "presentation other than preview first";
  coordinator.keyDown(left, action(left.rawValue()), true);
  coordinator.keyDown(left, action(left.rawValue()), true);
  EXPECT_EQ(log.opens, 1) << "a held key does not reopen it";
  EXPECT_EQ(coordinator.activePreviewActionID(), left);

  const ActionID screen("core.screen.right");
  coordinator.keyDown(screen, action(screen.rawValue()), true);
  EXPECT_EQ(log.opens, 2) << "another shortcut replaces the preview";
  EXPECT_EQ(log.shown, screen);
  coordinator.hidePreview();
  EXPECT_FALSE(coordinator.activePreviewActionID());
  EXPECT_FALSE(log.shown);
}

TEST_F(ShortcutPreviewCoordinatorTest, NoTargetOrNoPlanShowsNothingAndKeepsTheActiveID) {
  const ActionID left("layout.place.preset.leftHalf"), right("layout.place.preset.rightHalf");
  target = window(firstWindow(launch("com.example.editor", {spec("Doc", Rect{100, 100, 500, 300})})));
  coordinator.keyDown(left, action(left.rawValue()), true);
  ASSERT_EQ(coordinator.activePreviewActionID(), left);
  // Each refusal is tried alone: first a target without a plan, then a plan without a target. Of
  // the three presses only the first opens, hence one opening.
  planned = false;
  coordinator.keyDown(right, action(right.rawValue()), true);
  target = nullptr;
  planned = true;
  coordinator.keyDown(right, action(right.rawValue()), true);
  EXPECT_EQ(log.opens, 1);
  EXPECT_EQ(coordinator.activePreviewActionID(), left);
}

}  // namespace
}  // namespace quillmere::testing
