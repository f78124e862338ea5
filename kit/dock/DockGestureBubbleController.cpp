/*
 * Turns a request to show, swap or remove an action's bubble into a panel frame and animated
 * writes to the shared model. A show stores the placement, writes the start values, sets the
 * frame, brings the panel forward and posts the animation; a change reuses the stored placement,
 * so it depends on an earlier show. The frame is built in steps: content size, label lookup,
 * position, fit to the display, margin, then the flip to bottom-up coordinates. Two counters void
 * stale work: generation_ for appearing and ordering out, the model's content revision for
 * cross-fades.
 */
#include "kit/dock/DockGestureBubbleController.h"

#include <algorithm>
#include <cmath>

#include "core/appearance/AppearanceSettings.h"
#include "core/appearance/DesignTokensMetrics.h"
#include "core/services/ScreenUtility.h"
#include "kit/dock/DockIconPlacement.h"
#include "kit/overlays/OverlayServices.h"
#include "kit/overlays/RuntimeSurfacePanel.h"
#include "kit/windows/WindowUtil.h"
#include "platform/Platform.h"
#include "platform/appkit/RunningApplication.h"
#include "platform/appkit/Workspace.h"
#include "platform/cg/WindowList.h"
#include "platform/runloop/MainLoop.h"
#include "platform/ui/Transaction.h"

