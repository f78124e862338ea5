// WorkspaceCardMenuItems: the one menu of a workspace card, shown as its context menu and behind its more
// button: restore, edit, edit on screen, rename, duplicate, copy link and delete with undo.
// WorkspaceShareMenuItems are the duplicate and copy-link items. The on-screen editor and the general
// pasteboard are reached through the seams below, which their owners fill through the composition root;
// while a seam is empty its item is disabled. Main thread.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "kit/actions/CatalogAction.h"
#include "kit/workspaces-ui/WorkspaceSettingsRouter.h"
#include "platform/runloop/Task.h"
#include "platform/ui/View.h"

namespace quillmere {

struct WorkspaceEditorSeams {
  // Opens the on-screen editor on a workspace; answers whether it opened.
  using Open = std::function<platform::Task<bool>(ActionID)>;
  static Open& open();
  // Writes plain text to the general pasteboard, clearing it first.
  using WritePlainText = std::function<void(const std::string&)>;
  static WritePlainText& writePlainText();
  // Runs the router's end of an editor session (workspace, whether it has windows) for an editor that did
  // not open on a workspace just created empty.
  using DidClose = std::function<void(const ActionID&, bool hasWindows)>;
  static DidClose& editorDidClose();
  static void reset();
};

// Restores a workspace from the pane or its window; a refusal becomes the router's failure notice.
void restoreWorkspaceFromSettings(const ActionID& workspaceID, WorkspaceSettingsRouter& router);
// Clears a pending created-empty mark, selects the workspace and opens the on-screen editor on it.
void editWorkspaceOnScreen(const ActionID& workspaceID, WorkspaceSettingsRouter& router);

std::vector<platform::ui::View> workspaceShareMenuItems(const ActionID& workspaceID, WorkspaceSettingsRouter& router);
std::vector<platform::ui::View> workspaceCardMenuItems(const CatalogAction& workspace, WorkspaceSettingsRouter& router);

}  // namespace quillmere
