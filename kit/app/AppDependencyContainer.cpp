#include "kit/app/AppDependencyContainer.h"


#include "core/appearance/MotionPreference.h"
#include "kit/actions/ActionSelectorSheet.h"
#include "kit/actions/LayoutEditorContainerView.h"
#include "kit/actions/PreviewPresenters.h"
#include "kit/actions/ShortcutManager.h"
#include "kit/actions/ShortcutPreviewCoordinator.h"
#include "kit/actions/ShortcutRecorder.h"
#include "kit/actions/ShortcutRecordingCoordinator.h"
#include "kit/app/IdleDrawingPreparation.h"
#include "kit/app/LibraryGraph.h"
#include "kit/app/ProductVariant.h"
#include "kit/app/SettingsWindowController.h"
#include "kit/dock/DockGestureService.h"
#include "kit/dock/DockLockController.h"
#include "kit/dock/DockPreviewService.h"
#include "kit/library/store/LibraryRuntimeSnapshot.h"
#include "kit/execution/LinkedDragResizeTracker.h"
#include "kit/gestures/GestureManager.h"
#include "kit/help/HelpDemo.h"
#include "kit/gestures/WindowDragWatcher.h"
#include "kit/permissions/PermissionCoordinator.h"
#include "kit/pinch/PinchToCloseController.h"
#include "kit/settings/ActionAndPalettePanes.h"
#include "kit/settings/AdvancedSettingsView.h"
#include "kit/settings/GestureSettingsPanes.h"
#include "kit/app/SettingsSplitView.h"
#include "kit/settings/SystemSettingsPanes.h"
#include "kit/settings/WorkspacesSettingsPane.h"
#include "kit/switcher/SwitcherService.h"
#include "kit/switcher/SystemSwitcherTakeover.h"
#include "kit/workspaces-ui/WorkspaceCatalogStore.h"
#include "kit/library/domain/LibraryServices.h"
#include "kit/workspaces-ui/WorkspaceCardMenuItems.h"
#include "kit/workspaces-ui/WorkspaceOnScreenEditor.h"
#include "kit/workspaces-ui/WorkspaceSettingsRouter.h"
#include "kit/app/WorkspaceWindowController.h"
#include "kit/workspaces/WorkspaceApplyEngine.h"
#include "kit/workspaces/WorkspaceApplyProgressPanel.h"
#include "kit/workspaces/WorkspaceCommandRunner.h"
#include "kit/workspaces/WorkspaceDisplayPickerController.h"
#include "kit/workspaces/WorkspaceTriggerSystem.h"
#include "platform/Platform.h"
#include "platform/runloop/MainLoop.h"
#include "platform/ui/SystemUISettings.h"
#include "platform/ui/Views.h"

