// PalettePanel: the floating strip of layout cards shown while a window is dragged by its title bar. A
// borderless, non-activating, transparent panel at the status-bar level on every desktop, with one card
// per action of the palette configuration laid out on the palette grid and a 20-point margin around the
// cards for their shadow. While shown, a listen-only pointer tap on the main loop marks the card under the
// pointer (at most one check per 0.016 s of the loop's clock), ticks the haptic performer on each change
// and, with the "preview first" presentation, previews the dragged window's target frame; a click on a
// card applies it at once.
//
// Show and hide may overlap: each request bumps a token and the deferred step of a fade (starting the
// pointer tap, ordering out) runs only while the token is unchanged, so the later request wins.
// Coordinates: screen points are AppKit's (origin bottom-left of the primary display, y up). Main thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "kit/execution/Action.h"
#include "kit/execution/ActionRequest.h"
#include "kit/execution/ActionResult.h"
#include "kit/gestures/InputTap.h"
#include "kit/library/store/LibraryRuntimeSnapshot.h"
#include "kit/overlays/PreviewController.h"
#include "kit/overlays/WindowAlphaAnimator.h"
#include "kit/palette/PaletteGeometry.h"
#include "kit/palette/PaletteGridState.h"
#include "kit/windows/TriggerExecutionSettings.h"
#include "kit/windows/Window.h"
#include "platform/appkit/Screens.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/runloop/Task.h"
#include "platform/ui/PlatformView.h"
#include "platform/ui/Window.h"

namespace quillmere {

// Decides whether and how a hovered card is previewed.
class PaletteHoverPreviewHandler {
 public:
  PaletteHoverPreviewHandler(std::shared_ptr<PreviewControlling> previewController,
                             std::function<TriggerExecutionSettings()> executionSettingsProvider,
                             std::function<std::optional<PreviewPlan>(const Action&, const WindowRef&, const platform::Screen&,
                                                                      std::optional<platform::Rect>)> planPreview = {});
  void showPreview(const Action& action, const WindowRef& window, const platform::Screen& screen,
                   std::optional<platform::Rect> dragInitialFrame);
  void endPreview() { previewController_->close(); }

 private:
  std::shared_ptr<PreviewControlling> previewController_;
  std::function<TriggerExecutionSettings()> executionSettingsProvider_;
  std::function<std::optional<PreviewPlan>(const Action&, const WindowRef&, const platform::Screen&,
                                           std::optional<platform::Rect>)>
      planPreview_;
};

class PalettePanel final : public std::enable_shared_from_this<PalettePanel> {
  struct Passkey {};

 public:
  static constexpr double shadowMargin = 20;
  static constexpr double hoverCheckInterval = 0.016;  // seconds of the loop's uptime
  static constexpr int maxLayoutCount = 12;
  static constexpr platform::EventMask pointerMask = 0x60;  // mouse moved (5), left dragged (6)

  using Apply = std::function<platform::Task<ActionResult>(ActionExecutionRequest)>;

  // What the panel reads of the library and the system, and the roads it acts through.
  struct Environment {
    std::function<std::vector<Action>()> resolvedActions;
    std::function<LibraryRuntimeSnapshot::PaletteConfig()> placement;
    std::function<TriggerExecutionSettings()> executionSettings;
    std::function<std::vector<platform::Screen>()> screens;
    std::function<std::optional<platform::Screen>()> mainScreen;
    std::function<platform::Point()> mouseLocation;  // AppKit coordinates
    std::function<double()> uptime;                  // seconds
    std::function<WindowRef()> windowUnderPointer;   // falling back to the front window
    std::function<WindowRef()> frontmostFocusedWindow;
    std::function<void(const Window&)> activateIfNeeded;
    Apply apply;
    std::function<void(const ActionResult&)> presentFeedback;
    std::function<void()> haptic;
    std::function<bool()> reduceMotion;
    std::function<bool()> isApplicationActive;
    std::function<void()> hideApplication;
    platform::NotificationCenter* notifications{nullptr};
    // Whether the pointer tap is made (off: the palette shows and takes drops, without hover).
    bool monitorsPointer{true};

