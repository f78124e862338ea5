// The Dock preview panel on screen: DockPreviewPanel, the non-activating panel that carries the preview
// view; LiveDockPreviewPanelSurface, the panel with the view hosted in it; DockPreviewPanelController,
// which places the panel beside the hovered Dock icon (clear of the Dock's name label, 8 points inside the
// display), fades it in and out and runs the appear scale. Also the grid fitting and content size of
// DockPreviewGrid, the display choice and the drawing constants shared by the preview views.
//
// Rectangles are global top-left; only the panel frame is converted to AppKit coordinates. A controller
// made without rendering keeps all its state without any window (a test host). Deferred steps (fade
// completions, the queued scale animation) act only while the controller's generation is theirs.
// Main thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "kit/dock/DockPreviewModel.h"
#include "kit/overlays/WindowAlphaAnimator.h"
#include "kit/windows/DockLayout.h"
#include "platform/foundation/Geometry.h"
#include "platform/ui/Color.h"
#include "platform/ui/Window.h"

namespace quillmere {

// Fixed values of the preview views, defined once.
struct DockPreviewStyle {
  static constexpr double cardCornerRadius = 8;                   // the small corner token
  static constexpr double panelCornerRadius = cardCornerRadius + 10;  // concentric with the cards at the inset
  static constexpr double cardPadding = 6;
  static constexpr double cardSpacing = 6;
  static constexpr double contentInset = 10;  // between the background's edge and the cards
  static constexpr double shadowMargin = 24;  // around the background, for its shadow
  static constexpr double cellSpacing = 12;   // a cell's two card paddings
  // The caption style's line height (14 without one).
  static double titleRowHeight();
  // The title row and the spacing below it: 20 points.
  static double titleBand() { return titleRowHeight() + cardSpacing; }
};

// A non-activating, transparent, shadowless panel at level 999 that joins every space and never becomes
// key or main; it is never closed, only ordered out.
class DockPreviewPanel : public platform::ui::Window {
 public:
  static constexpr int kLevel = 999;
  static constexpr const char* kIdentifier = "dock.preview.panel";
  DockPreviewPanel();
  bool canBecomeKeyWindow() const override { return false; }
  bool canBecomeMainWindow() const override { return false; }

  static constexpr double cornerRadius = DockPreviewStyle::panelCornerRadius;
  static const platform::ui::Color& miniatureTopColor();
  static const platform::ui::Color& miniatureBottomColor();
  static const platform::ui::Color& miniatureShadowColor();
};

struct DockPreviewDisplay {
  platform::Rect frame;         // the whole display, global top-left
  platform::Rect visibleFrame;  // without menu bar and Dock, global top-left
  double backingScale{1};

  // The display holding the icon's centre, else the pointer's, else the first; none for no displays.
  static std::optional<DockPreviewDisplay> pick(const platform::Rect& iconFrame, platform::Point pointer,
                                                const std::vector<DockPreviewDisplay>& displays);
  // One per screen in screen order, converted against the first screen.
  static std::vector<DockPreviewDisplay> current();

  friend bool operator==(const DockPreviewDisplay&, const DockPreviewDisplay&) = default;
};

class DockPreviewPanelSurface {
 public:
  virtual ~DockPreviewPanelSurface() = default;
  virtual DockPreviewPanel& panel() = 0;
};

// The panel with the preview view hosted in a first-mouse hosting view that never sizes the window.
class LiveDockPreviewPanelSurface final : public DockPreviewPanelSurface {
 public:
  LiveDockPreviewPanelSurface(DockPreviewPanel& panel, std::shared_ptr<DockPreviewModel> model);
  DockPreviewPanel& panel() override { return panel_; }

 private:
  DockPreviewPanel& panel_;
};

class DockPreviewPanelController : public std::enable_shared_from_this<DockPreviewPanelController> {
 public:
  struct Placement {
    platform::Rect iconFrame;
    DockOrientation orientation{DockOrientation::bottom};
    platform::Rect displayBounds;
    std::optional<platform::Rect> tooltipFrame;
    friend bool operator==(const Placement&, const Placement&) = default;
  };
  using MakeSurface = std::function<std::unique_ptr<DockPreviewPanelSurface>(DockPreviewPanel&,
                                                                             std::shared_ptr<DockPreviewModel>)>;


  static std::shared_ptr<DockPreviewPanelController> make(std::shared_ptr<DockPreviewModel> model, bool rendersWindows);
  ~DockPreviewPanelController();
  DockPreviewPanelController(const DockPreviewPanelController&) = delete;
  DockPreviewPanelController& operator=(const DockPreviewPanelController&) = delete;

  void show(const platform::Rect& iconFrame, DockOrientation orientation, const platform::Rect& displayBounds,
            const std::optional<platform::Rect>& tooltipFrame, bool reduceMotion);
  // Re-places the content after the model's cards or grid changed.
  void relayout();
  void hide(bool animated, bool reduceMotion);

  // The panel, made on first use.
  DockPreviewPanel& panel();
  // The surface, computed once (none when nothing is rendered).
  DockPreviewPanelSurface* surface();
  // The surface's panel is on screen, or, without a surface, the controller marked itself shown.
  bool isVisible();

  const std::shared_ptr<DockPreviewModel>& model() const { return model_; }
  const std::optional<Placement>& placement() const { return placement_; }
  const std::optional<platform::Rect>& containerFrame() const { return containerFrame_; }
  bool isShownWithoutRendering() const { return isShownWithoutRendering_; }
  std::uint64_t generation() const { return generation_; }
  double targetAlpha() const { return targetAlpha_; }

  // Where the content's top-left corner goes (pure): beside the icon on the Dock's side, the label's
  // 8 points or the icon's 44 away, then kept 8 points inside the display.
  static platform::Rect containerFrame(platform::Size content, const Placement& placement);
  // The panel frame of a container: grown by the shadow margin, mirrored against `primaryMaxY`.
  static platform::Rect panelFrame(const platform::Rect& container, double primaryMaxY);

 private:
  DockPreviewPanelController(std::shared_ptr<DockPreviewModel> model, MakeSurface makeSurface);
  void finishHide(std::uint64_t generation);

  std::shared_ptr<DockPreviewModel> model_;
  std::unique_ptr<DockPreviewPanel> panel_;
  MakeSurface makeSurface_;
  std::optional<std::unique_ptr<DockPreviewPanelSurface>> surface_;
  std::unique_ptr<WindowAlphaAnimator> fader_;
  std::optional<Placement> placement_;
  std::uint64_t generation_{0};
  double targetAlpha_{0};
  std::optional<platform::Rect> containerFrame_;
  bool isShownWithoutRendering_{false};
};

}  // namespace quillmere
