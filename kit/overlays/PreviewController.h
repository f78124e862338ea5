// PreviewController: shows where a window would go before an action is applied: the preview surface flies
// from the pointer to the target frame, morphs when the pending action changes and fades out when the
// preview ends. Position, size and opacity are five damped springs (stiffness 170, damping 16, mass 1)
// stepped once a display refresh on the target screen's display link, which pauses as soon as they
// settle. Each client (the gesture executor, each palette panel, the shortcut manager) owns its own
// controller and so its own screen-sized, click-through panel, made on the first open and dropped when a
// fade-out ends. Identical actions within 1/60 s are dropped; moving to another screen bypasses that.
//
// Coordinates: the panel covers the target screen and is flipped, so surface frames are points from the
// screen's top-left; targets arrive in global top-left coordinates. Main thread; frames and
// screen-change notifications reach the controller through weak references.
#pragma once

#include <memory>
#include <optional>

#include "kit/execution/Action.h"
#include "kit/execution/FramePlanner.h"
#include "kit/overlays/PreviewSurface.h"
#include "kit/windows/Springs.h"
#include "kit/windows/Window.h"
#include "platform/appkit/Screens.h"
#include "platform/runloop/Subscription.h"

namespace quillmere {

// What the gesture executor and the palette's hover handler hold their preview through.
class PreviewControlling {
 public:
  virtual ~PreviewControlling() = default;
  virtual void open(const platform::Screen& screen, const WindowRef& window, const Action& layout,
                    std::optional<platform::Rect> originFrame) = 0;
  virtual void close() = 0;
  virtual void setAction(std::optional<Action> action, std::optional<PreviewPlan> plan, bool bypassesThrottle) = 0;
};

class PreviewController final : public PreviewControlling, public std::enable_shared_from_this<PreviewController> {
 public:
  static constexpr double minimumActionInterval = 1.0 / 60;
  static constexpr SpringConfiguration springConfiguration{170, 16};

  enum class StepOutcome { running, settled, finished };

  static std::shared_ptr<PreviewController> make();
  ~PreviewController() override;

  void open(const platform::Screen& screen, const WindowRef& window, const Action& layout,
            std::optional<platform::Rect> originFrame) override;
  void close() override;
  void setAction(std::optional<Action> action, std::optional<PreviewPlan> plan, bool bypassesThrottle) override;

  // One display frame: steps the springs and writes the surface's frame and alpha (pixel-snapped).
  void tick(double dt);
  // The semi-implicit Euler step of all five springs; finished is tested before settled, and a settled
  // set snaps to its targets.
  static StepOutcome stepSprings(RectSpring& frame, Spring& alpha, double dt);
  // A global top-left rectangle in the panel of `screen` (primary screen height `primaryHeight`).
  static platform::Rect panelRect(const platform::Rect& global, const platform::Rect& screenFrame, double primaryHeight);
  static platform::Point panelPoint(platform::Point appKitPoint, const platform::Rect& screenFrame, double primaryHeight);
  // The rectangle previewed without a window: presets at their unit rectangle, screen positions at half
  // the safe frame, other layouts the whole safe frame, anything else nothing.
  static platform::Rect windowlessTarget(const std::optional<Action>& action, const platform::Rect& safeFrame);

  void handleScreenParametersChange();

  // State, for tests and the simulator.
  bool hasPanel() const { return panel_ != nullptr; }
  platform::ui::Window* panelWindow() const { return panel_ ? &panel_->window() : nullptr; }
  PreviewSurfaceHostingView* surface() const { return surface_; }
  const std::optional<RectSpring>& frameSpring() const { return frameSpring_; }
  const std::optional<Spring>& alphaSpring() const { return alphaSpring_; }
  bool isPhysicsRunning() const { return isPhysicsRunning_; }
  const std::optional<platform::Screen>& screen() const { return screen_; }
  DisplayLinkDriver& displayLink() { return displayLink_; }

  // How the controller plans a window's preview (the action engine's planner by default).
  std::function<std::optional<PreviewPlan>(const Action&, const WindowRef&, const platform::Screen&,
                                           std::optional<platform::Rect>)>
      planPreview;

 private:
  PreviewController();
  void buildPanel(const platform::Screen& target);
  void startPhysics();
  void stopPhysics();
  void teardown();
  static Spring spring(double value, double target);
  RectSpring rectSpring(const platform::Rect& value, const platform::Rect& target) const;
  platform::Rect alignedScreenFrame(const platform::Screen& screen) const;

  std::unique_ptr<PreviewSurfacePanel> panel_;
  std::shared_ptr<PreviewViewModel> viewModel_;
  std::optional<platform::Screen> screen_;
  WindowRef window_;
  PreviewSurfaceHostingView* surface_{nullptr};  // owned by the panel's container
  double surfaceScale_{2.0};
  DisplayLinkDriver displayLink_;
  std::optional<RectSpring> frameSpring_;
  std::optional<Spring> alphaSpring_;
  bool isPhysicsRunning_{false};
  double lastActionTime_{0};
  std::optional<Action> lastLayout_;
  platform::Subscription screenParametersObserver_;
};

}  // namespace quillmere
