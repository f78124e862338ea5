/*
 * Builds the workspaces part of the status menu and carries out its choices. items() turns one
 * reading of the model into menu items whose actions call the functions in Inputs; live() fills
 * those functions from the app's shared objects, with liveModel() as the model. Choices that take
 * time run as coroutines started on the main loop, and those that apply, update or undo report
 * through showToast(). An item carries the workspace id it was built with, so a choice acts on
 * what the menu showed, while names in toasts are looked up afresh.
 */
#include "kit/app/StatusMenuWorkspacesSection.h"

#include "core/services/AppPreferences.h"
#include "core/services/FeatureGate.h"
#include "kit/app/SettingsWindowController.h"
#include "kit/app/WorkspaceMenuSave.h"
#include "kit/overlays/RuntimeToastPresenter.h"
#include "kit/vocabulary/Localized.h"
#include "kit/workspaces-ui/WorkspaceAutoApplyWriter.h"
#include "kit/workspaces-ui/WorkspaceCatalogStore.h"
#include "kit/workspaces/WorkspaceCommandRunner.h"
#include "kit/workspaces/WorkspaceDisplayPickerController.h"
#include "kit/workspaces/WorkspaceLibrary.h"
#include "kit/workspaces/WorkspaceSession.h"
#include "platform/Platform.h"
#include "platform/appkit/HotKeyText.h"
#include "platform/appkit/RunningApplication.h"
#include "platform/appkit/Screens.h"
#include "platform/appkit/Sound.h"
#include "platform/appkit/Workspace.h"
#include "platform/foundation/Bundle.h"
#include "platform/runloop/Task.h"
#include "platform/ui/SystemUISettings.h"

