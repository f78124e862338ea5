// CursorPreviewOverlay: the small card that names the pending action during a trackpad or mouse gesture,
// in a borderless, click-through panel that either follows the pointer or sits centred where the gesture
// began. The gesture action executor owns one and drives it through a session: begin, show each newly
// proposed action, dismiss on commit, cancel or end. It also hides the pointer for a session when asked,
// and a pointer it hid is always shown again (at the latest when the overlay goes).
//
// Repeated shows of the same action within 1/60 s only move the card. Nothing shows, and the pointer is
// never hidden, while runtime surfaces are suppressed (a test host). Points are AppKit screen coordinates
// (bottom-left origin). Main thread.
#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "kit/execution/Action.h"
#include "kit/overlays/WindowAlphaAnimator.h"
#include "kit/ui/ActionViewConfiguration.h"
#include "kit/ui/ActionViewDescriptor.h"
#include "platform/appkit/Screens.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/runloop/MainLoop.h"
#include "platform/ui/PlatformView.h"
#include "platform/ui/Window.h"

namespace quillmere {

class CursorPreviewOverlay : public std::enable_shared_from_this<CursorPreviewOverlay> {
 public:
  enum class OverlayMode { followMouse = 0, centered = 1 };

  static constexpr int kLevel = 1000;
  static constexpr double minimumUpdateInterval = 1.0 / 60;
  static constexpr double cardPadding = 12;

  // The card's picture for a descriptor and its configuration; by default the action card of the palette
  // and pickers.
  using CardView = std::function<platform::ui::View(const ActionViewDescriptor&, const ActionViewConfiguration&)>;

  static std::shared_ptr<CursorPreviewOverlay> make(CardView cardView = {});
  virtual ~CursorPreviewOverlay();
  CursorPreviewOverlay(const CursorPreviewOverlay&) = delete;
  CursorPreviewOverlay& operator=(const CursorPreviewOverlay&) = delete;

  // Card and panel sizes of a mode; the panel adds 12 points a side and twice the shadow room (6, 10).
  static platform::Size cardSize(OverlayMode mode);
  static platform::Size panelSize(OverlayMode mode);
  // Per axis: the centre less half the size, kept inside the visible frame where it fits.
  static platform::Point centeredOrigin(platform::Point centre, const platform::Rect& visibleFrame, platform::Size size);

  virtual void updateFrame();
  virtual void beginSession(bool hidingCursor);
  virtual void show(const std::optional<Action>& action, bool hidingCursor, platform::Point at);
  virtual void position(platform::Point at);
  virtual void dismiss(bool restoringCursor, bool force, double after);
  virtual void fadeOut();
  void handleWindowBackingChanged();

  std::function<void()> onAutoDismiss;
  OverlayMode activeMode{OverlayMode::followMouse};

  // State, for the executor's tests and the simulator.
  platform::ui::Window& panel() { return *panel_; }
  const std::optional<platform::Point>& sessionAnchorPoint() const { return sessionAnchorPoint_; }
  bool isCursorHidden() const { return isCursorHidden_; }
  const std::optional<Action>& currentAction() const { return currentAction_; }
  platform::ui::HostingView* hostingView() const { return hostingView_; }
  bool hasDelayedHide() const { return delayedHide_.isActive(); }

 protected:
  explicit CursorPreviewOverlay(CardView cardView);

 private:
  void performHide();
  double fadeDuration() const;
  platform::ui::UnitCurve fadeCurve() const;
  std::optional<platform::Screen> screenOf(platform::Point p) const;
  double scaleOf(const std::optional<platform::Screen>& screen) const;

  std::unique_ptr<platform::ui::Window> panel_;
  CardView cardView_;
  platform::ui::HostingView* hostingView_{nullptr};  // owned by the panel's content view
  std::optional<platform::Point> sessionAnchorPoint_;
  platform::TimerHandle delayedHide_;
  bool isCursorHidden_{false};
  double lastShowTime_{0};
  std::optional<Action> currentAction_;
  WindowAlphaAnimator fader_;
  platform::ObserverToken backingObserver_;  // the panel's backing-property change
};

}  // namespace quillmere
