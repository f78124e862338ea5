// WorkspaceWindowContentView: what fills the window of one workspace: its header above the scrolling
// detail pane. The window shows here, as inline toasts, the router's notices meant for it (its own, or
// those with no host while it is the key workspace window), restores that finished while it was key,
// the pane's toasts and failed library writes. It asks the replace-all confirmation for its workspace,
// and answers the pane's restore switches: turning restore on displays or wake on while other workspaces
// restore on the same displays asks which one keeps it, and writes the answer in one write.
// Main thread.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "kit/actions/CatalogAction.h"
#include "kit/ui/ModalAlert.h"
#include "kit/vocabulary/ActionID.h"
#include "kit/workspaces-ui/WorkspacePresentation.h"
#include "platform/ui/BodyContext.h"
#include "platform/ui/View.h"

namespace quillmere {

class LoginItemService;
class WorkspaceSettingsRouter;

struct WorkspaceWindowContentView {
  // The open question of an automatic-restore conflict.
  struct PendingConflict {
    WorkspaceRestoreSwitch restoreSwitch{WorkspaceRestoreSwitch::displays};
    CatalogAction enabling;
    std::vector<CatalogAction> existing;  // never empty
    // "displays.workspace.place.UUID"
    std::string identity() const;
  };

  // What a flip of a restore switch does now: off and conflict-free ons write at once (login turns
  // launch at login on first, through `loginItems` when given); an on that meets other workspaces
  // restoring on the same displays writes nothing and answers the question to ask.
  static std::optional<PendingConflict> requestRestoreSwitch(const CatalogAction& workspace, WorkspaceRestoreSwitch restoreSwitch,
                                                             bool isOn, const std::vector<CatalogAction>& workspaces,
                                                             WorkspaceSettingsRouter& router, LoginItemService* loginItems);
  // The alert of a question: "Keep …" (the default) first, then "Use … Instead".
  static ModalAlert::Request conflictAlert(const PendingConflict& conflict);
  inline static constexpr std::size_t switchButton = 1;
  // Writes an answer over the entries as they are now, in one write: keep writes nothing (unless no other
  // is left); switch turns the others' automatic restore on these displays off, then this switch on. A
  // failed write changes no workspace and posts the router's one failure notice.
  static void resolve(const PendingConflict& conflict, bool switchAnswer, const std::vector<CatalogAction>& workspaces,
                      WorkspaceSettingsRouter& router, const WorkspaceContentsWrite& write = libraryWorkspacesWrite());

  ActionID workspaceID;

  platform::ui::View body(platform::ui::BodyContext& ctx) const;
};

}  // namespace quillmere
