/*
 * Runs one save as a coroutine that reaches the rest of the app only through the closures, which
 * live() binds to the shared objects. run() copies the whole set into runSave, which asks about
 * the settings window, then the permission, then awaits the save, and returns at the first step
 * that settles the outcome. Nothing is kept between runs.
 */
#include "kit/app/WorkspaceMenuSave.h"

#include "kit/app/SettingsWindowController.h"
#include "kit/overlays/RuntimeToastPresenter.h"
#include "kit/vocabulary/Localized.h"
#include "kit/workspaces/WorkspaceCommandRunner.h"
#include "kit/workspaces/WorkspaceLibrary.h"
#include "platform/Platform.h"
#include "platform/appkit/HotKeyText.h"
#include "platform/appkit/Screens.h"
#include "platform/ax/Accessibility.h"

namespace quillmere {

std::string WorkspaceMenuSave::needsAccessibilityText() {
  return appshell::localized("settings.workspaces.capture.needsAccessibility", "Saving needs Accessibility access to read windows",
                             "Settings \u00B7 Workspaces \u00B7 save refused without Accessibility permission");
}

WorkspaceMenuSave WorkspaceMenuSave::live() {
  WorkspaceMenuSave s;
  // A settings window that exists but is hidden counts as closed, so the save then reports in a
  // toast.
  s.isSettingsOpen = [] {
    const auto* window = SettingsWindowController::shared().window();
    return window && window->isVisible();
  };
  // Without an accessibility service the answer is false, and the save is refused.
  s.isTrusted = [] {
    auto& platform = platform::Platform::current();
    return platform.accessibility && platform.accessibility->isProcessTrusted(false);
  };
  s.save = [](WorkspaceCaptureScope scope) { return WorkspaceCommandRunner::shared().save(std::move(scope), std::nullopt); };
  s.workspaceName = [](const std::string& id) {
    auto stored = WorkspaceLibrary::storedWorkspaceSnapshot(id);
    return stored ? stored->name : std::string();
  };
  s.shortcutText = [](const KeyboardShortcut& shortcut) { return platform::hotKeyDisplayText(shortcut.registrarShortcut()); };
  s.saveInSettings = [](WorkspaceCaptureScope scope) { return SettingsWindowController::shared().saveWorkspace(std::move(scope)); };
  s.showToast = [](const RuntimeToastContent& content) {
    auto* screens = platform::Platform::current().screens;
    RuntimeToastPresenter::shared().present(content, screens ? screens->mainScreen() : std::nullopt);
  };
  return s;
}

namespace {

// Takes the capabilities by value: the task may outlive the value that started it.
platform::Task<void> runSave(WorkspaceMenuSave flow, WorkspaceCaptureScope scope) {
  // Asked before the permission: the other way round, a refusal would show as a toast even with
  // the settings window on screen.
  if (flow.isSettingsOpen()) {
    // The settings window reports the result, and a refusal, on its Workspaces pane.
    co_await flow.saveInSettings(std::move(scope));
    co_return;
  }
  if (!flow.isTrusted()) {
    flow.showToast(RuntimeToastContent(RuntimeToastContent::Kind::failed, WorkspaceMenuSave::needsAccessibilityText()));
    co_return;
  }
  const WorkspaceSaveResult result = co_await flow.save(std::move(scope));
  // Any other kind is reported from the result alone, with no name or shortcut looked up.
  if (result.kind != WorkspaceSaveResult::Kind::created) {
    flow.showToast(RuntimeToastContent::workspaceSaved(result, std::string(), std::nullopt));
    co_return;
  }
  // Stays empty when the capture carries no shortcut. The name is read back by the new workspace's
  // id, so the toast shows it as stored.
  std::optional<std::string> shortcut;
  if (result.capture.shortcut) shortcut = flow.shortcutText(*result.capture.shortcut);
  flow.showToast(RuntimeToastContent::workspaceSaved(result, flow.workspaceName(result.workspaceID), shortcut));
}

}  // namespace

platform::Task<void> WorkspaceMenuSave::run(WorkspaceCaptureScope scope) const { return runSave(*this, std::move(scope)); }

}  // namespace quillmere
