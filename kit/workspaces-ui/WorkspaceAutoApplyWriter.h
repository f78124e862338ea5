// WorkspaceAutoApplyWriter: writes a workspace's three restore switches (restore when these displays are
// connected, on wake, at login) into its content, and keeps one set of displays restoring one workspace:
// turning restore on these displays on for a workspace while others already restore on the same displays
// asks which one to keep, then writes the whole hand-over in one library write. Every write goes through
// mutate() with the shared router, which posts the one failure notice. Main thread.
#pragma once

#include <string>
#include <vector>

#include "kit/actions/CatalogAction.h"
#include "kit/ui/ModalAlert.h"
#include "kit/workspaces-ui/WorkspacePresentation.h"
#include "platform/runloop/Task.h"

namespace quillmere {

class WorkspaceSettingsRouter;

// The names of the actions in order, joined with the list separator.
std::string workspaceNameList(const std::vector<CatalogAction>& workspaces);

namespace WorkspaceAutoApplyWriter {

// Turns that switch's trigger kinds, and nothing else, on or off.
WorkspaceContentChange restoreSwitchChange(WorkspaceRestoreSwitch restoreSwitch, bool isOn);
void setRestoreSwitch(const CatalogAction& workspace, WorkspaceRestoreSwitch restoreSwitch, bool isOn);
void setRestoreSwitch(const CatalogAction& workspace, WorkspaceRestoreSwitch restoreSwitch, bool isOn, WorkspaceSettingsRouter& router);
// The hand-over variant: on as setRestoreSwitch; off ends automatic restore on the display set
// altogether (displays, wake and unlock), whatever the switch; login stays.
WorkspaceContentChange workspaceRestoreSwitchChange(WorkspaceRestoreSwitch restoreSwitch, bool isOn);
void setWorkspaceRestoreSwitch(const CatalogAction& workspace, WorkspaceRestoreSwitch restoreSwitch, bool isOn);
void setWorkspaceRestoreSwitch(const CatalogAction& workspace, WorkspaceRestoreSwitch restoreSwitch, bool isOn,
                               WorkspaceSettingsRouter& router);

// The take-over question: the others named in the title and in the first (default) button "Keep …",
// this workspace in the second, "Use … Instead".
ModalAlert::Request takeOverAlert(const CatalogAction& workspace, const std::vector<CatalogAction>& others);
// Asks it; true when the user chose to switch.
platform::Task<bool> confirmTakeOver(CatalogAction workspace, std::vector<CatalogAction> others);

// The status menu's restore on these displays. Off clears only autoApplyOnTopologyMatch. On asks when
// other workspaces of `workspaces` restore on the same displays, then writes the plan (the others off,
// this one on) in one write, or nothing when the user keeps the other. `write` is the library's by
// default.
platform::Task<void> setRestoresOnDisplays(CatalogAction workspace, bool isOn, std::vector<CatalogAction> workspaces);
platform::Task<void> setRestoresOnDisplays(CatalogAction workspace, bool isOn, std::vector<CatalogAction> workspaces,
                                           WorkspaceSettingsRouter* router, WorkspaceContentsWrite write);

}  // namespace WorkspaceAutoApplyWriter

}  // namespace quillmere
