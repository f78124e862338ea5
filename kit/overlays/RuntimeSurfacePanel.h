// The panel base of every runtime surface (the toast window, the workspace apply progress capsule, the
// display restore picker): a non-activating, transparent, shadowless panel at the floating level that
// joins every desktop and full-screen space and is placed at the top centre of a screen just below the
// menu bar, with a transparent margin of the shadow extent E around the capsule it carries.
// RuntimeFloatingPanel adds fitting to its content, fades, deferred shrinking of a capsule and optional
// keyboard focus; RuntimeSurfaceCanvasView keeps hosted content at a fixed width, centred; and
// RuntimeEscapeKeyMonitor closes a surface on Escape.
//
// Deferred work (fade completions, a shrink waiting for the content's spring) holds the panel weakly
// and checks a generation before acting. Main thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "core/appearance/AppearanceSettings.h"
#include "kit/overlays/WindowAlphaAnimator.h"
#include "platform/appkit/Screens.h"
#include "platform/runloop/Subscription.h"
#include "platform/runloop/Task.h"
#include "platform/ui/PlatformView.h"
#include "platform/ui/Window.h"

namespace quillmere {

// canJoinAllSpaces, transient, stationary, ignoresCycle and fullScreenAuxiliary.
inline constexpr std::uint64_t kRuntimeSurfaceCollectionBehavior = 345;
// The same without fullScreenAuxiliary (the workspace apply progress capsule).
inline constexpr std::uint64_t kRuntimeProgressCollectionBehavior = 89;

// E: sizeScale x (2 x toast shadow radius + the larger absolute offset), rounded up to a whole point.
double runtimeSurfaceShadowExtent(const AppearanceSettings& appearance);
// The toast shadow at the size scale, then E of padding on every side.
platform::ui::View runtimeSurfaceShadow(platform::ui::View content, const AppearanceSettings& appearance);
// The fade of runtime panels: 0.12 s under reduce motion, else the toast appearance's panel fade.
double runtimePanelFadeDuration(const AppearanceSettings& appearance);

class RuntimeSurfacePanel {
 public:
  explicit RuntimeSurfacePanel(std::uint64_t collectionBehavior = kRuntimeSurfaceCollectionBehavior);
  virtual ~RuntimeSurfacePanel();
  RuntimeSurfacePanel(const RuntimeSurfacePanel&) = delete;
  RuntimeSurfacePanel& operator=(const RuntimeSurfacePanel&) = delete;

  platform::ui::Window& window() { return *window_; }
  const platform::ui::Window& window() const { return *window_; }
  bool isVisible() const { return window_->isVisible(); }

  // Frame (and display) of `size`, centred on the screen's frame, the capsule `topInset` below the menu
  // bar: y = frame.maxY - menu-bar inset - topInset - height + E.
  void place(platform::Size size, double topInset, const platform::Screen& screen);
  // The panel may cover the menu bar and the screen edges: frames are taken as they are.
  static platform::Rect constrainFrameRect(const platform::Rect& frame) { return frame; }

 protected:
  std::unique_ptr<platform::ui::Window> window_;
};

// Carries one hosted view at a fixed width, centred horizontally, as tall as the canvas.
class RuntimeSurfaceCanvasView final : public platform::ui::PlatformView {
 public:
  RuntimeSurfaceCanvasView(std::unique_ptr<platform::ui::PlatformView> hosted, double canvasWidth, double height);
  platform::ui::PlatformView& hostedView() const { return *hosted_; }
  double canvasWidth() const { return canvasWidth_; }
  void layout() override;
  bool isFlipped() const override { return true; }

 private:
  platform::ui::PlatformView* hosted_;
  double canvasWidth_;
};

// Acts on the first click even while the program is inactive; wants the panel key only with keyboard
// focus allowed (asked by a panel that becomes key only if needed).
class RuntimeFirstMouseHostingView final : public platform::ui::HostingView {
 public:
  explicit RuntimeFirstMouseHostingView(platform::ui::View root) : HostingView(std::move(root)) {}
  bool allowsKeyboardFocus{false};
  bool acceptsFirstMouse() const override { return true; }
  bool needsPanelToBecomeKey() const { return allowsKeyboardFocus; }
};

class RuntimeFloatingPanel : public RuntimeSurfacePanel, public std::enable_shared_from_this<RuntimeFloatingPanel> {
 public:
  using SettleWait = std::function<platform::Task<void>(double seconds)>;

  static std::shared_ptr<RuntimeFloatingPanel> make(bool allowsKeyboardFocus, SettleWait settleWait = {},
                                                    std::uint64_t collectionBehavior = kRuntimeSurfaceCollectionBehavior);

  bool allowsKeyboardFocus() const { return allowsKeyboardFocus_; }
  int generation() const { return generation_; }

  // Fits the panel to its canvas's hosted view, places it on `screen` and shows it (fading in when it
  // was hidden); false, with nothing changed, when the content view is not a canvas.
  bool fitContent(double topInset, const platform::Screen& screen);
  // Carries a capsule of `width`: grows at once, shrinks after the content's spring has settled.
  void setCapsuleWidth(double width);
  // Fades out and orders out, unless shown again meanwhile.
  void dismiss();

  // Delivers a mouse event through the window; a left press makes a focus-allowing panel key before the
  // press is handled (the window does so for every press it receives), one that becomes key only if
  // needed only when its content wants keys.
  void sendMouse(const platform::ui::MouseEvent& event);

 protected:
  RuntimeFloatingPanel(bool allowsKeyboardFocus, SettleWait settleWait, std::uint64_t collectionBehavior);

 private:
  platform::Task<void> deferredShrink(std::weak_ptr<RuntimeFloatingPanel> weak, double seconds, int generation,
                                      double width, SettleWait wait);
  void setWidthKeepingCentre(double width);
  // True unless the panel becomes key only if needed and its content (a first-click hosting view) wants
  // no keys.
  bool contentNeedsKey() const;

  bool allowsKeyboardFocus_;
  SettleWait settleWait_;
  int generation_{0};
  int resizeGeneration_{0};
  WindowAlphaAnimator fader_;
};

// Escape closes a runtime surface while it is shown: an Escape sent to another application is heard
// through a global (listen-only) monitor, one sent to the program through a local monitor that consumes it.
class RuntimeEscapeKeyMonitor {
 public:
  static constexpr int kEscapeKeyCode = 53;

  // `panel` is the surface's window; `allowsModifiers` says whether Escape with Control, Option or
  // Command counts too. The program's own Escape acts (and is consumed) only while the panel exists and
  // no window of the program is key or the panel is; a monitor the platform declines is skipped.
  void start(std::weak_ptr<RuntimeSurfacePanel> panel, std::function<bool(std::uint64_t flags)> allowsModifiers,
             std::function<void()> onEscape);
  void stop();
  bool isRunning() const { return !monitors_.empty(); }

 private:
  std::vector<platform::Subscription> monitors_;
};

}  // namespace quillmere
