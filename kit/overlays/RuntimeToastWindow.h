// RuntimeToastWindow: the one window that shows every runtime toast, a capsule at the top centre of a
// screen below the menu bar, over other applications' windows, without activating the program. It hosts
// RuntimeToastView in a fixed-width canvas and sizes itself to the view, fades in and out, dismisses a
// toast by itself after a delay that depends on the toast (holding it while the pointer rests on a
// clickable one), turns the capsule into a button when the toast has an open target, and leaves an undo
// toast's dismissal to its countdown.
//
// A newer toast replaces the one on screen at once. Stale work is recognised and does nothing: a timer
// or click of an earlier toast by the presentation id, a fade completion by the presentation generation,
// a countdown handler by the window's current countdown. Deferred work holds the window weakly. Main
// thread.
#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "kit/overlays/RuntimeSurfacePanel.h"
#include "kit/overlays/RuntimeToastContent.h"
#include "kit/overlays/RuntimeToastView.h"
#include "kit/overlays/RuntimeUndoCountdown.h"
#include "platform/runloop/MainLoop.h"

namespace quillmere {

// The whole window of a clickable toast: takes clicks inside the capsule only (the window less E on
// every side, with round ends), tracks the pointer over the capsule and shows the pointing hand there.
class RuntimeToastClickView final : public platform::ui::PlatformView {
 public:
  RuntimeToastClickView(platform::Rect frame, double surfaceInset) : PlatformView(frame), surfaceInset_(surfaceInset) {}

  std::function<void()> onClick = [] {};
  std::function<void(bool inside)> onPointerInsideChange;
  std::string accessibilityHelp;

  double surfaceInset() const { return surfaceInset_; }
  // Whether `local` (this view's coordinates) lies in the capsule.
  bool capsuleContains(platform::Point local) const;

  PlatformView* hitTest(platform::Point pointInSuperview) override;
  void updateTrackingAreas() override;
  void mouseEntered(const platform::ui::MouseEvent& e, const platform::ui::TrackingArea& area) override;
  void mouseExited(const platform::ui::MouseEvent& e, const platform::ui::TrackingArea& area) override;
  bool acceptsFirstMouse() const override { return true; }
  void mouseDown(const platform::ui::MouseEvent& e) override;
  void mouseUp(const platform::ui::MouseEvent& e) override;
  bool hasAccessibilityPress() const override { return true; }
  bool accessibilityPerformPress() override;
  void resetCursorRects() override;
  std::string accessibilityRole() const override { return "AXButton"; }
  bool isAccessibilityElement() const override { return true; }
  bool isFlipped() const override { return true; }

 private:
  double surfaceInset_;
  std::optional<std::uint64_t> capsuleTrackingArea_;
};

class RuntimeToastWindow final : public RuntimeSurfacePanel, public std::enable_shared_from_this<RuntimeToastWindow> {
 public:
  using Undo = RuntimeToastView::Undo;

  static std::shared_ptr<RuntimeToastWindow> make();
  ~RuntimeToastWindow() override;

  // Shows `content` on `screen` at `level`, replacing the toast on screen; answers the new presentation id.
  UUID present(const RuntimeToastContent& content, const platform::Screen& screen, int level,
               std::function<void()> onDismiss = {}, std::optional<Undo> undo = std::nullopt);
  // Ends the presentation and fades the window out.
  void dismiss();
  // Replaces the pending automatic dismissal by one `delay` seconds from now.
  void scheduleDismiss(double delay);
  // Forgets the capsule width, releases the views, then orders the window out.
  void orderOut();
  // The click view's tracking: the pointer entered (true) or left (false) a clickable capsule.
  void pointerInsideChanged(bool inside);

  const std::optional<UUID>& presentationID() const { return presentationID_; }
  int presentationGeneration() const { return presentationGeneration_; }
  std::optional<double> shownCapsuleWidth() const { return shownCapsuleWidth_; }
  std::shared_ptr<RuntimeUndoCountdown> undoCountdown;

  // What is presented now (none after a dismissal), and the views (tests and the simulator).
  const std::optional<RuntimeToastContent>& presentedContent() const { return content_; }
  bool isClickable() const { return clickView() != nullptr; }
  bool hasPendingDismissal() const { return dismissTimer_.isActive(); }
  RuntimeToastClickView* clickView() const;
  RuntimeFirstMouseHostingView* hostingView() const { return hostingView_; }
  RuntimeSurfaceCanvasView* canvas() const { return canvas_; }

 private:
  RuntimeToastWindow();
  void resetPresentation();
  void showAnimated();
  std::function<void()> clickHandler(UUID presentation, RuntimeToastContent::OpenTarget target);
  double fadeDuration() const;

  platform::TimerHandle dismissTimer_;
  std::optional<UUID> presentationID_;
  std::function<void()> onDismiss_;
  int presentationGeneration_{0};
  std::optional<double> shownCapsuleWidth_;
  // Owned by the window's view tree (the content view, or the click view's only subview).
  RuntimeSurfaceCanvasView* canvas_{nullptr};
  RuntimeFirstMouseHostingView* hostingView_{nullptr};
  std::optional<RuntimeToastContent> content_;
  WindowAlphaAnimator fader_;
};

}  // namespace quillmere
