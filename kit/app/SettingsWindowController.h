// SettingsWindowController: the one settings window. Built on the first show (a fixed-width sidebar beside
// the selected pane, in a split view), brought forward on later shows and let go when it closes, so the
// next show meets it as new. A window closed as it was shown (no event sent to it, nothing in its columns
// changed of itself, not moved or resized) is that same new window: it is kept, ordered out, for a while,
// and a show meanwhile that finds it still so brings it back instead of building another; then it goes
// and the free memory with it. While it is open the program is a regular application with a Dock icon and
// the shared Edit and Window menus; it posts "QuillmereSettingsWindowDidShow" at the end of every show and
// "QuillmereSettingsWindowDidHide" when the window closes, keeps the title in step with the selected pane,
// reports pane views to analytics, and steps aside (ordered out, still counted as shown) while the
// on-screen workspace editor runs. Main thread.
//
//   SettingsWindowController::shared().show();
//   SettingsWindowController::shared().selectedPaneDidChange(pane);   // from the settings views
#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "kit/app/KeptWindowTouch.h"
#include "kit/settings/SettingsPane.h"
#include "kit/vocabulary/WorkspaceCommandResults.h"
#include "kit/workspaces/WorkspaceCapture.h"
#include "kit/vocabulary/MenuBarIconNotifications.h"
#include "platform/appkit/Screens.h"
#include "platform/runloop/MainLoop.h"
#include "platform/runloop/Task.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"

namespace quillmere::platform {
class NotificationCenter;
class OwnApplication;
}  // namespace quillmere::platform

namespace quillmere::platform::ui {
class HostingController;
}

namespace quillmere {

class AppEditMenu;
class ProductAnalytics;

class SettingsWindowController final : public platform::ui::WindowDelegate {
 public:
  static constexpr const char* didShowNotification = MenuBarIconNotifications::settingsWindowDidShow;
  static constexpr const char* didHideNotification = MenuBarIconNotifications::settingsWindowDidHide;
  // The detail column never gets narrower than this; the sidebar keeps DesignTokens' sidebar width.
  static constexpr double detailMinimumWidth = 621;
  static constexpr double minimumContentHeight = 480;
  // How long a window closed untouched is kept for the next show.
  static constexpr platform::Duration keptAfterClose = platform::seconds(60);

  // What the controller works with. live() reads the installed platform at each use, so a test's
  // ScopedPlatform is seen by the shared instance too.
  struct Environment {
    std::function<SettingsPane()> selectedPane;
    // The two hosted views, in their initial state.
    std::function<platform::ui::View()> makeSidebar;
    std::function<platform::ui::View()> makeDetail;
    std::function<ProductAnalytics*()> analytics;
    std::function<AppEditMenu*()> editMenu;
    std::function<platform::OwnApplication*()> application;
    std::function<platform::NotificationCenter*()> notifications;
    std::function<platform::MainLoop*()> loop;
    // Hands the allocator's free pages back to the system (after a close).
    std::function<void()> releaseFreeMemory;
    // Whether the process may read windows through Accessibility (no prompt).
    std::function<bool()> isTrusted;
    // Saves the windows of a scope as a new, unnamed workspace.
    std::function<platform::Task<WorkspaceSaveResult>(WorkspaceCaptureScope)> saveWorkspace;
    // Hands a save's result to the Workspaces pane; none: the pane is only opened.
    std::function<void(const WorkspaceSaveResult&)> presentSaveResult;
    // Leaves a notice for the Workspaces pane to show.
    std::function<void(const std::string& text)> postWarning;
    // Registers the panes' views with the detail column; run once, when the controller is made.
    std::function<void()> registerPanes;
    static Environment live();
  };

  static SettingsWindowController& shared();
  explicit SettingsWindowController(Environment environment);
  ~SettingsWindowController() override;
  SettingsWindowController(const SettingsWindowController&) = delete;
  SettingsWindowController& operator=(const SettingsWindowController&) = delete;

  void show();
  void selectedPaneDidChange(const SettingsPane& pane);
  // Saves the current windows of `scope` as a new workspace (with Accessibility; without, the pane gets
  // the warning and nothing is captured), then shows the window on its Workspaces pane. A show, close or
  // second save may happen while the capture runs.
  platform::Task<void> saveWorkspace(WorkspaceCaptureScope scope);
  // Orders a visible window out for the on-screen editor and answers its screen; none (and nothing
  // changes) when there is no visible window.
  std::optional<platform::Screen> hideForOnScreenEditor();
  // Only after a hide: back directly behind `below` when that window is visible, else to the front as
  // the key window.
  void restoreAfterOnScreenEditor(const platform::ui::Window* below);

  // Drops the window without closing it (and a kept one), as the end of the process does (no
  // notification, no policy change), and leaves the shared menus; the next show builds a new window. The
  // end of each program run does it, for hosts that run the program more than once in a process.
  void dropWindow();

  // The window while it exists (from the first show until it closes).
  platform::ui::Window* window() const { return window_.get(); }
  bool isHiddenForOnScreenEditor() const { return isHiddenForOnScreenEditor_; }

  // Window delegate.
  bool windowShouldZoom(platform::ui::Window& window, const platform::Rect& toFrame) override;
  void windowWillClose(platform::ui::Window& window) override;

  // The window around the two columns, each hosted: styles, colours and sizes as the settings window has them.
  static std::unique_ptr<platform::ui::Window> makeSettingsWindow(platform::ui::View sidebar, platform::ui::View detail);
  // The analytics section of a pane: the tab's raw value.
  static std::string analyticsSection(const SettingsPane& pane);

 private:
  void bringForward();
  void recordPaneView(const SettingsPane& pane);
  void clearVisibleSection();
  // Lets the kept window go (when a show cannot use it, or its while is over).
  void releaseKeptWindow();

  static KeptWindowTouch touchOf(const platform::ui::Window& window);

  Environment env_;
  std::unique_ptr<platform::ui::Window> window_;
  // Closed as it was shown, kept for the next show.
  std::unique_ptr<platform::ui::Window> kept_;
  KeptWindowTouch shown_;
  platform::ScopedTimer keptRelease_;
  platform::ScopedTimer memoryRelief_;
  bool isHiddenForOnScreenEditor_{false};
  std::shared_ptr<bool> alive_{std::make_shared<bool>(true)};
};

}  // namespace quillmere