    // The installed platform's and the process-wide services'; the cards are the current snapshot's
    // palette ids resolved through the action lookup.
    static Environment live();
  };

  // One per window of the program, for the application's auto-hide after the palette hides.
  struct ApplicationAutoHideWindowState {
    bool isExcludedWindow{false};
    bool isTitledWindow{false};
    bool isRuntimePanel{false};
    bool isVisible{false};
    bool isKeyWindow{false};
    bool isMainWindow{false};
  };

  static std::shared_ptr<PalettePanel> make(Environment environment,
                                            std::shared_ptr<PreviewController> previewController = nullptr);
  PalettePanel(Passkey, Environment environment, std::shared_ptr<PreviewController> previewController);
  ~PalettePanel();
  PalettePanel(const PalettePanel&) = delete;
  PalettePanel& operator=(const PalettePanel&) = delete;

  // ---- Called by the coordinator
  void show(const platform::Screen& screen, WindowRef targetWindow, std::optional<platform::Rect> dragInitialFrame);
  void hide();
  void position(const platform::Screen& screen);
  // The action of the card under a screen point; none when hidden, outside the cards or in a gap.
  std::optional<Action> action(platform::Point screenPoint) const;

  // ---- Observers
  void reloadLayouts();
  void handlePositionChange();
  void handleWindowBackingChanged();

  // ---- Hover and click
  void startMouseMonitor();
  void scheduleHoverCheck();
  void updateHover();
  void handleSelect(const Action& action);

  static bool shouldAutoHideApplication(bool isActive, const std::vector<ApplicationAutoHideWindowState>& states);
  std::vector<ApplicationAutoHideWindowState> applicationWindowStates() const;
  void autoHideApplicationIfNeeded();

  // ---- State
  bool isVisible() const { return window_->isVisible(); }
  platform::ui::Window& window() { return *window_; }
  const platform::ui::Window& window() const { return *window_; }
  const std::vector<Action>& activeActions() const { return activeActions_; }
  const std::optional<PaletteGeometry>& paletteGeometry() const { return paletteGeometry_; }
  const std::shared_ptr<PaletteGridState>& paletteState() const { return paletteState_; }
  const std::shared_ptr<PreviewController>& previewController() const { return previewController_; }
  const WindowRef& targetWindow() const { return targetWindow_; }
  const std::optional<platform::Rect>& dragInitialFrame() const { return dragInitialFrame_; }
  bool hasMouseMonitor() const { return mouseMonitor_ != nullptr; }
  // Screen frames of the cards, in order (AppKit coordinates).
  std::vector<platform::Rect> cardScreenFrames() const;
  // The same in global coordinates (origin top-left of the primary display, y down).
  std::vector<platform::Rect> cardGlobalFrames() const;
  // The screen the panel's frame lies on, if any.
  std::optional<platform::Screen> screen() const;

 private:
  void updateGeometry();
  void rebuildContent();
  void refreshActionsIfNeeded();
  void animateVisibility(bool visible, std::function<void()> completion);
  std::optional<platform::Screen> screenUnderPointer() const;
  PaletteHoverPreviewHandler& previewHandler();
  static platform::Task<void> runSelection(std::weak_ptr<PalettePanel> weak, Apply apply, ActionExecutionRequest request,
                                           std::function<void(const ActionResult&)> feedback);

  Environment environment_;
  std::unique_ptr<platform::ui::Window> window_;
  WindowAlphaAnimator fader_;
  std::vector<Action> activeActions_;
  std::optional<PaletteGeometry> paletteGeometry_;
  std::shared_ptr<PreviewController> previewController_;
  std::unique_ptr<PaletteHoverPreviewHandler> previewHandler_;
  std::unique_ptr<ListeningInputTap> mouseMonitor_;
  double lastHoverCheckTime_{0};
  std::uint64_t visibilityTransitionToken_{0};
  WindowRef targetWindow_;
  std::optional<platform::Rect> dragInitialFrame_;
  platform::ui::HostingView* paletteHostingView_{nullptr};  // owned by the content view
  std::shared_ptr<PaletteGridState> paletteState_;
  std::vector<platform::ObserverToken> observers_;
};

}  // namespace quillmere
