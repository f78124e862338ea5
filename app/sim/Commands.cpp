// The command table of quillmere-sim: every feature's command file registers here.
#include "app/sim/ScriptHost.h"

namespace quillmere::simhost {

void addLibraryCommands(ScriptHost& host);  // the layout library (LibraryCommands.cpp)
void addLibraryStoreCommands(ScriptHost& host);  // export, import and summary (LibraryStoreCommands.cpp)
void addBackendCommands(ScriptHost& host);  // the System Events road (BackendCommands.cpp)
void addSnapshotCommands(ScriptHost& host);  // desktop snapshots (SnapshotCommands.cpp)
void addShortcutCommands(ScriptHost& host);  // the library graph, shortcuts (ShortcutCommands.cpp)

void registerAllCommands(ScriptHost& host) {
  addDesktopCommands(host);
  addAppCommands(host);
  addInputCommands(host);
  addBackendCommands(host);
  addLibraryCommands(host);
  addShortcutCommands(host);
  addLibraryStoreCommands(host);
  addSnapshotCommands(host);
  void addActionCommands(ScriptHost&); addActionCommands(host);  // actions as shortcuts run them (ActionCommands.cpp)
  void addDragCommands(ScriptHost&); addDragCommands(host);  // window drags by title bar and edge (DragCommands.cpp)
  void addLibrarySetCommands(ScriptHost&); addLibrarySetCommands(host);  // library settings (LibrarySetCommands.cpp)
  void addOverlayCommands(ScriptHost&); addOverlayCommands(host);  // runtime toasts (OverlayCommands.cpp)
  void addWorkspaceFeedbackCommands(ScriptHost&); addWorkspaceFeedbackCommands(host);  // the workspace capsule (WorkspaceFeedbackCommands.cpp)
  void addAlertCommands(ScriptHost&); addAlertCommands(host);  // the program's modal alerts (AlertCommands.cpp)
  void addProgramCommands(ScriptHost&); addProgramCommands(host);  // start, end, open-url (ProgramCommands.cpp)
  void addGestureCommands(ScriptHost&); addGestureCommands(host);  // trackpad and mouse gestures (GestureCommands.cpp)
  void addDockPreviewCommands(ScriptHost&); addDockPreviewCommands(host);  // the Dock window previews (DockPreviewCommands.cpp)
  void addSwitcherCommands(ScriptHost&); addSwitcherCommands(host);  // the window switcher (SwitcherCommands.cpp)
  void addSettingsCommands(ScriptHost&); addSettingsCommands(host);  // the settings window (SettingsCommands.cpp)
  void addGestureSettingsCommands(ScriptHost&); addGestureSettingsCommands(host);  // the gesture and cycle settings (GestureSettingsCommands.cpp)
  void addICloudCommands(ScriptHost&); addICloudCommands(host);  // the library's iCloud sync (ICloudCommands.cpp)
  void addPermissionCommands(ScriptHost&); addPermissionCommands(host);  // grants and onboarding (PermissionCommands.cpp)
  void addWorkspaceCommands(ScriptHost&); addWorkspaceCommands(host);  // the workspace commands (WorkspaceCommands.cpp)
  void addPickerCommands(ScriptHost&); addPickerCommands(host);  // the display restore picker (PickerCommands.cpp)
  void addDockCommands(ScriptHost&); addDockCommands(host);  // the Dock, its bubble and lock, defaults (DockCommands.cpp)
  void addUICommands(ScriptHost&); addUICommands(host);  // the program's windows as accessibility reads them (UICommands.cpp)
  void addSystemHotKeyCommands(ScriptHost&); addSystemHotKeyCommands(host);  // the system's symbolic hot keys (SystemHotKeyCommands.cpp)
  void addSystemAppearanceCommands(ScriptHost&); addSystemAppearanceCommands(host);  // appearance, reduce motion, version (SystemAppearanceCommands.cpp)
  void addHelpCommands(ScriptHost&); addHelpCommands(host);  // the help demos (HelpCommands.cpp)
  void addLayoutEditorCommands(ScriptHost&); addLayoutEditorCommands(host);  // the custom layout editor, drags, typing (LayoutEditorCommands.cpp)
  void addSelectorCommands(ScriptHost&); addSelectorCommands(host);  // the action selector sheet (SelectorCommands.cpp)
}

}  // namespace quillmere::simhost
