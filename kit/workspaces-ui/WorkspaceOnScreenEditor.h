// WorkspaceOnScreenEditor: the one controller of the on-screen workspace editor. It opens the editor for
// one stored workspace (one transparent panel per connected display the workspace uses, all over one
// WorkspaceOnScreenEditorModel), watches the keys and the system while open (display changes, desktop
// switches, library changes, activation, termination) and, on closing, hands the outcome to the router:
// select, automatic name, deletion of a workspace made empty for the editor, the added-windows notice.
//
//   bool opened = co_await WorkspaceOnScreenEditor::shared().open(workspaceID);
//
// The settings window and the workspace window belong to the app shell above this folder: the
// composition root fills the Host. Timers (the 0.3 s second desktop read) sleep on the editor's loop.
// Tasks and handlers hold the controller weakly. Main thread.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kit/vocabulary/DisplayTopology.h"
#include "kit/workspaces-ui/WorkspaceOnScreenEditingSession.h"
#include "kit/workspaces-ui/WorkspaceOnScreenEditorModel.h"
#include "platform/appkit/Screens.h"
#include "platform/foundation/ObserverToken.h"
#include "platform/runloop/Subscription.h"
#include "platform/runloop/Task.h"
#include "platform/ui/Window.h"

namespace quillmere {

class WorkspaceSettingsRouter;
class WorkspaceCommandRunner;

class WorkspaceOnScreenEditor : public std::enable_shared_from_this<WorkspaceOnScreenEditor> {
 public:
  using KeyCommand = WorkspaceOnScreenEditorModel::KeyCommand;

  // What the editor needs of the app shell. Every member may be empty (nothing happens, or none).
  struct Host {
    // Orders a visible settings window out; answers its screen, none when it was not visible.
    std::function<std::optional<platform::Screen>()> hideSettings;
    // Back behind `below` when given and visible, else to the front.
    std::function<void(const platform::ui::Window* below)> restoreSettings;
    std::function<void()> showSettings;
    // The open workspace window of a workspace (its undo manager keeps removals undoable there).
    std::function<platform::ui::Window*(const std::string& workspaceID)> workspaceWindow;
    // The chooser of another application: answers the chosen bundle's path, none when cancelled.
    std::function<platform::Task<std::optional<std::string>>()> chooseApplication;
  };

  struct Environment {
    Host host;
    WorkspaceCommandRunner* runner{nullptr};   // none: the shared runner
    WorkspaceSettingsRouter* router{nullptr};  // none: the shared router
    std::shared_ptr<WorkspaceOnScreenEditingSession> session;  // none: the live session
    // The live windows; throws WorkspaceCaptureError when they cannot be read. None: the live read.
    std::function<platform::Task<std::vector<WorkspaceWindowSnapshot>>()> loadLiveWindows;
    platform::MainLoop* loop{nullptr};  // none: the platform's main loop
  };

  // The one controller; made on first use with the live environment unless one was installed.
  static WorkspaceOnScreenEditor& shared();
  static void installShared(Environment environment);
  // Closes an open editor and drops the controller (a scripted run starts over).
  static void resetShared();
  static bool hasShared();

  explicit WorkspaceOnScreenEditor(Environment environment);
  ~WorkspaceOnScreenEditor();
  WorkspaceOnScreenEditor(const WorkspaceOnScreenEditor&) = delete;
  WorkspaceOnScreenEditor& operator=(const WorkspaceOnScreenEditor&) = delete;

  // True when this call opened the editor; false when one is open, the workspace is unknown, the live
  // windows cannot be read or none of its displays is connected. Never throws.
  platform::Task<bool> open(std::string workspaceID);
  // Closes and reports the outcome; nothing when closed. Also the model's onDone.
  void close();
  void activeSpaceChanged();
  void screenParametersChanged();

  // One key-down event as an editor command; none passes it on.
  static std::optional<KeyCommand> decodeKey(std::uint16_t keyCode, const std::string& characters, std::uint64_t modifierFlags);
  // The live windows for the editor: visible ones with a stacking order, back to front.
  static platform::Task<std::vector<WorkspaceWindowSnapshot>> loadLiveWindows();
  static std::vector<WorkspaceOnScreenEditorGeometry::PickerApp> runningPickerApps();
  // The chooser of another application: the open panel on "/Applications", application bundles only, at
  // the level above the editor's panels; answers the chosen bundle's path, none when cancelled.
  static platform::Task<std::optional<std::string>> chooseApplicationInOpenPanel();
  static constexpr int kChooserLevel = 1000;
  // The message after closing with windows added: "Added 1 window to “Desk”", "Added 3 windows to “Desk”".
  static std::string addedMessage(std::int64_t count, const std::string& workspaceName);

  const std::shared_ptr<WorkspaceOnScreenEditorModel>& model() const { return model_; }
  bool isOpen() const { return model_ != nullptr; }
  // Panels by display ID, in display order of the model.
  const std::map<std::uint32_t, std::unique_ptr<platform::ui::Window>>& panels() const { return panels_; }
  std::vector<std::uint32_t> panelWindowNumbers() const;
  const std::shared_ptr<platform::ui::UndoManager>& undoManager() const { return undoManager_; }
  void makeKeyPanel(std::int64_t displayIndex);
  void ensureKeyPanel();

 private:
  friend platform::Task<bool> openEditor(std::weak_ptr<WorkspaceOnScreenEditor> weak, std::string workspaceID);
  void wire(WorkspaceOnScreenEditorModel& model);
  std::shared_ptr<DeletionRestore> offerRemoval(const std::string& title, std::uint32_t displayID, std::function<bool()> restore);
  std::unique_ptr<platform::ui::Window> makePanel(const std::shared_ptr<WorkspaceOnScreenEditorModel>& model,
                                                  std::int64_t displayIndex, const platform::Screen& screen);
  void installMonitors();
  void removeMonitors();
  std::optional<platform::ui::KeyEvent> handleKeyDown(const platform::ui::KeyEvent& event);
  void chooseOtherApp();
  void finishChoosingOtherApp(const std::optional<std::string>& path);
  WorkspaceSettingsRouter& router() const;
  platform::MainLoop& loop() const;

  Environment env_;
  std::shared_ptr<WorkspaceOnScreenEditorModel> model_;
  std::map<std::uint32_t, std::unique_ptr<platform::ui::Window>> panels_;
  std::map<std::uint32_t, std::unique_ptr<platform::ui::Window>> retiredPanels_;
  std::shared_ptr<WorkspaceOnScreenEditorModel> retiredModel_;
  std::optional<platform::Subscription> keyMonitor_;
  std::vector<platform::ObserverToken> observers_;
  std::vector<platform::ObserverToken> workspaceObservers_;
  std::optional<DisplayTopology::ConfigurationSignature> displaySignature_;
  // The key window when the editor opened (its number; 0: none).
  std::uint32_t originWindow_{0};
  std::shared_ptr<WorkspaceOnScreenEditingSession> editingSession_;
  std::shared_ptr<platform::ui::UndoManager> undoManager_;
  std::vector<platform::TaskHandle> tasks_;
};

}  // namespace quillmere
