// The Dock gesture bubble on screen: DockGestureOverlayPanel, the click-through panel that carries it, and
// DockGestureBubbleController, which places the bubble beside a Dock icon (on the Dock's side, clear of
// the Dock's own name label) or centred on a card, keeps it 8 points inside its display, and runs the
// appear, content-change and dismiss animations. Positions are global top-left until the panel frame is
// converted to AppKit coordinates.
//
// Deferred steps (the appear animation, a dismiss's order-out) hold the controller weakly and act only
// while their generation is current, so a show after a dismiss keeps the panel up and an appear queued
// before a hide never brings the bubble back. Main thread.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "kit/dock/DockGestureBubbleView.h"
#include "kit/vocabulary/ActionID.h"
#include "kit/windows/DockLayout.h"
#include "platform/foundation/Geometry.h"
#include "platform/ui/PlatformView.h"
#include "platform/ui/Window.h"

namespace quillmere {

// A borderless, non-activating panel at level 999 that ignores the mouse, joins every space (collection
// behaviour 345), draws no window shadow and never becomes key or main.
class DockGestureOverlayPanel : public platform::ui::Window {
 public:
  static constexpr int kLevel = 999;
  DockGestureOverlayPanel();
  bool canBecomeKeyWindow() const override { return false; }
  bool canBecomeMainWindow() const override { return false; }
};

enum class DockBubbleCurve : std::uint8_t { easeOut, easeIn, easeInOut };

// The pointer as a zero-size rectangle in global top-left coordinates.
platform::Rect currentPointerLocation();

class DockGestureBubbleController : public std::enable_shared_from_this<DockGestureBubbleController> {
 public:
  struct Placement {
    platform::Rect iconFrame;
    bool centresOnCard{false};
    DockOrientation orientation{DockOrientation::bottom};
    platform::Rect displayBounds;
  };

  static constexpr double kPanelMargin = 24;  // the view's padding around the bubble

  static std::shared_ptr<DockGestureBubbleController> make();
  ~DockGestureBubbleController();
  DockGestureBubbleController(const DockGestureBubbleController&) = delete;
  DockGestureBubbleController& operator=(const DockGestureBubbleController&) = delete;

  // Shows `action` by `iconFrame` (the pointer when none) on the display that holds it.
  void show(const ActionID& action, std::optional<platform::Rect> iconFrame, bool centresOnCard,
            DockOrientation orientation, bool reduceMotion);
  // Replaces the content under the current placement; nothing while the panel is hidden.
  void change(const ActionID& action, bool reduceMotion);
  // Animates the bubble away, then orders the panel out unless a newer show came.
  void dismiss(DockBubbleCurve curve, double scale, double duration);
  void hideImmediately();

  // The panel frame (AppKit coordinates) of a bubble for `action` under the current placement.
  std::optional<platform::Rect> bubbleFrame(const ActionID& action);
  // The frame of the bubble itself (global top-left, before the margin and the conversion) for a size.
  static platform::Rect bubbleRect(platform::Size size, const Placement& placement,
                                   const std::optional<platform::Rect>& dockLabel);

  // The Dock's small window nearest the icon on its outer side (the name label), from the window list.
  static std::optional<platform::Rect> dockLabelFrame(DockOrientation orientation, const platform::Rect& iconFrame);
  static std::optional<platform::Rect> pickDockLabelFrame(const std::vector<platform::Rect>& candidates,
                                                          DockOrientation orientation, const platform::Rect& iconFrame);
  // Each screen's display bounds (global top-left), in screen order.
  static std::vector<platform::Rect> displayBoundsList();
  static std::optional<platform::Rect> displayBounds(const platform::Rect& containing,
                                                     const std::vector<platform::Rect>& displays);

  DockGestureOverlayPanel& panel() { return *panel_; }
  const std::shared_ptr<DockGestureBubbleModel>& model() const { return model_; }
  const std::optional<Placement>& placement() const { return placement_; }
  std::uint64_t generation() const { return generation_; }

 private:
  DockGestureBubbleController();
  platform::Size contentSize(const ActionID& action);

  std::unique_ptr<DockGestureOverlayPanel> panel_;
  std::shared_ptr<DockGestureBubbleModel> model_;
  platform::ui::HostingView* hostingView_{nullptr};  // owned by the panel once set as its content view
  std::unique_ptr<platform::ui::HostingView> measuringView_;
  std::optional<Placement> placement_;
  std::uint64_t generation_{0};
};

}  // namespace quillmere
