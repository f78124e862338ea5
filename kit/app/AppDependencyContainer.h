// AppDependencyContainer: the composition root. It names the long-lived services that the application
// delegate starts and stops (window drags, shortcuts, gestures) and how to reach the library; make()
// builds them for both executables over the installed platform, and the host gives only its library.
// Building creates the services but starts nothing and does not open the library. Copies share them.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kit/gestures/GestureManaging.h"
#include "kit/library/LibraryDatabase.h"

namespace quillmere {

class DatabaseQueue;
class HelpDemoPlayer;
class LayoutEditorSheetPresenter;
class DockGestureService;
class DockLockController;
class DockPreviewService;
class LibraryGraph;
class PermissionCoordinating;
class ShortcutManager;
class ShortcutRecordingCoordinator;
class SwitcherService;
class WindowDragManager;
class WorkspaceApplyEngine;
class WorkspaceApplyProgressPanel;
class WorkspaceCatalogStore;
class WorkspaceCommandRunner;
class WorkspaceDisplayPickerController;
class WorkspaceSettingsRouter;
class WorkspaceOnScreenEditor;
class WorkspaceWindowController;
class WorkspaceTriggerSystem;

struct AppDependencyContainer {
  // None when a host drives window drags itself.
  std::shared_ptr<WindowDragManager> windowDragManager;
  std::shared_ptr<ShortcutManager> shortcutManager;
  // The one shortcut recording coordinator, process-wide, made on the first call: the delegate installs
  // it as the recording source before the shortcut manager subscribes, and removes it at the end.
  std::function<ShortcutRecordingCoordinator&()> shortcutRecording;
  std::shared_ptr<GestureManaging> gestureManager;
  // The panel of window cards above a hovered Dock icon; the gesture manager's explicit-target provider.
  std::shared_ptr<DockPreviewService> dockPreviews;
  // The window switcher; it borrows the previews' explicit-target role while it is open.
  std::shared_ptr<SwitcherService> switcher;
  // The process-wide library graph, opened on the first call.
  std::function<LibraryGraph&()> makeLibrary;
  // The Dock lock and the Dock gesture service, process-wide, made on the first call; none: the delegate
  // starts neither.
  std::function<DockLockController&()> dockLock;
  std::function<DockGestureService&()> dockGestures;
  // The permission coordinator, made on the first call; none: the delegate starts no permission onboarding.
  std::function<PermissionCoordinating&()> permissionCoordinator;
  // The workspace apply engine, made on the first call; none: workspace actions restore nothing.
  std::function<WorkspaceApplyEngine&()> workspaceEngine;
  // The workspace apply feedback's progress capsule (the shared one, through which the shared engine shows
  // its runs); the delegate makes every runtime toast yield to it first. None: toasts make no room.
  std::function<WorkspaceApplyProgressPanel&()> workspaceFeedback;
  // The one entry of the workspace commands (save, restore, update, undo, edits), over that engine; made
  // on the first call.
  std::function<WorkspaceCommandRunner&()> workspaceCommands;
  // The display restore picker: the offer the triggers make on new displays, reopened from the status
  // menu; made on the first call over the live displays, gate and catalogue.
  std::function<WorkspaceDisplayPickerController&()> displayPicker;

  // The router every workspace view shares and the list of saved workspaces they show, process-wide; the
  // delegate makes them after the library graph, installs the router as the window-details sheet source
  // and the runtime toasts' reveal, and removes both at termination. None: no workspace settings.
  std::function<WorkspaceSettingsRouter&()> workspaceRouter;
  std::function<WorkspaceCatalogStore&()> workspaceCatalog;
  // The windows of single workspaces, process-wide: the router's presenter (cards, Rename and a runtime
  // toast's open action bring a workspace's window up through it).
  std::function<WorkspaceWindowController&()> workspaceWindows;
  // The on-screen workspace editor, process-wide, made on the first call over the settings window (its
  // hide, restore-below and show) and the workspace windows (the one it steps behind, whose undo manager
  // keeps its removals undoable).
  std::function<WorkspaceOnScreenEditor&()> workspaceEditor;

  // The switch of automatic workspace restores, process-wide, made on the first call; none: the delegate
  // starts no triggers.
  std::function<WorkspaceTriggerSystem&()> workspaceTriggers;

  // The help demos' player, which the delegate installs behind the help badges at launch; none: a badge
  // shows its text.
  std::shared_ptr<const HelpDemoPlayer> helpDemoPlayer;

  // The custom layout editor's sheet over the settings window, for the openers that are not declarative
  // views; it ends with the program, dropping an open sheet unsaved.
  std::shared_ptr<LayoutEditorSheetPresenter> layoutEditor;
  // Starts loading what the drawing of any surface first waits for (the text engine's fonts, metrics and
  // glyphs) while the program waits for input after its start; the delegate calls it once in the deferred
  // start. None: each surface loads what it draws when it first draws it.
  std::function<void()> prepareDrawing;

  // The program's services, made fresh on each call; `library` opens the
  // host's library graph (none: the process-wide shared one).
  static AppDependencyContainer make(std::function<LibraryGraph&()> library = {});
  // The services present, in start order: "window drags", "shortcuts", "gestures", "dock lock",
  // "dock gestures", "dock previews", "switcher", "library", "permissions", "workspaces",
  // "workspace triggers".
  std::vector<std::string> serviceNames() const;
  // The same, comma-separated: what both executables report of the program they assembled.
  std::string serviceList() const;
  // The program's library graph over an opened library, not started: with its iCloud sync for the full
  // flavour and a library on disk (also when a host runs the program inside a test process).
  static std::unique_ptr<LibraryGraph> makeLibraryGraph(std::shared_ptr<DatabaseQueue> database,
                                                        std::optional<LibraryOpenIssue> issue);
  // Registers the settings panes with the detail column; the settings window controller runs it when it
  // is made.
  static void registerSettingsPanes();
  // Built once per process, on first access (thread-safe), over the shared services.
  static const AppDependencyContainer& live();
};

}  // namespace quillmere
