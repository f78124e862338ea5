// WorkspaceDisplayPickerPanel: puts the display restore picker on screen — a borderless floating capsule
// at the top centre of the main screen that takes the keyboard, listing the offered workspaces and then,
// once one was chosen, showing that restore's progress, summary or result in the same place. It owns the
// window, its placement and width, Escape and the close request, and the first hover report; what is
// offered and what a choice does belong to the controller. Every callback of a showing carries that
// showing's presentation id and does nothing once another showing (or none) is current.
//
// Under a test host (runtime surfaces suppressed) no window or key monitor is made; the state and the
// presentation ids change all the same. Main thread.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kit/overlays/RuntimeSurfacePanel.h"
#include "kit/overlays/RuntimeToastContent.h"
#include "kit/vocabulary/UUID.h"
#include "kit/workspaces/WorkspaceApplyProgress.h"
#include "kit/workspaces/WorkspaceDisplayPickerEntry.h"
#include "kit/workspaces/WorkspaceRestoredSummary.h"
#include "kit/workspaces/WorkspaceDisplayPickerPanelState.h"
#include "platform/appkit/Screens.h"
#include "platform/runloop/Subscription.h"
#include "platform/ui/Window.h"

namespace quillmere {

class WorkspaceDisplayPickerPanel : public platform::ui::WindowDelegate,
                                    public std::enable_shared_from_this<WorkspaceDisplayPickerPanel> {
 public:
  static constexpr double kTopInset = 16;

  static std::shared_ptr<WorkspaceDisplayPickerPanel> make();
  ~WorkspaceDisplayPickerPanel() override;
  WorkspaceDisplayPickerPanel(const WorkspaceDisplayPickerPanel&) = delete;
  WorkspaceDisplayPickerPanel& operator=(const WorkspaceDisplayPickerPanel&) = delete;

  // Hides any showing, then presents the entries; with none it calls `onLater` and shows nothing.
  void show(std::vector<WorkspaceDisplayPickerEntry> entries, std::function<void(WorkspaceDisplayPickerEntry)> onChoose,
            std::function<void()> onLater, std::function<void()> onIgnore, std::function<void(bool)> onHoverChanged);
  // Ends the showing: fades out and drops the monitors and callbacks; the window and the state stay.
  void hide();
  void showProgress(std::shared_ptr<WorkspaceApplyProgress> progress);
  void showRestored(const WorkspaceRestoredSummary& summary);
  // Escape dismisses a shown result (also while another application is active); a click activates it.
  void showResult(const RuntimeToastContent& content, std::function<void()> onDismiss, std::function<void()> onActivate);
  void setRestoringID(std::optional<std::string> id);
  // The window's close request: handled as Escape; never closes the window.
  bool windowShouldClose(platform::ui::Window& window) override;
  // Escape of the showing `presentation`: dismisses a result, cancels a progress, or hides an offer and
  // calls its later callback.
  void handleEscape(const UUID& presentation);

  const std::optional<platform::Screen>& presentationScreen() const { return presentationScreen_; }
  const std::optional<UUID>& presentationID() const { return presentationID_; }
  WorkspaceDisplayPickerPanelState& state() { return *state_; }
  const std::vector<WorkspaceDisplayPickerEntry>& entries() const { return entries_; }
  // The window, once a showing made it (tests and the simulator press through it).
  const std::shared_ptr<RuntimeFloatingPanel>& window() const { return window_; }
  bool hasKeyMonitor() const { return keyMonitor_.has_value(); }
  bool hasResultEscapeMonitor() const { return resultEscapeMonitor_ != nullptr; }

  // What the content's closures reach; each checks the presentation first.
  void contentChose(const UUID& presentation, const WorkspaceDisplayPickerEntry& entry);
  void contentIgnored(const UUID& presentation);
  void contentHoverChanged(const UUID& presentation, bool hovered);
  void contentWidthChanged(const UUID& presentation, double width);

 private:
  WorkspaceDisplayPickerPanel();
  void makeWindow();
  void present(const UUID& presentation, const platform::Screen& screen);
  void installKeyMonitor(const UUID& presentation);
  // An open workspaces menu closes with the showing.
  void closeWorkspacesMenu();

  std::shared_ptr<RuntimeFloatingPanel> window_;
  std::optional<UUID> presentationID_;
  std::optional<platform::Screen> presentationScreen_;
  std::shared_ptr<WorkspaceDisplayPickerPanelState> state_;
  std::optional<platform::Subscription> keyMonitor_;
  std::unique_ptr<RuntimeEscapeKeyMonitor> resultEscapeMonitor_;
  std::vector<WorkspaceDisplayPickerEntry> entries_;
  std::function<void(WorkspaceDisplayPickerEntry)> onChoose_;
  std::function<void()> onLater_;
  std::function<void()> onIgnore_;
  std::function<void(bool)> onHoverChanged_;
  std::function<void()> onDismissResult_;
  double shadowExtent_{0};
};

}  // namespace quillmere