namespace quillmere {

namespace ui = platform::ui;
using platform::Platform;
using platform::Point;
using platform::Rect;
using platform::Size;

namespace {

constexpr const char* kDockBundleIdentifier = "com.apple.dock";
// The compact sizes repeat the constants the view draws with, because compact content is not
// measured. Changing one side alone would leave the panel sized for something other than what is
// drawn.
constexpr double kMedallionSide = 20;
constexpr double kMiniatureWidth = 46;
constexpr double kMiniatureHeight = 27.5;
constexpr double kLabelMaxHeight = 80;
constexpr double kLabelMaxWidth = 600;

// Both vertical flips measure from the top edge of the first screen. With no screens the height is
// 0, which avoids reading the front of an empty list.
double primaryHeight() {
  auto screens = OverlayPlatform::screens();
  return screens.empty() ? 0 : screens.front().frame.maxY();
}

ui::Animation animation(DockBubbleCurve curve, double duration) {
  switch (curve) {
    case DockBubbleCurve::easeIn: return ui::Animation::easeIn(duration);
    case DockBubbleCurve::easeInOut: return ui::Animation::easeInOut(duration);
    case DockBubbleCurve::easeOut:
    default: return ui::Animation::easeOut(duration);
  }
}

void withoutAnimation(const std::function<void()>& body) { ui::withTransaction(ui::Transaction::none(), body); }

}  // namespace

// ---- Panel ----------------------------------------------------------------------------------------------

DockGestureOverlayPanel::DockGestureOverlayPanel()
    : ui::Window(Rect{}, ui::kNonactivatingPanel, true, OverlayPlatform::windowBridge()) {
  setOpaque(false);
  setBackgroundColor(ui::Color::clear());
  // The bubble view draws its own shadow inside the clear margin, so a window shadow would add a
  // second one.
  setHasShadow(false);
  setIgnoresMouseEvents(true);
  setLevel(kLevel);
  setCollectionBehavior(kRuntimeSurfaceCollectionBehavior);
  // Keeps the panel up while another application is active.
  setHidesOnDeactivate(false);
  setMovable(false);
  setRuntimeSurface(true);
}

// Flips the bottom-up pointer position: with a primary height of 900, a pointer at y 100 gives
// 800. Having no size, the rectangle has the pointer itself as its centre, which is the point the
// display lookup tests.
Rect currentPointerLocation() {
  const Point p = OverlayPlatform::mouseLocation();
  return Rect{p.x, primaryHeight() - p.y, 0, 0};
}

// ---- Controller -----------------------------------------------------------------------------------------

std::shared_ptr<DockGestureBubbleController> DockGestureBubbleController::make() {
  // The constructor is private, so std::make_shared cannot reach it. Shared ownership is required:
  // without it weak_from_this would be empty and every deferred step would do nothing.
  return std::shared_ptr<DockGestureBubbleController>(new DockGestureBubbleController());
}

DockGestureBubbleController::DockGestureBubbleController()
    : panel_(std::make_unique<DockGestureOverlayPanel>()),
      model_(std::make_shared<DockGestureBubbleModel>()),
      measuringView_(std::make_unique<ui::HostingView>(ui::View(DockGestureBubbleContentView{}))) {}

DockGestureBubbleController::~DockGestureBubbleController() = default;

void DockGestureBubbleController::show(const ActionID& action, std::optional<Rect> iconFrame, bool centresOnCard,
                                       DockOrientation orientation, bool reduceMotion) {
  // Taking a new number first voids an appear still queued by an earlier show and the order-out of
  // a dismiss still running.
  const std::uint64_t generation = ++generation_;
  const Rect frame = iconFrame ? *iconFrame : currentPointerLocation();
  auto display = displayBounds(frame, displayBoundsList());
  // Only an empty screen list ends here, since displayBounds otherwise falls back to the first
  // display. placement_ then keeps its former value.
  if (!display) return;
  placement_ = Placement{frame, centresOnCard, orientation, *display};
  const AppearanceSettings appearance = Appearance::current();
  const double duration = reduceMotion ? DesignTokens::Animation::reducedMotionDuration
                                       : appearance.dockBubble.appearDuration;
  // Under reduced motion the bubble starts at full size, so it only fades in.
  const double startScale = reduceMotion ? 1 : appearance.dockBubble.appearScale;
  if (!hostingView_) {
    auto hosting = std::make_unique<ui::HostingView>(ui::View(DockGestureBubbleView{model_}));
    hostingView_ = hosting.get();
    panel_->setContentView(std::move(hosting));
  }
  // The start values are written without animation and before the panel comes forward, so the
  // bubble does not flash up with the scale and opacity of its last use.
  withoutAnimation([&] {
    DockBubbleAnchor anchor = DockBubbleAnchor::center;
    // Beside the Dock the bubble grows from the edge that faces it: with the Dock on the left,
    // that is the leading edge.
    if (!centresOnCard) {
      anchor = orientation == DockOrientation::left    ? DockBubbleAnchor::leading
               : orientation == DockOrientation::right ? DockBubbleAnchor::trailing
                                                       : DockBubbleAnchor::bottom;
    }
    model_->anchor.set(anchor);
    model_->centresOnCard.set(centresOnCard);
    model_->reset(action);
    model_->scale.set(startScale);
    model_->opacity.set(0);
  });
  auto panelFrame = bubbleFrame(action);
  if (!panelFrame) return;
  panel_->setFrame(*panelFrame, true);
  panel_->orderFrontRegardless();
  std::weak_ptr<DockGestureBubbleController> weak = weak_from_this();
  // Posted rather than run here, so that the start values stand as a state of their own for the
  // animation to leave from.
  OverlayPlatform::post([weak, generation, duration] {
    auto self = weak.lock();
    if (!self || self->generation_ != generation) return;
    auto model = self->model_;
    ui::withAnimation(ui::Animation::easeOut(duration), [&] {
      model->scale.set(1);
      model->opacity.set(1);
    });
  });
}

void DockGestureBubbleController::change(const ActionID& action, bool reduceMotion) {
  // The panel is still visible while a dismiss fades, so a change can arrive then. It leaves
  // generation_ alone, and the dismiss still orders the panel out.
  if (!panel_->isVisible()) return;
  auto frame = bubbleFrame(action);
  if (!frame) return;
  const double duration = reduceMotion ? DesignTokens::Animation::reducedMotionDuration
                                       : Appearance::current().dockBubble.contentChangeDuration;
  // The view layer has no animated window frames: the panel takes its new frame at once either way.
  panel_->setFrame(*frame, true);
  std::int64_t revision = 0;
  withoutAnimation([&] { revision = model_->beginTransition(action); });
  std::weak_ptr<DockGestureBubbleController> weak = weak_from_this();
  // The revision ties both later steps to this cross-fade: if changes 7 and 8 follow closely, the
  // steps of 7 find 8 in the model and do nothing. The completion holds the model itself, so it
  // can clear the outgoing action even after the controller is gone.
  OverlayPlatform::post([weak, revision, duration] {
    auto self = weak.lock();
    if (!self) return;
    auto model = self->model_;
    ui::withAnimation(
        ui::Animation::easeInOut(duration), [&] { model->revealIncoming(revision); },
        [model, revision] { withoutAnimation([&] { model->clearOutgoing(revision); }); });
  });
}

void DockGestureBubbleController::dismiss(DockBubbleCurve curve, double scale, double duration) {
  if (!panel_->isVisible()) return;
  // If this dismiss takes number 6 and a show then takes 7, the completion finds 7 and leaves the
  // panel up.
  const std::uint64_t generation = ++generation_;
  std::weak_ptr<DockGestureBubbleController> weak = weak_from_this();
  auto model = model_;
  ui::withAnimation(
      animation(curve, duration),
      [&] {
        model->scale.set(scale);
        model->opacity.set(0);
      },
      [weak, generation] {
        auto self = weak.lock();
        if (self && self->generation_ == generation) self->panel_->orderOut();
      });
}

void DockGestureBubbleController::hideImmediately() {
  ++generation_;
  withoutAnimation([&] { model_->opacity.set(0); });
  panel_->orderOut();
}

// Requires placement_ to be set; bubbleFrame checks it before calling. The style is chosen by the
// same function the view uses, so size and drawing agree.
Size DockGestureBubbleController::contentSize(const ActionID& action) {
  switch (contentStyle(action, placement_->centresOnCard)) {
    case DockGestureBubbleContentStyle::medallion: return {kMedallionSide, kMedallionSide};
    case DockGestureBubbleContentStyle::miniature: return {kMiniatureWidth, kMiniatureHeight};
    case DockGestureBubbleContentStyle::standard:
    default: {
      // Measures in a view of its own, leaving the displayed content untouched. The result
      // includes the card's padding, and rounding up keeps a fraction from being cut off: 99.2
      // becomes 100.
      measuringView_->setRootView(ui::View(DockGestureBubbleContentView{action, false, true}));
      const Size fitting = measuringView_->fittingSize();
      return {std::ceil(fitting.width), std::ceil(fitting.height)};
    }
  }
}

Rect DockGestureBubbleController::bubbleRect(Size size, const Placement& placement, const std::optional<Rect>& label) {
  const Rect& icon = placement.iconFrame;
  // Centring puts half the size on either side of the icon's middle: a 46-point miniature on a
  // card with midX 500 starts at x 477.
  const Point origin = placement.centresOnCard
                           ? Point{icon.midX() - size.width / 2, icon.midY() - size.height / 2}
                           : DockIconPlacement::besideIcon(size, placement.orientation, icon, label);
  return DockIconPlacement::insideDisplay(origin, size, placement.displayBounds);
}

// Looks the label up afresh on each call, so a change follows a label that has moved or gone. With
// a primary height of 1000, a 100 x 67 bubble at (500, 800) grows to 148 x 115 at (476, 776); its
// bottom edge is 891, so the converted y is 109.
std::optional<Rect> DockGestureBubbleController::bubbleFrame(const ActionID& action) {
  if (!placement_) return std::nullopt;
  std::optional<Rect> label;
  if (!placement_->centresOnCard) label = dockLabelFrame(placement_->orientation, placement_->iconFrame);
  const Rect r = bubbleRect(contentSize(action), *placement_, label);
  const Rect grown{r.minX() - kPanelMargin, r.minY() - kPanelMargin, r.width() + 2 * kPanelMargin,
                   r.height() + 2 * kPanelMargin};
  return Rect{grown.minX(), primaryHeight() - grown.maxY(), grown.width(), grown.height()};
}

// Answers none without a platform, a workspace or a running Dock process, and the bubble is then
// placed without regard to a label.
std::optional<Rect> DockGestureBubbleController::dockLabelFrame(DockOrientation orientation, const Rect& iconFrame) {
  if (!Platform::installed() || !Platform::current().workspace) return std::nullopt;
  std::vector<pid_t> dockPids;
  for (const auto& app : Platform::current().workspace->runningApplications(kDockBundleIdentifier))
    if (app) dockPids.push_back(app->processIdentifier());
  if (dockPids.empty()) return std::nullopt;
  // Only the Dock's entries are read of the whole list.
  return pickDockLabelFrame(WindowUtil::windowFramesOf(dockPids, platform::WindowListOption::onScreenOnly, platform::kNullWindowID),
                            orientation, iconFrame);
}

std::optional<Rect> DockGestureBubbleController::pickDockLabelFrame(const std::vector<Rect>& candidates,
                                                                    DockOrientation orientation, const Rect& icon) {
  std::optional<Rect> best;
  for (const Rect& r : candidates) {
    // The size limits drop the Dock's larger windows, and empty frames are dropped too. Both
    // limits are exclusive: a height of exactly 80 is rejected.
    if (!(r.height() < kLabelMaxHeight && r.width() < kLabelMaxWidth) || r.width() <= 0 || r.height() <= 0) continue;
    bool outer = false;
    double key = 0;
    switch (orientation) {
      case DockOrientation::left:
        // A label must overlap the icon along the Dock's length and lie beyond the icon's middle,
        // away from the Dock's screen edge. The key grows as the label gets nearer: for a left
        // Dock, frames starting at x 70 and 120 have keys -70 and -120, so the first wins.
        outer = r.maxY() > icon.minY() && r.minY() < icon.maxY() && r.minX() >= icon.midX();
        key = -r.minX();
        break;
      case DockOrientation::right:
        outer = r.maxY() > icon.minY() && r.minY() < icon.maxY() && r.maxX() <= icon.midX();
        key = r.maxX();
        break;
      case DockOrientation::bottom:
      default:
        outer = r.maxX() > icon.minX() && r.minX() < icon.maxX() && r.maxY() <= icon.midY();
        key = r.maxY();
        break;
    }
    if (!outer) continue;
    if (!best) {
      best = r;
      continue;
    }
    const double bestKey = orientation == DockOrientation::left    ? -best->minX()
                           : orientation == DockOrientation::right ? best->maxX()
                                                                   : best->maxY();
    // The strict comparison keeps the earlier candidate on a tie. The key of the best frame is
    // worked out by the same rule per side as above, so the two must change together.
    if (key > bestKey) best = r;
  }
  return best;
}

std::vector<Rect> DockGestureBubbleController::displayBoundsList() {
  std::vector<Rect> out;
  for (const auto& screen : OverlayPlatform::screens()) out.push_back(ScreenGeometry::globalFrame(screen));
  return out;
}

// Tests the centre, so a frame across two displays belongs to the one holding its middle. A centre
// outside every display falls back to the first in the list.
std::optional<Rect> DockGestureBubbleController::displayBounds(const Rect& containing, const std::vector<Rect>& displays) {
  if (displays.empty()) return std::nullopt;
  const Point centre{containing.midX(), containing.midY()};
  for (const Rect& d : displays)
    if (d.contains(centre)) return d;
  return displays.front();
}

}  // namespace quillmere
