/*
 * Sizes the preview grid, picks the display and runs the panel that shows the cards beside a Dock
 * icon. show stores a placement, relayout turns it and the model's grid into a window frame, and
 * hide forgets both and fades the window out. Layout is done in global top-left coordinates and
 * flipped to bottom-left only for the window frame. A generation counter, raised by hide and by a
 * show that has a surface, tells delayed steps whether they are still current.
 */
#include "kit/dock/DockPreviewPanel.h"

#include <algorithm>
#include <cmath>

#include "core/appearance/AppearanceSettings.h"
#include "core/appearance/DesignTokensMetrics.h"
#include "core/appearance/DesignTokensTypography.h"
#include "core/services/ScreenUtility.h"
#include "kit/dock/DockIconPlacement.h"
#include "kit/dock/DockPreviewView.h"
#include "kit/overlays/OverlayServices.h"
#include "kit/overlays/RuntimeSurfacePanel.h"
#include "platform/runloop/MainLoop.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Transaction.h"

namespace quillmere {

namespace ui = platform::ui;
using platform::Point;
using platform::Rect;
using platform::Size;

namespace {

double primaryMaxY() {
  auto screens = OverlayPlatform::screens();
  return screens.empty() ? 0 : screens.front().frame.maxY();
}

}  // namespace

// ---- Style, grid, display -----------------------------------------------------------------------------

double DockPreviewStyle::titleRowHeight() {
  // The 14 points apply only when the type token sets no line height.
  return DesignTokens::Typography::captionRegular.lineHeight.value_or(14);
}

// Each cell carries its own spacing, so the spacing is counted once per column and per row.
// fitting uses the same sums; if the two differ, a grid judged to fit could produce a panel over
// the budget.
Size DockPreviewGrid::contentSize() const {
  const double inset = 2 * DockPreviewStyle::contentInset;
  return Size{columns * (thumbnailSlot.width + DockPreviewStyle::cellSpacing) + inset,
              rows * (thumbnailSlot.height + DockPreviewStyle::titleBand() + DockPreviewStyle::cellSpacing) + inset};
}

DockPreviewGrid DockPreviewGrid::fitting(int windowCount, DockOrientation orientation, Size visibleSize) {
  // At least one window is assumed, which keeps the upper bound of the clamps below from falling
  // under 1.
  const int n = std::max(windowCount, 1);
  const double budgetWidth = 0.8 * visibleSize.width;
  const double budgetHeight = 0.8 * visibleSize.height;
  const double inset = 2 * DockPreviewStyle::contentInset;
  // Rounds up, so 5 windows in 2 columns need (5 + 1) / 2 = 3 rows.
  auto ceilDiv = [](int a, int b) { return (a + b - 1) / b; };
  DockPreviewGrid grid;
  for (double k : scaleSteps) {
    // Slots are whole points: the 0.7 step gives 101x63 from 100.8x63.
    const Size slot{std::round(144 * k), std::round(90 * k)};
    const double cellWidth = slot.width + DockPreviewStyle::cellSpacing;
    const double cellHeight = DockPreviewStyle::titleBand() + slot.height + DockPreviewStyle::cellSpacing;
    int columns = 1, rows = 1;
    if (orientation == DockOrientation::bottom) {
      // A bottom Dock fills the width first. With room for 3 cells, 5 windows give 3 columns and 2
      // rows. On a tiny display the quotient can be 0 or negative, and the clamp still yields one
      // column.
      const double fit = std::floor((budgetWidth - inset) / cellWidth);
      columns = static_cast<int>(std::clamp(fit, 1.0, static_cast<double>(n)));
      rows = ceilDiv(n, columns);
    } else {
      // A Dock at the side fills the height first. Rows are then recomputed from the columns,
      // because the cards are laid out row by row: with room for 4 cells down, 9 windows need 3
      // columns, and those need only 3 rows.
      const double fit = std::floor((budgetHeight - inset) / cellHeight);
      const int perColumn = static_cast<int>(std::clamp(fit, 1.0, static_cast<double>(n)));
      columns = ceilDiv(n, perColumn);
      rows = ceilDiv(n, columns);
    }
    grid = DockPreviewGrid{columns, rows, slot};
    // Both sides are tested, since only one was used to choose the counts and the clamp to 1 can
    // overflow even that one.
    if (columns * cellWidth + inset <= budgetWidth && rows * cellHeight + inset <= budgetHeight) return grid;
  }
  return grid;  // the smallest step, although it overflows
}

// The icon's centre decides, then the pointer, then the first display in the list, so the result
// is empty only when the list is.
std::optional<DockPreviewDisplay> DockPreviewDisplay::pick(const Rect& iconFrame, Point pointer,
                                                           const std::vector<DockPreviewDisplay>& displays) {
  const Point centre = iconFrame.center();
  for (const auto& d : displays) {
    if (d.frame.contains(centre)) return d;
  }
  for (const auto& d : displays) {
    if (d.frame.contains(pointer)) return d;
  }
  if (displays.empty()) return std::nullopt;
  return displays.front();
}

std::vector<DockPreviewDisplay> DockPreviewDisplay::current() {
  const auto screens = OverlayPlatform::screens();
  std::vector<DockPreviewDisplay> result;
  if (screens.empty()) return result;
  // The top of the first screen is the zero line of top-left coordinates. If it is at 900 and a
  // visible frame ends at 875, that frame starts 25 points down.
  const double h = screens.front().frame.maxY();
  for (const platform::Screen& screen : screens) {
    const Rect& v = screen.visibleFrame;
    result.push_back(DockPreviewDisplay{ScreenGeometry::globalFrame(screen), Rect{v.minX(), h - v.maxY(), v.width(), v.height()},
                                        screen.backingScaleFactor});
  }
  return result;
}

// ---- Panel --------------------------------------------------------------------------------------------

DockPreviewPanel::DockPreviewPanel() : ui::Window(Rect{}, ui::kNonactivatingPanel, true, OverlayPlatform::windowBridge()) {
  setOpaque(false);
  setBackgroundColor(ui::Color::clear());
  setHasShadow(false);
  setLevel(kLevel);
  setCollectionBehavior(kRuntimeSurfaceCollectionBehavior);
  setHidesOnDeactivate(false);
  setMovable(false);
  setRuntimeSurface(true);
}

const ui::Color& DockPreviewPanel::miniatureTopColor() {
  static const ui::Color color = ui::Color::dynamic(ui::Color::rgb8(233, 235, 240), ui::Color::rgb8(59, 62, 69));
  return color;
}
const ui::Color& DockPreviewPanel::miniatureBottomColor() {
  static const ui::Color color = ui::Color::dynamic(ui::Color::rgb8(218, 221, 228), ui::Color::rgb8(43, 45, 51));
  return color;
}
const ui::Color& DockPreviewPanel::miniatureShadowColor() {
  static const ui::Color color = ui::Color::dynamic(ui::Color::gray(0, 0.18), ui::Color::gray(0, 0.4));
  return color;
}

// The surface keeps only a reference to the panel, so the panel must outlive it.
LiveDockPreviewPanelSurface::LiveDockPreviewPanelSurface(DockPreviewPanel& panel, std::shared_ptr<DockPreviewModel> model)
    : panel_(panel) {
  auto hosting = std::make_unique<RuntimeFirstMouseHostingView>(ui::View(DockPreviewView{std::move(model)}));
  hosting->allowsKeyboardFocus = false;
  panel_.setContentView(std::move(hosting));
}

// ---- Controller ---------------------------------------------------------------------------------------

std::shared_ptr<DockPreviewPanelController> DockPreviewPanelController::make(std::shared_ptr<DockPreviewModel> model,
                                                                             bool rendersWindows) {
  // Left empty when no windows are rendered; surface() then yields null, and the controller tracks
  // only the shown flag and the layout.
  MakeSurface makeSurface;
  if (rendersWindows) {
    makeSurface = [](DockPreviewPanel& panel, std::shared_ptr<DockPreviewModel> m) -> std::unique_ptr<DockPreviewPanelSurface> {
      return std::make_unique<LiveDockPreviewPanelSurface>(panel, std::move(m));
    };
  }
  return std::shared_ptr<DockPreviewPanelController>(new DockPreviewPanelController(std::move(model), std::move(makeSurface)));
}

DockPreviewPanelController::DockPreviewPanelController(std::shared_ptr<DockPreviewModel> model, MakeSurface makeSurface)
    : model_(std::move(model)), makeSurface_(std::move(makeSurface)) {}

DockPreviewPanelController::~DockPreviewPanelController() {
  fader_.reset();  // before the panel it animates
}

DockPreviewPanel& DockPreviewPanelController::panel() {
  // The panel and its fader are created together on first use, so code that has obtained a surface
  // through panel() can use fader_ without a check.
  if (!panel_) {
    panel_ = std::make_unique<DockPreviewPanel>();
    fader_ = std::make_unique<WindowAlphaAnimator>(*panel_);
  }
  return *panel_;
}

DockPreviewPanelSurface* DockPreviewPanelController::surface() {
  // A null result is remembered as well, so the surface is made or declined only once.
  if (!surface_) {
    surface_ = makeSurface_ ? makeSurface_(panel(), model_) : nullptr;
  }
  return surface_->get();
}

// Stays true while a hide is fading, because the window is ordered out only when the fade ends.
bool DockPreviewPanelController::isVisible() {
  if (DockPreviewPanelSurface* s = surface()) return s->panel().isVisible();
  return isShownWithoutRendering_;
}

Rect DockPreviewPanelController::containerFrame(Size content, const Placement& placement) {
  const Point origin =
      DockIconPlacement::besideIcon(content, placement.orientation, placement.iconFrame, placement.tooltipFrame);
  // Applied last, so staying inside the display wins over the position beside the icon.
  return DockIconPlacement::insideDisplay(origin, content, placement.displayBounds);
}

Rect DockPreviewPanelController::panelFrame(const Rect& container, double maxY) {
  // The window is larger than the container by the shadow margin on every side. With a margin of
  // 20 and maxY 900, a 300x200 container at (100, 600) grows to 340x240 at (80, 580), and its
  // bottom-left y is 900 - 820 = 80.
  const Rect grown = container.insetBy(-DockPreviewStyle::shadowMargin, -DockPreviewStyle::shadowMargin);
  return Rect{grown.minX(), maxY - (grown.minY() + grown.height()), grown.width(), grown.height()};
}

void DockPreviewPanelController::relayout() {
  // Without a placement, before the first show or after a hide, nothing moves. Otherwise the
  // model's grid must already be up to date, as the size comes from it.
  if (!placement_) return;
  containerFrame_ = containerFrame(model_->grid.peek().contentSize(), *placement_);
  if (DockPreviewPanelSurface* s = surface()) s->panel().setFrame(panelFrame(*containerFrame_, primaryMaxY()), true);
}

void DockPreviewPanelController::show(const Rect& iconFrame, DockOrientation orientation, const Rect& displayBounds,
                                      const std::optional<Rect>& tooltipFrame, bool reduceMotion) {
  placement_ = Placement{iconFrame, orientation, displayBounds, tooltipFrame};
  DockPreviewPanelSurface* s = surface();
  if (!s) {
    isShownWithoutRendering_ = true;
    relayout();
    return;
  }
  // Makes the completion of a fade-out still under way stale, so it cannot order out the window
  // being shown.
  const std::uint64_t generation = ++generation_;
  DockPreviewPanel& window = s->panel();
  const AppearanceSettings appearance = Appearance::current();
  // A visible window is only moved if it is already heading for full opacity. If it was fading
  // out, it skips the reset below and goes on to fade back in.
  if (window.isVisible()) {
    relayout();
    if (targetAlpha_ == 1) return;  // shown, or fading in
  } else {
    // Opacity, scale and frame are set before the window is ordered front, so it doesn't flash at
    // its old place or at full strength. The empty transaction makes the scale jump to its start
    // value instead of animating there.
    fader_->stop();
    window.setAlphaValue(0);
    ui::withTransaction(ui::Transaction::none(), [&] {
      model_->scale.set(reduceMotion ? 1.0 : appearance.dockPreview.appearScale);
    });
    relayout();
  }
  window.orderFrontRegardless();
  targetAlpha_ = 1;
  const double duration = reduceMotion ? DesignTokens::Animation::reducedMotionDuration : appearance.dockPreview.appearDuration;
  const auto& curve = appearance.dockPreview.fadeCurve;
  fader_->animate(1, duration, curve.timingFunction());
  // With reduced motion the scale is already 1, so only the fade runs.
  if (model_->scale.peek() != 1) {
    // The posted step holds the controller weakly and does nothing if it has been destroyed by
    // then.
    std::weak_ptr<DockPreviewPanelController> weak = weak_from_this();
    OverlayPlatform::post([weak, generation, duration, curve] {
      auto self = weak.lock();
      if (!self || self->generation_ != generation) return;
      auto model = self->model_;
      ui::withAnimation(ui::Animation::timingCurve(curve.c1x, curve.c1y, curve.c2x, curve.c2y, duration),
                        [&] { model->scale.set(1.0); });
    });
  }
}

void DockPreviewPanelController::hide(bool animated, bool reduceMotion) {
  const std::uint64_t generation = ++generation_;
  // Dropping the placement now turns relayout into a no-op during the fade, so the panel fades
  // where it stands.
  containerFrame_.reset();
  placement_.reset();
  DockPreviewPanelSurface* s = surface();
  if (!s) {
    isShownWithoutRendering_ = false;
    model_->resetTransientState();
    return;
  }
  // Lets a show that arrives during the fade see that it must reverse it.
  targetAlpha_ = 0;
  DockPreviewPanel& window = s->panel();
  if (window.isVisible() && animated) {
    const AppearanceSettings appearance = Appearance::current();
    const double duration =
        reduceMotion ? DesignTokens::Animation::reducedMotionDuration : appearance.dockPreview.dismissDuration;
    std::weak_ptr<DockPreviewPanelController> weak = weak_from_this();
    // The transient state is cleared only in finishHide, so the thumbnails stay on the cards until
    // the fade is over.
    fader_->animate(0, duration, appearance.dockPreview.fadeCurve.timingFunction(), [weak, generation] {
      if (auto self = weak.lock()) self->finishHide(generation);
    });
    return;
  }
  // An immediate hide, or one of a window not on screen, ends here. An earlier fade is stopped
  // first so that it can't go on changing the opacity set next.
  fader_->stop();
  window.setAlphaValue(0);
  window.orderOut();
  model_->resetTransientState();
}

void DockPreviewPanelController::finishHide(std::uint64_t generation) {
  if (generation_ != generation) return;  // shown again since the hide began
  if (DockPreviewPanelSurface* s = surface()) s->panel().orderOut();
  model_->resetTransientState();
}

}  // namespace quillmere