namespace quillmere {

AppDependencyContainer AppDependencyContainer::make(std::function<LibraryGraph&()> library) {
  AppDependencyContainer c;
  // A watcher of this program's own: it observes the platform installed now, and ends with the program.
  c.windowDragManager = WindowDragManager::make(WindowDragManager::Environment::live(), LinkedDragResizeTracker::make({}));
  c.shortcutManager = std::make_shared<ShortcutManager>(
      ShortcutManager::Providers::live(), nullptr,
      std::make_unique<ShortcutPreviewCoordinator>(std::make_unique<ShortcutPreviewControllerPresenter>()));
  // The gesture manager drives the same drag watcher the delegate stops at the end, and owns pinch to
  // close with its indicator.
  auto gestures = GestureManager::make(c.windowDragManager, [](const GestureConfiguration& configuration) {
    return std::unique_ptr<PinchToCloseHandling>(PinchToCloseController::makeLive(configuration));
  });
  c.gestureManager = gestures;
  c.helpDemoPlayer = std::make_shared<const HelpDemoPlayerService>();
  c.shortcutRecording = []() -> ShortcutRecordingCoordinator& { return ShortcutRecordingCoordinator::shared(); };
  // The recorder lives below the switcher: it reads whether the takeover of the system's keys is installed.
  ShortcutRecorder::setSwitcherTakeoverReader([] { return systemSwitcherTakeover() != nullptr; });
  // The overlays ask for reduced motion through the core; the answer is the system's accessibility setting,
  // read afresh each time (the overlays ask on the main thread, where the setting changes).
  MotionPreference::setReader([] { return platform::ui::SystemUISettings::current().reduceMotion; });
  c.dockLock = []() -> DockLockController& { return DockLockController::shared(); };
  c.dockGestures = []() -> DockGestureService& { return DockGestureService::shared(); };
  // The previews become the explicit-target provider of this program's gesture engine.
  std::weak_ptr<GestureManager> weakGestures = gestures;
  auto behavior = [] {
    auto snapshot = LibraryRuntimeSnapshot::current();
    return snapshot ? snapshot->behavior : LibraryRuntimeSnapshot::Behavior{};
  };
  c.dockPreviews = DockPreviewService::make(DockPreviewService::Dependencies::live(
      [weakGestures]() -> GestureStateMachine* {
        auto manager = weakGestures.lock();
        return manager ? &manager->stateMachine() : nullptr;
      },
      [] {
        auto snapshot = LibraryRuntimeSnapshot::current();
        return snapshot ? snapshot->gestureMappings : GestureBindingTable{};
      },
      [behavior] { return behavior().dockPreviewsEnabled; }, [behavior] { return behavior().dockPreviewShowDelay; },
      [behavior] { return behavior().dockGesturesEnabled; }));
  // The switcher works the same gesture engine and borrows the previews' role while it is open.
  std::weak_ptr<DockPreviewService> weakPreviews = c.dockPreviews;
  auto switcherDependencies = SwitcherService::Dependencies::live(
      [weakGestures]() -> GestureStateMachine* {
        auto manager = weakGestures.lock();
        return manager ? &manager->stateMachine() : nullptr;
      },
      [weakPreviews]() -> SwitcherExplicitTargetLending* { return weakPreviews.lock().get(); },
      [] {
        auto snapshot = LibraryRuntimeSnapshot::current();
        return snapshot ? snapshot->gestureMappings : GestureBindingTable{};
      },
      [behavior] { return behavior().switcherEnabled; });
  switcherDependencies.isForeignLibraryNotification = [](const void* object) { return LibraryGraph::isForeignNotification(object); };
  c.switcher = SwitcherService::make(std::move(switcherDependencies));
  c.makeLibrary = library ? std::move(library) : []() -> LibraryGraph& { return LibraryGraph::shared(); };
  // The coordinator is process-wide (its poll runs for the life of the process); the root names it.
  c.permissionCoordinator = []() -> PermissionCoordinating& { return PermissionCoordinator::shared(); };
  c.workspaceEngine = []() -> WorkspaceApplyEngine& { return WorkspaceApplyEngine::shared(); };
  c.workspaceFeedback = []() -> WorkspaceApplyProgressPanel& { return WorkspaceApplyProgressPanel::shared(); };
  c.workspaceCommands = []() -> WorkspaceCommandRunner& { return WorkspaceCommandRunner::shared(); };
  c.displayPicker = []() -> WorkspaceDisplayPickerController& { return WorkspaceDisplayPickerController::shared(); };
  c.workspaceTriggers = []() -> WorkspaceTriggerSystem& { return WorkspaceTriggerSystem::shared(); };
  c.workspaceWindows = []() -> WorkspaceWindowController& { return WorkspaceWindowController::shared(); };
  // Selecting a workspace (its card, Rename, a toast's reveal) shows its window; the list's changes
  // close and retitle the windows.
  WorkspaceSettingsRouter::shared().setDetailPresenter(&c.workspaceWindows());
  c.workspaceRouter = []() -> WorkspaceSettingsRouter& { return WorkspaceSettingsRouter::shared(); };
  c.workspaceCatalog = []() -> WorkspaceCatalogStore& { return WorkspaceCatalogStore::shared(); };
  c.workspaceEditor = []() -> WorkspaceOnScreenEditor& {
    if (!WorkspaceOnScreenEditor::hasShared()) {
      WorkspaceOnScreenEditor::Environment environment;
      environment.host.hideSettings = [] { return SettingsWindowController::shared().hideForOnScreenEditor(); };
      environment.host.restoreSettings = [](const platform::ui::Window* below) { SettingsWindowController::shared().restoreAfterOnScreenEditor(below); };
      environment.host.showSettings = [] { SettingsWindowController::shared().show(); };
      environment.host.chooseApplication = &WorkspaceOnScreenEditor::chooseApplicationInOpenPanel;
      environment.host.workspaceWindow = [](const std::string& workspaceID) {
        return WorkspaceWindowController::shared().window(ActionID(workspaceID));
      };
      environment.runner = &WorkspaceCommandRunner::shared();
      WorkspaceOnScreenEditor::installShared(std::move(environment));
    }
    return WorkspaceOnScreenEditor::shared();
  };
  // The Workspaces pane's ways into the on-screen editor, and the end of an editor that did not open on a
  // workspace created empty.
  WorkspaceEditorSeams::open() = [editor = c.workspaceEditor](ActionID workspaceID) {
    return editor().open(workspaceID.rawValue());
  };
  WorkspaceEditorSeams::editorDidClose() = [](const ActionID& workspaceID, bool hasWindows) {
    WorkspaceSettingsRouter::shared().onScreenEditorDidClose(
        workspaceID, hasWindows, [](const ActionID& id) { LibraryServices::deleteAction(id); },
        [] { SettingsWindowController::shared().show(); });
  };
  c.layoutEditor = std::make_shared<LayoutEditorSheetPresenter>([] { return SettingsWindowController::shared().window(); });
  // The action selector's "New Custom Layout" opens the editor over the selector sheet.
  ActionSelectorSheet::layoutEditorContent() = [](const LayoutEditorSession& session,
                                                  std::function<void(const LayoutEditorCompletion&)> onComplete) {
    return platform::ui::View(LayoutEditorContainerView{session, std::move(onComplete)});
  };
  // The text engine's fonts load while the program waits for input after its start; each surface makes
  // what else it draws (its pixel memory included) when it first draws it.
  c.prepareDrawing = [] {
    if (platform::Platform::installed())
      if (platform::MainLoop* loop = platform::Platform::current().mainLoop) IdleDrawingPreparation::start(*loop);
  };
  return c;
}

std::unique_ptr<LibraryGraph> AppDependencyContainer::makeLibraryGraph(std::shared_ptr<DatabaseQueue> database,
                                                                      std::optional<LibraryOpenIssue> issue) {
  std::shared_ptr<LibrarySync> sync;
  if (LibraryGraph::wantsSync(issue)) sync = LibraryGraph::makeLibrarySync(database, kICloudContainerIdentifier);
  return LibraryGraph::make(std::move(database), std::move(issue), nullptr, nullptr, std::move(sync));
}

std::vector<std::string> AppDependencyContainer::serviceNames() const {
  std::vector<std::string> names;
  if (windowDragManager) names.emplace_back("window drags");
  if (shortcutManager) names.emplace_back("shortcuts");
  if (gestureManager) names.emplace_back("gestures");
  if (dockLock) names.emplace_back("dock lock");
  if (dockGestures) names.emplace_back("dock gestures");
  if (dockPreviews) names.emplace_back("dock previews");
  if (switcher) names.emplace_back("switcher");
  if (makeLibrary) names.emplace_back("library");
  if (permissionCoordinator) names.emplace_back("permissions");
  if (workspaceEngine) names.emplace_back("workspaces");
  if (workspaceTriggers) names.emplace_back("workspace triggers");
  return names;
}

const AppDependencyContainer& AppDependencyContainer::live() {
  static const AppDependencyContainer container = make();
  return container;
}

void AppDependencyContainer::registerSettingsPanes() {
  // The kit's list is read once per process, on the first show of the sheet. A plain function, so that the
  // About pane made again compares equal to the one shown.
  registerSystemSettingsPanes(+[] {
    static const std::vector<Acknowledgement> entries = Acknowledgements::load(ResourceBundles::kit());
    return entries;
  });
  registerActionAndPalettePanes();
  // Each Configuration pane owns a backup model of its own over the program's collaborators.
  registerConfigurationSettingsPane([] { return CloudBackupModel::make(); });
  registerGestureSettingsPanes();
  registerWorkspacesSettingsPane();
}

std::string AppDependencyContainer::serviceList() const {
  std::string list;
  for (const auto& name : serviceNames()) list += (list.empty() ? "" : ", ") + name;
  return list;
}

}  // namespace quillmere
