// The menu's save: handed to the settings window while it is open, refused without Accessibility (one
// toast, nothing stored), else stored and reported in a toast naming the new workspace.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kit/app/WorkspaceMenuSave.h"
#include "platform/runloop/VirtualMainLoop.h"
#include "tests/support/RunTask.h"

namespace quillmere {
namespace {

// Runs a WorkspaceMenuSave whose dependencies are closures over the fixture's fields. A test sets
// settingsOpen, trusted and result, calls run(), then reads saved, inSettings and toasts, which
// the closures append to in call order. The closures hold `this`, so a flow must not outlive its
// fixture.
struct MenuSaveFixture : ::testing::Test {
  WorkspaceMenuSave flow() {
    WorkspaceMenuSave s;
    s.isSettingsOpen = [this] { return settingsOpen; };
    s.isTrusted = [this] { return trusted; };
    // A coroutine lambda reads its captures through the closure object, so the function holding it
    // must live until the task ends. The scope comes by value and lives in the coroutine's own
    // frame.
    s.save = [this](WorkspaceCaptureScope scope) -> platform::Task<WorkspaceSaveResult> {
      saved.push_back(scope);
      co_return result;
    };
    // Only "ws.new" has a name. Another id gives an empty string, which puts the empty quotes in a
    // toast.
    s.workspaceName = [](const std::string& id) { return id == "ws.new" ? std::string("Desk") : std::string(); };
    s.shortcutText = [](const KeyboardShortcut&) { return std::string("\u2303\u2325\u23181"); };
    s.saveInSettings = [this](WorkspaceCaptureScope scope) -> platform::Task<void> {
      inSettings.push_back(scope);
      co_return;
    };
    s.showToast = [this](const RuntimeToastContent& content) { toasts.push_back(content); };
    return s;
  }
  void run(WorkspaceCaptureScope scope) {
    // The flow is a temporary here: the running save keeps its own copy.
    ASSERT_TRUE(testing::runTask(loop, flow().run(std::move(scope))));
  }

  platform::VirtualMainLoop loop;
  bool settingsOpen{false};
  bool trusted{true};
  WorkspaceSaveResult result;
  std::vector<WorkspaceCaptureScope> saved, inSettings;
  std::vector<RuntimeToastContent> toasts;
};

TEST_F(MenuSaveFixture, WithSettingsOpenTheWindowSavesAndNoToastIsShown) {
  settingsOpen = true;
  trusted = false;  // the settings window reports the refusal itself
  run(WorkspaceCaptureScope::application("com.example.editor"));
  EXPECT_EQ(inSettings, (std::vector<WorkspaceCaptureScope>{WorkspaceCaptureScope::application("com.example.editor")}));
  EXPECT_TRUE(saved.empty());
  EXPECT_TRUE(toasts.empty());
}

TEST_F(MenuSaveFixture, WithoutAccessibilityOneFailedToastAndNothingIsStored) {
  trusted = false;
  run(WorkspaceCaptureScope::allApps());
  EXPECT_TRUE(saved.empty());
  EXPECT_TRUE(inSettings.empty());
  EXPECT_EQ(toasts, (std::vector<RuntimeToastContent>{
                        RuntimeToastContent(RuntimeToastContent::Kind::failed, "Saving needs Accessibility access to read windows")}));
}

TEST_F(MenuSaveFixture, EachResultEndsInItsToast) {
  WorkspaceSaveResult created;
  created.kind = WorkspaceSaveResult::Kind::created;
  created.workspaceID = "ws.new";
  created.capture.includedCount = 2;
  auto withShortcut = created;
  withShortcut.capture.shortcut = KeyboardShortcut{18, 0x1C0000};
  auto notFound = created;
  notFound.workspaceID = "ws.gone";
  WorkspaceSaveResult empty;
  empty.kind = WorkspaceSaveResult::Kind::empty;
  // Only the message is set, so the default kind is what leads to the failure toast. That toast
  // has fixed words: "disk full" does not appear in it.
  WorkspaceSaveResult failed;
  failed.message = "disk full";
  const std::pair<WorkspaceSaveResult, std::string> cases[] = {
      {created, "Saved \u201CDesk\u201D"},
      {withShortcut, "Saved \u201CDesk\u201D \u00B7 \u2303\u2325\u23181"},
      {notFound, "Saved \u201C\u201D"},  // not yet findable by its id: an empty name
      {empty, "No windows to save"},
      {failed, "Couldn\u2019t save the workspace; try again"},
  };
  for (const auto& [r, primary] : cases) {
    // Cleared for each case, so the count of one below belongs to this case alone. `saved` is not
    // cleared and reaches five by the end, one scope per case.
    toasts.clear();
    result = r;
    run(WorkspaceCaptureScope::allApps());
    // An assert, not an expect: it stops the test before toasts[0] is read from an empty list.
    ASSERT_EQ(toasts.size(), 1u) << primary;
    EXPECT_EQ(toasts[0].primaryMessage, primary);
  }
  EXPECT_EQ(saved.size(), std::size(cases));
}

}  // namespace
}  // namespace quillmere
