// WorkspaceMenuSave: the status menu's save of the current windows as a new workspace, all of them or
// only the frontmost application's. With the settings window on screen the save is handed to it, so the
// result shows on its Workspaces pane; otherwise it needs Accessibility and reports in a runtime toast,
// since the menu has closed by the time it ends. The capabilities are closures; live() binds the shared
// ones. Main thread.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "kit/overlays/RuntimeToastContent.h"
#include "kit/vocabulary/KeyboardShortcut.h"
#include "kit/vocabulary/WorkspaceCommandResults.h"
#include "kit/workspaces/WorkspaceCapture.h"
#include "platform/runloop/Task.h"

namespace quillmere {

struct WorkspaceMenuSave {
  std::function<bool()> isSettingsOpen;
  std::function<bool()> isTrusted;
  std::function<platform::Task<WorkspaceSaveResult>(WorkspaceCaptureScope)> save;
  // The stored name of a workspace; empty when none has that id.
  std::function<std::string(const std::string&)> workspaceName;
  std::function<std::string(const KeyboardShortcut&)> shortcutText;
  std::function<platform::Task<void>(WorkspaceCaptureScope)> saveInSettings;
  std::function<void(const RuntimeToastContent&)> showToast;

  static WorkspaceMenuSave live();

  // Every outcome ends in a toast or in the settings window; nothing is thrown.
  platform::Task<void> run(WorkspaceCaptureScope scope) const;

  // The refusal without Accessibility: "Saving needs Accessibility access to read windows".
  static std::string needsAccessibilityText();
};

}  // namespace quillmere
