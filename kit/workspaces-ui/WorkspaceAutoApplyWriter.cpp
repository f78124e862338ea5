/*
 * Expresses restore switch changes as functions that edit a workspace's content and hands them to
 * mutate(), or, when several workspaces are involved, writes a hand-over plan. The setters for a
 * single switch write at once and look at no other workspace; setRestoresOnDisplays() is the path
 * that looks for conflicts, and it may suspend on a question before it plans and writes. Overloads
 * without a router use the shared one.
 */
#include "kit/workspaces-ui/WorkspaceAutoApplyWriter.h"

#include "kit/vocabulary/Localized.h"
#include "kit/vocabulary/WorkspaceResultTexts.h"
#include "kit/workspaces-ui/WorkspaceSettingsRouter.h"
#include "kit/workspaces/WorkspaceDisplayPicker.h"

namespace quillmere {

using appshell::localized;
using appshell::localizedFormat;
using platform::LocalizedArgument;

// The separator goes before every name but the first: with a comma and a space as separator, A, B
// and C give "A, B, C". One workspace gives its bare name, and an empty list an empty string.
std::string workspaceNameList(const std::vector<CatalogAction>& workspaces) {
  const std::string separator = workspaceListSeparator();
  std::string names;
  for (std::size_t i = 0; i < workspaces.size(); ++i) {
    if (i) names += separator;
    names += workspaces[i].name;
  }
  return names;
}

namespace WorkspaceAutoApplyWriter {

// Nothing is changed here: the returned function makes the edit when the write calls it with the
// content, so it captures its arguments by value.
WorkspaceContentChange restoreSwitchChange(WorkspaceRestoreSwitch restoreSwitch, bool isOn) {
  return [restoreSwitch, isOn](WorkspaceContent& content) {
    for (auto kind : WorkspaceRestoreSwitches::triggerKinds(restoreSwitch)) setTriggerKind(content, kind, isOn);
  };
}

void setRestoreSwitch(const CatalogAction& workspace, WorkspaceRestoreSwitch restoreSwitch, bool isOn, WorkspaceSettingsRouter& router) {
  mutate(workspace, router, libraryWorkspaceWrite(), restoreSwitchChange(restoreSwitch, isOn));
}

void setRestoreSwitch(const CatalogAction& workspace, WorkspaceRestoreSwitch restoreSwitch, bool isOn) {
  setRestoreSwitch(workspace, restoreSwitch, isOn, WorkspaceSettingsRouter::shared());
}

WorkspaceContentChange workspaceRestoreSwitchChange(WorkspaceRestoreSwitch restoreSwitch, bool isOn) {
  return isOn ? restoreSwitchChange(restoreSwitch, true) : restoreHandOverChange(false);
}

void setWorkspaceRestoreSwitch(const CatalogAction& workspace, WorkspaceRestoreSwitch restoreSwitch, bool isOn,
                               WorkspaceSettingsRouter& router) {
  mutate(workspace, router, libraryWorkspaceWrite(), workspaceRestoreSwitchChange(restoreSwitch, isOn));
}

void setWorkspaceRestoreSwitch(const CatalogAction& workspace, WorkspaceRestoreSwitch restoreSwitch, bool isOn) {
  setWorkspaceRestoreSwitch(workspace, restoreSwitch, isOn, WorkspaceSettingsRouter::shared());
}

// Several names share one pair of quotation marks, since the joined list fills a single
// placeholder.
ModalAlert::Request takeOverAlert(const CatalogAction& workspace, const std::vector<CatalogAction>& others) {
  const std::string names = workspaceNameList(others);
  ModalAlert::Request alert;
  alert.style = ModalAlert::Style::warning;
  alert.messageText = localizedFormat("settings.workspaces.conflict.title", "\u201c%@\u201d already restores automatically on these displays",
                                      "Take-over question; %@ = the workspaces that restore on these displays", {LocalizedArgument(names)});
  alert.informativeText = localized("settings.workspaces.conflict.message",
                                    "One set of displays restores one workspace automatically\nUsing this one turns off automatic restore "
                                    "for the other");
  // The order of the buttons is part of the contract with confirmTakeOver(), which reads index 0
  // as keep and index 1 as switch.
  alert.buttons.push_back(localizedFormat("settings.workspaces.conflict.keep", "Keep \u201c%@\u201d", "Take-over question: keep the other",
                                          {LocalizedArgument(names)}));
  alert.buttons.push_back(localizedFormat("settings.workspaces.conflict.switch", "Use \u201c%@\u201d Instead",
                                          "Take-over question: switch to this workspace", {LocalizedArgument(workspace.name)}));
  return alert;
}

// The arguments are taken by value because the coroutine suspends while the alert is open, and
// references could dangle by then.
platform::Task<bool> confirmTakeOver(CatalogAction workspace, std::vector<CatalogAction> others) {
  platform::Future<std::size_t> answer = ModalAlert::run(takeOverAlert(workspace, others));
  const std::size_t chosen = co_await answer;
  // Any answer other than the second button counts as keeping the other workspace.
  co_return chosen == 1;
}

platform::Task<void> setRestoresOnDisplays(CatalogAction workspace, bool isOn, std::vector<CatalogAction> workspaces,
                                           WorkspaceSettingsRouter* router, WorkspaceContentsWrite write) {
  // This reference is used again after the question, so a router passed in has to outlive the
  // whole task.
  WorkspaceSettingsRouter& target = router ? *router : WorkspaceSettingsRouter::shared();
  if (!workspace.content.workspace()) co_return;
  // Turning the switch off cannot create a conflict, so it needs no question and no plan. It goes
  // through the single-workspace setter, where `write` plays no part.
  if (!isOn) {
    setRestoreSwitch(workspace, WorkspaceRestoreSwitch::displays, false, target);
    co_return;
  }
  const auto others = workspacesRestoringOnSameDisplays(workspace, workspaces, {WorkspaceTrigger::displayConfiguration});
  // Has three states: empty when there was no conflict to ask about, false when the user keeps the
  // other workspace, true when this one takes over.
  std::optional<bool> confirmed;
  if (!others.empty()) {
    const bool answer = co_await confirmTakeOver(workspace, others);
    confirmed = answer;
  }
  std::vector<std::string> otherIDs;
  for (const auto& other : others) otherIDs.push_back(other.id.rawValue());
  // With B and C in conflict and a yes, the plan is made from this id, the ids of B and C, and
  // true. Without a conflict it gets an empty list and an empty answer.
  const auto plan = restoreHandOverPlan(workspace.id.rawValue(), otherIDs, confirmed);
  // The whole plan in one write: a failure leaves every workspace as it was, so a display set never ends
  // up with no automatic workspace halfway through.
  applyRestoreHandOverPlan(plan, workspaces, target, write ? write : libraryWorkspacesWrite());
}

// Not a coroutine itself: it moves its arguments into the full overload and returns that task. The
// null router and the empty write select the shared router and the library's write there.
platform::Task<void> setRestoresOnDisplays(CatalogAction workspace, bool isOn, std::vector<CatalogAction> workspaces) {
  return setRestoresOnDisplays(std::move(workspace), isOn, std::move(workspaces), nullptr, {});
}

}  // namespace WorkspaceAutoApplyWriter

}  // namespace quillmere
