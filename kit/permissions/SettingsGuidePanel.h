// SettingsGuidePanel: the floating panel of the guided grant flow, hung under the System Settings window
// and clamped to its screen. It never takes keyboard focus or activates the program, joins every desktop and
// full-screen space, and reports every click on it (onInteraction) so that its owner keeps System Settings
// in front. From a launch rectangle it is first shown over that rectangle and flies to its place on an arc.
//
//   SettingsGuidePanel panel(PermissionFlowPanelView{...}, [&] { keepSettingsInFront(); });
//   panel.setFrame(panel.guideFrame(settingsFrame));
//   panel.fly(launchRect, settingsFrame);     // 0.65 s, one frame every 1/60 s of the main loop's clock
//
// The flight reads `now` (the main loop's uptime by default) at each tick, so late ticks never stretch it.
// Main thread.
#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "platform/runloop/MainLoop.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewHost.h"
#include "platform/ui/Window.h"

namespace quillmere {

class SettingsGuidePanel final : public platform::ui::Window {
 public:
  using Rect = platform::Rect;

  static constexpr double initialWidth = 485;
  static constexpr double minimumHeight = 92;
  static constexpr double measuringHeightLimit = 2000;
  static constexpr double sidebarOffset = 224;
  static constexpr double minimumWidth = 260;
  static constexpr double screenMargin = 10;
  static constexpr double flightDuration = 0.65;
  static constexpr double flightFrameInterval = 1.0 / 60.0;
  static constexpr double flightStartAlpha = 0.9;
  static constexpr double flightStartScale = 0.6;

  SettingsGuidePanel(platform::ui::View rootView, std::function<void()> onInteraction);
  ~SettingsGuidePanel() override;

  std::function<bool()> prefersReducedMotion;
  // Seconds on the flight's clock.
  std::function<double()> now;

  // Where the panel hangs for a System Settings window frame (AppKit coordinates).
  Rect guideFrame(const Rect& settingsFrame);
  // Shown over the launch rectangle while System Settings is not yet found.
  void showNearLaunchRect(const Rect& launchRect);
  void fly(const Rect& launchRect, const Rect& settingsFrame);
  void cancelFlight();
  bool isFlying() const { return flight_.has_value(); }
  // A running flight lands here instead (System Settings moved during it).
  void retargetFlight(const Rect& end) {
    if (flight_) flight_->end = end;
  }
  void advanceFlight();

  // The screen's visible frame holding the rectangle; the rectangle itself on no screen.
  static Rect screenFrame(const Rect& rect);
  static Rect flightFrame(const Rect& from, const Rect& to, double progress);
  // The content's height for a width, never below the minimum.
  double contentHeight(double width);

  // ---- Window behaviour
  bool canBecomeKeyWindow() const override { return false; }
  void mouseDownWillBeHandled(const platform::ui::MouseEvent& event) override;
  void makeKeyAndOrderFront() override;
  void close() override;

 private:
  struct Flight {
    Rect start;
    Rect end;
    double startTime{0};
  };

  std::function<void()> onInteraction_;
  std::unique_ptr<platform::ui::ViewHost> measuringHost_;
  std::optional<Flight> flight_;
  platform::ScopedTimer flightTimer_;
  std::shared_ptr<SettingsGuidePanel*> self_{std::make_shared<SettingsGuidePanel*>(this)};
};

}  // namespace quillmere