namespace quillmere {

using Section = StatusMenuWorkspacesSection;

namespace {

StatusMenuItem item(std::string identifier, std::string title, bool enabled, std::function<void()> action) {
  StatusMenuItem i;
  i.identifier = std::move(identifier);
  i.title = std::move(title);
  i.enabled = enabled;
  i.action = std::move(action);
  return i;
}

// An alternate hangs under its item from system 15; before, both stand in the menu.
void appendWithAlternate(std::vector<StatusMenuItem>& out, StatusMenuItem main, StatusMenuItem alternate, bool attaches) {
  // With attaches the list grows by one item, without it by two, the alternate directly below its
  // main item.
  if (attaches) {
    main.alternates.push_back(std::move(alternate));
    out.push_back(std::move(main));
    return;
  }
  out.push_back(std::move(main));
  out.push_back(std::move(alternate));
}

platform::MainLoop* mainLoop() {
  return platform::Platform::installed() ? platform::Platform::current().mainLoop : nullptr;
}

void start(platform::Task<void> task) {
  // Without an installed platform or its main loop nothing is spawned, and the menu choice has no
  // effect.
  if (auto* loop = mainLoop()) platform::spawn(*loop, std::move(task));
}

void showRefusal(const WorkspaceApplyRefusal& refusal) {
  Section::showToast(RuntimeToastContent(RuntimeToastContent::Kind::failed, refusal.localizedMessage()));
}

// The id is taken by value, here and in the tasks below: the coroutine goes on after the menu
// action has returned, when a reference to the item's string could dangle.
platform::Task<void> applyTask(std::string id) {
  auto result = co_await WorkspaceCommandRunner::shared().apply(id, std::nullopt, std::nullopt, TriggerSource::menuBar, false);
  // A restore shows its own progress and result.
  if (const auto* refusal = std::get_if<WorkspaceApplyRefusal>(&result)) showRefusal(*refusal);
}

platform::Task<void> updatePositionsTask(std::string id) {
  // An update is held to the same refusal as an apply. It is asked first, so that a refused update
  // shows its reason and updateWorkspace() is never reached.
  if (auto refusal = WorkspaceCommandRunner::shared().applyRefusal()) {
    showRefusal(*refusal);
    co_return;
  }
  auto result = co_await WorkspaceCommandRunner::shared().updateWorkspace(id, WorkspaceContentEditKind::updatePositions());
  // Named as the workspace is named now, after the wait.
  Section::showToast(RuntimeToastContent::updatePositionsResult(result, Section::workspaceName(id)));
}

platform::Task<void> updateFrontmostTask(std::string id) {
  if (auto refusal = WorkspaceCommandRunner::shared().applyRefusal()) {
    showRefusal(*refusal);
    co_return;
  }
  auto update = co_await WorkspaceCommandRunner::shared().updateFrontWindowPosition(id);
  Section::showToast(RuntimeToastContent::updateOnePositionResult(update, Section::workspaceName(id)));
}

platform::Task<void> undoTask() {
  auto result = co_await WorkspaceCommandRunner::shared().undoLastOperation();
  // Stays empty when the outcome is of a kind other than restore. workspaceUndoResult() gets the
  // empty value too and decides whether there is anything to show.
  std::optional<std::variant<WorkspaceUndoRefusal, WorkspaceUndoResult>> undo;
  if (const auto* refusal = std::get_if<WorkspaceUndoRefusal>(&result)) {
    undo = *refusal;
  } else if (const auto* outcome = std::get_if<WorkspaceUndoOutcome>(&result);
             outcome && outcome->kind == WorkspaceUndoOutcome::Kind::restore) {
    undo = outcome->result;
  }
  if (auto content = RuntimeToastContent::workspaceUndoResult(undo)) Section::showToast(*content);
}

platform::Task<void> saveTask(WorkspaceCaptureScope scope) {
  // The flow is a local of this coroutine, so it lives in the coroutine's frame until run() has
  // finished.
  const WorkspaceMenuSave flow = WorkspaceMenuSave::live();
  co_await flow.run(std::move(scope));
}

}  // namespace

// Writes the form that the menu view splits again at the plus signs: Control and Command with "k"
// become "ctrl+cmd+k". The modifier names must stay the ones the view knows, as it drops others
// without a word.
std::string Section::keyEquivalentText(const platform::HotKeyShortcut& shortcut) {
  auto character = platform::hotKeyCharacter(shortcut.keyCode());
  // An empty text means no key equivalent. A shortcut on the space bar, or on a key without a
  // character, still leaves its item in the menu, just without the keys beside it.
  if (!character || character->empty() || *character == " ") return {};
  const auto flags = shortcut.modifierFlags();
  std::string text;
  if (flags & platform::HotKeyShortcut::controlFlag) text += "ctrl+";
  if (flags & platform::HotKeyShortcut::optionFlag) text += "opt+";
  if (flags & platform::HotKeyShortcut::shiftFlag) text += "shift+";
  if (flags & platform::HotKeyShortcut::commandFlag) text += "cmd+";
  return text + *character;
}

std::vector<StatusMenuItem> Section::items(const Inputs& in) {
  std::vector<StatusMenuItem> out;
  if (!in.model) return out;
  // Read once, so that the entries, the titles and the workspace in use come from the same moment.
  const WorkspaceMenuBarModel model = in.model();
  if (!model.showsSection) return out;
  // Without the function, alternates are attached.
  const bool attaches = !in.attachesAlternates || in.attachesAlternates();
  // Wraps a function that may be empty into one that can be called regardless. The item then has
  // an action in either case, and choosing it does nothing when the function is missing.
  auto call = [](const std::function<void()>& f) { return [f] { if (f) f(); }; };

  if (in.hasPendingRestore && in.hasPendingRestore()) {
    out.push_back(item(pendingRestoreIdentifier,
                       appshell::localized("workspace.picker.display.menu", "Restore Workspace",
                                           "Menu bar: reopen the pending display restore choice"),
                       true, call(in.showPendingRestore)));
    out.push_back(StatusMenuItem::separator());
  }

  for (const auto& entry : model.entries) {
    // The identifier is the prefix plus the workspace id, not its name, so two workspaces of the
    // same name can still be told apart by StatusMenu::choose().
    auto entryItem = item(itemIdentifierPrefix + entry.id, entry.name, true, [apply = in.apply, id = entry.id] {
      if (apply) apply(id);
    });
    entryItem.checked = entry.isInUse;
    if (in.shortcut) {
      if (auto shortcut = in.shortcut(entry.id)) entryItem.keyEquivalent = keyEquivalentText(*shortcut);
    }
    out.push_back(std::move(entryItem));
  }
  // Without entries this line is left out, so the section does not begin with a separator.
  if (!model.entries.empty()) out.push_back(StatusMenuItem::separator());

  appendWithAlternate(
      out,
      item(saveIdentifier,
           appshell::localized("menu.workspaces.saveArrangement", "Save Windows", "Menu bar: save all windows as a new workspace"),
           true, call(in.saveAllWindows)),
      item(saveAppIdentifier,
           appshell::localized("menu.workspaces.saveCurrentAppOnly", "Save Windows of Current App Only",
                               "Menu bar (Option key): save only the frontmost app's windows as a new workspace"),
           true, call(in.saveCurrentAppWindows)),
      attaches);

  // Copied into the update and auto-apply actions below. If another workspace comes into use while
  // the menu is open, they still act on the one whose titles the menu shows.
  const auto inUse = model.inUseWorkspaceID;
  appendWithAlternate(
      out,
      item(updateIdentifier, model.updateTitle, model.canUpdate,
           [f = in.updatePositions, inUse] {
             if (f) f(inUse);
           }),
      item(updateFrontmostIdentifier,
           appshell::localized("menu.workspaces.updateFrontmost", "Update Only the Frontmost Window\u2019s Position",
                               "Menu bar (Option key): update the saved position of the frontmost window only"),
           model.canUpdate,
           [f = in.updateFrontmostPosition, inUse] {
             if (f) f(inUse);
           }),
      attaches);

  out.push_back(item(undoIdentifier, model.undoTitle, model.canUndo, call(in.undoLastOperation)));

  // Tests whether the setting has a value, not whether it is on: a workspace with the setting off
  // still gets the item, unchecked. Without a workspace in use there is nothing to switch, and the
  // item is left out.
  if (model.restoresOnDisplays && inUse) {
    out.push_back(StatusMenuItem::separator());
    const bool on = *model.restoresOnDisplays;
    // Hands over the state to change to: an item shown checked calls f(false, id).
    auto autoApply = item(autoApplyIdentifier, model.restoreOnDisplaysTitle, true, [f = in.setRestoresOnDisplays, on, inUse] {
      if (f) f(!on, inUse);
    });
    autoApply.checked = on;
    out.push_back(std::move(autoApply));
  }

  // The lines above end without a separator in either case, so this one is needed whether or not
  // the auto-apply item was added.
  out.push_back(StatusMenuItem::separator());
  out.push_back(item(manageIdentifier,
                     appshell::localized("menu.workspaces.manage", "Manage Workspaces", "Menu bar: open Settings on the Workspaces pane"),
                     true, call(in.openWorkspacesSettings)));
  return out;
}

WorkspaceMenuBarModel Section::liveModel() {
  const auto undoable = WorkspaceCommandRunner::shared().validUndoableOperation();
  std::vector<WorkspaceMenuBarModel::Source> sources;
  for (const auto& action : WorkspaceCatalogStore::shared().workspaces()) {
    const auto* content = action.content.workspace();
    // An action without workspace content is listed as well, with auto-apply off.
    sources.push_back({action.id.rawValue(), action.name, content && content->autoApplyOnTopologyMatch});
  }
  auto& session = WorkspaceSession::shared();
  std::optional<std::string> inUse;
  // A dormant workspace does not count as in use: the model then gets no id, just as when none was
  // applied.
  if (!session.isInUseDormant().get()) inUse = session.currentWorkspaceID().get();
  std::optional<std::string> undoTitle;
  if (undoable) {
    std::string id;
    std::string recordedName;
    if (const auto* batch = undoable->restoreBatch()) {
      id = batch->workspaceID;
      recordedName = batch->workspaceName;
    } else if (const auto* change = undoable->positionsChange()) {
      id = change->workspaceID;
      recordedName = change->workspaceName;
    }
    // The stored name comes first, so a workspace renamed since the operation appears in the undo
    // title under its new name. The name recorded with the operation serves when the workspace is
    // no longer stored.
    const auto stored = WorkspaceLibrary::storedWorkspaceSnapshot(id);
    undoTitle = undoable->menuTitle(stored ? stored->name : recordedName);
  }
  return WorkspaceMenuBarModel(FeatureGate::isAvailable(Feature::workspaces), sources, inUse, undoTitle);
}

// Builds a whole new model for one name, which gives the name as it is at the call. The answer is
// empty when the model does not list the workspace, for example after it was deleted during an
// update.
std::string Section::workspaceName(const std::string& workspaceID) {
  for (const auto& entry : liveModel().entries)
    if (entry.id == workspaceID) return entry.name;
  return {};
}

void Section::showToast(const RuntimeToastContent& content) {
  auto* screens = platform::Platform::installed() ? platform::Platform::current().screens : nullptr;
  // Without screens the toast is still presented, with no screen named.
  RuntimeToastPresenter::shared().present(content, screens ? screens->mainScreen() : std::nullopt);
}

// The functions capture nothing and look up the shared objects when they are called, so one Inputs
// value can serve many builds of the menu.
Section::Inputs Section::live() {
  Inputs in;
  in.model = &liveModel;
  in.hasPendingRestore = [] { return !WorkspaceDisplayPickerController::shared().entries().get().empty(); };
  // A workspace's shortcut is registered under its id: items() passes entry.id as the name here.
  in.shortcut = [](const std::string& name) -> std::optional<platform::HotKeyShortcut> {
    auto* hotKeys = platform::Platform::installed() ? platform::Platform::current().hotKeys : nullptr;
    return hotKeys ? hotKeys->shortcut(name) : std::nullopt;
  };
  in.attachesAlternates = [] { return platform::ui::SystemUISettings::current().version.atLeast(15); };
  in.showPendingRestore = [] { WorkspaceDisplayPickerController::shared().show(); };
  in.apply = [](const std::string& id) { start(applyTask(id)); };
  // The id is empty when no workspace was in use at the build; the choice then does nothing.
  in.updatePositions = [](const std::optional<std::string>& id) {
    if (id) start(updatePositionsTask(*id));
  };
  in.updateFrontmostPosition = [](const std::optional<std::string>& id) {
    if (id) start(updateFrontmostTask(*id));
  };
  in.undoLastOperation = [] { start(undoTask()); };
  in.saveAllWindows = [] { start(saveTask(WorkspaceCaptureScope::allApps())); };
  in.saveCurrentAppWindows = [] {
    auto& platform = platform::Platform::current();
    // Found at the click, not at the build, and before the task starts, so the scope is fixed to
    // the application in front at that moment.
    std::optional<std::string> front;
    if (platform.workspace) {
      if (auto app = platform.workspace->frontmostApplication()) front = app->bundleIdentifier();
    }
    const std::string own = platform.bundle ? platform.bundle->identifier() : std::string();
    // Beeps instead of saving when no application is in front, when it has no bundle identifier or
    // when it is this program itself. Without a bundle, own is empty and cannot match, as an empty
    // front was ruled out before.
    if (!front || front->empty() || *front == own) {
      if (platform.sound) platform.sound->beep();
      return;
    }
    start(saveTask(WorkspaceCaptureScope::application(*front)));
  };
  in.setRestoresOnDisplays = [](bool isOn, const std::optional<std::string>& id) {
    if (!id) return;
    // The writer is given the whole list besides the one workspace, as switching one on can
    // concern others. An id no longer in the catalog matches nothing, and no task is started.
    const auto& workspaces = WorkspaceCatalogStore::shared().workspaces();
    for (const auto& action : workspaces) {
      if (action.id.rawValue() != *id) continue;
      // The switch asks before it takes over another workspace's displays.
      start(WorkspaceAutoApplyWriter::setRestoresOnDisplays(action, isOn, workspaces));
      return;
    }
  };
  in.openWorkspacesSettings = [] {
    // Set before the show, because show() itself takes no pane.
    AppPreferences::setSelectedSettingsPrimaryTab("workspaces");
    SettingsWindowController::shared().show();
  };
  return in;
}

}  // namespace quillmere
