// StatusMenuWorkspacesSection: the status menu's Workspaces section: the pending restore offer, one
// check-mark item per saved workspace (with its shortcut as key equivalent), Save with its Option
// alternate for the frontmost app, Update with its alternate for the frontmost window, Undo, the
// restore-on-these-displays switch of the workspace in use, and Manage Workspaces. From system 15 the
// alternates hang under their items (shown while Option is held); before, they stand as ordinary items
// after them. Commands start main-loop tasks and return; each reports in a runtime toast. Main thread.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "kit/app/MenuBarExtensions.h"
#include "kit/overlays/RuntimeToastContent.h"
#include "kit/workspaces/WorkspaceMenuBarModel.h"
#include "platform/appkit/HotKeys.h"

namespace quillmere {

struct StatusMenuWorkspacesSection {
  static constexpr const char* pendingRestoreIdentifier = "menu.workspace.pendingRestore";
  static constexpr const char* itemIdentifierPrefix = "menu.workspace.item.";
  static constexpr const char* saveIdentifier = "menu.workspace.save";
  static constexpr const char* saveAppIdentifier = "menu.workspace.saveApp";
  static constexpr const char* updateIdentifier = "menu.workspace.update";
  static constexpr const char* updateFrontmostIdentifier = "menu.workspace.updateFrontmost";
  static constexpr const char* undoIdentifier = "menu.workspace.undo";
  static constexpr const char* autoApplyIdentifier = "menu.workspace.autoApply";
  static constexpr const char* manageIdentifier = "menu.workspace.manage";

  struct Inputs {
    std::function<WorkspaceMenuBarModel()> model;
    std::function<bool()> hasPendingRestore;
    // The shortcut the registrar holds under a name (a workspace's id).
    std::function<std::optional<platform::HotKeyShortcut>(const std::string&)> shortcut;
    // True from system 15: the alternates hang under their items.
    std::function<bool()> attachesAlternates;

    std::function<void()> showPendingRestore;
    std::function<void(const std::string&)> apply;
    std::function<void(const std::optional<std::string>&)> updatePositions;
    std::function<void(const std::optional<std::string>&)> updateFrontmostPosition;
    std::function<void()> undoLastOperation;
    std::function<void()> saveAllWindows;
    std::function<void()> saveCurrentAppWindows;
    std::function<void(bool, const std::optional<std::string>&)> setRestoresOnDisplays;
    std::function<void()> openWorkspacesSettings;
  };

  // The section's items, top to bottom, without the separator after it; empty while it is not shown.
  static std::vector<StatusMenuItem> items(const Inputs& inputs);

  // The shared store, session, runner, picker and registrar, and the commands over them.
  static Inputs live();
  static WorkspaceMenuBarModel liveModel();
  // The entry name of a workspace id in a fresh model; empty when there is none.
  static std::string workspaceName(const std::string& workspaceID);
  static void showToast(const RuntimeToastContent& content);
  // "ctrl+opt+shift+cmd+KEY" for a key that types a character; empty otherwise.
  static std::string keyEquivalentText(const platform::HotKeyShortcut& shortcut);
};

}  // namespace quillmere
