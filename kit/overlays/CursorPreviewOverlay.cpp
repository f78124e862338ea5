/*
 * Runs a click-through panel with one action card through a session: beginSession fixes the anchor
 * and cancels a pending hide, show rebuilds or merely moves the card, position places it on a
 * display, and dismiss ends the session with a fade. beginSession and show share the anchor and
 * isCursorHidden_, which pairs one hide of the pointer with one unhide. A fade-out ends in
 * performHide, which checks the panel's alpha first, because a new show may have brought the card
 * back meanwhile.
 */
#include "kit/overlays/CursorPreviewOverlay.h"

#include <algorithm>
#include <cstdio>

#include "core/services/DecimalText.h"
#include "core/appearance/AppearanceSettings.h"
#include "core/appearance/DesignTokensMetrics.h"
#include "core/appearance/MotionPreference.h"
#include "core/services/CursorHooks.h"
#include "core/services/Logger.h"
#include "core/services/PixelGrid.h"
#include "kit/library/store/LibraryRuntimeSnapshot.h"
#include "kit/overlays/OverlayServices.h"
#include "kit/ui/ActionView.h"
#include "platform/ui/Views.h"
#include "platform/ui/BodyContext.h"
#include "platform/ui/Node.h"

namespace quillmere {

namespace ui = platform::ui;
using platform::Point;
using platform::Rect;
using platform::Size;

namespace {

// Room for the card's shadows: per axis the larger |offset| + radius / 2 of the card and edge shadows.
Size shadowRoom() {
  namespace S = DesignTokens::Shadow;
  const double x = std::max(std::abs(S::cardOffset.width) + S::cardRadius / 2, std::abs(S::edgeOffset.width) + S::edgeRadius / 2);
  const double y = std::max(std::abs(S::cardOffset.height) + S::cardRadius / 2, std::abs(S::edgeOffset.height) + S::edgeRadius / 2);
  return {x, y};
}

// The action library's card: hovered, not selected, one accessibility element.
ui::View actionCard(const ActionViewDescriptor& descriptor, const ActionViewConfiguration& configuration) {
  return ActionView(descriptor, true, false, configuration, true);
}

}  // namespace

Size CursorPreviewOverlay::cardSize(OverlayMode mode) {
  return mode == OverlayMode::centered ? Size{88, 55} : Size{46, 27.5};
}

// The padding and the shadow room count on both sides. With a room of (6, 10), followMouse gives
// 46 + 24 + 12 = 82 by 27.5 + 24 + 20 = 71.5, and centered gives 124 by 99. The room is worked out
// once and kept.
Size CursorPreviewOverlay::panelSize(OverlayMode mode) {
  static const Size room = shadowRoom();
  const Size card = cardSize(mode);
  return {card.width + 2 * cardPadding + 2 * room.width, card.height + 2 * cardPadding + 2 * room.height};
}

Point CursorPreviewOverlay::centeredOrigin(Point c, const Rect& v, Size size) {
  auto axis = [](double centre, double size, double min, double max) {
    // For a width of 124 in a frame from 0 to 1000, a centre of 30 gives -32, raised to 0, and a
    // centre of 980 gives 918, lowered to 876. The inner max covers a frame smaller than the
    // panel: the origin then stays at min.
    return std::min(std::max(centre - size / 2, min), std::max(min, max - size));
  };
  return {axis(c.x, size.width, v.minX(), v.maxX()), axis(c.y, size.height, v.minY(), v.maxY())};
}

std::shared_ptr<CursorPreviewOverlay> CursorPreviewOverlay::make(CardView cardView) {
  auto overlay = std::shared_ptr<CursorPreviewOverlay>(new CursorPreviewOverlay(std::move(cardView)));
  // A panel moved to a display of another scale takes that display's pixel-aligned size and place. The
  // window posts where its bridge posts.
  if (auto* bridge = OverlayPlatform::windowBridge(); bridge && bridge->notifications()) {
    // The observer holds the overlay weakly, so it does not keep it alive. It is added here and
    // not in the constructor because a weak pointer needs the shared_ptr to exist first.
    std::weak_ptr<CursorPreviewOverlay> weak = overlay;
    overlay->backingObserver_ = bridge->notifications()->addObserver(
        ui::Window::kDidChangeBackingPropertiesNotification,
        [weak](const platform::Notification&) {
          if (auto self = weak.lock()) self->handleWindowBackingChanged();
        },
        overlay->panel_.get());
  }
  return overlay;
}

// fader_ is bound to *panel_, so panel_ must stay declared before it: it is then built first and
// destroyed last. The panel starts at the followMouse size; position resizes it when activeMode
// asks for another.
CursorPreviewOverlay::CursorPreviewOverlay(CardView cardView)
    : panel_(std::make_unique<ui::Window>(Rect{Point{0, 0}, panelSize(OverlayMode::followMouse)}, ui::kBorderless, true,
                                          OverlayPlatform::windowBridge())),
      cardView_(cardView ? std::move(cardView) : CardView(actionCard)),
      fader_(*panel_) {
  panel_->setBackgroundColor(ui::Color::clear());
  panel_->setOpaque(false);
  panel_->setHasShadow(false);
  panel_->setIgnoresMouseEvents(true);
  panel_->setCollectionBehavior(ui::collection::canJoinAllSpaces | ui::collection::transient);
  panel_->setContentView(std::make_unique<ui::PlatformView>(Rect{Point{0, 0}, panelSize(OverlayMode::followMouse)}));
  panel_->setLevel(kLevel);
  panel_->setHidesOnDeactivate(false);
  panel_->setRuntimeSurface(true);
}

CursorPreviewOverlay::~CursorPreviewOverlay() {
  delayedHide_.cancel();
  // The posted call captures nothing, since this object is gone by the time a queued call runs.
  if (isCursorHidden_) {
    // A pointer this overlay hid is never left hidden.
    OverlayPlatform::post([] { CursorVisibility::controller().unhide(); });
  }
}

double CursorPreviewOverlay::fadeDuration() const {
  return MotionPreference::reduceMotion() ? DesignTokens::Animation::reducedMotionDuration
                                          : Appearance::current().preview.cursorCardFadeDuration;
}

ui::UnitCurve CursorPreviewOverlay::fadeCurve() const {
  const AppearanceTimingCurve c = Appearance::current().preview.cursorCardFadeCurve;
  return ui::UnitCurve{c.c1x, c.c1y, c.c2x, c.c2y};
}

std::optional<platform::Screen> CursorPreviewOverlay::screenOf(Point p) const {
  for (const auto& s : OverlayPlatform::screens()) {
    const Rect& f = s.frame;
    // The test takes in the left and top edges and leaves out the right and bottom ones, so a
    // point on the border of two adjoining displays matches just one. With a frame from 0 to 900
    // in y, 900 is inside and 0 is not. A point on no display falls back to the main screen.
    if (p.x >= f.minX() && p.x < f.maxX() && p.y > f.minY() && p.y <= f.maxY()) return s;
  }
  return OverlayPlatform::mainScreen();
}

double CursorPreviewOverlay::scaleOf(const std::optional<platform::Screen>& screen) const {
  double scale = screen ? screen->backingScaleFactor : 0;
  // A missing screen or a scale of zero or less takes the main screen's scale; the result is at
  // least 1, whatever the screens report.
  if (scale <= 0) {
    if (auto main = OverlayPlatform::mainScreen()) scale = main->backingScaleFactor;
  }
  return std::max(scale, 1.0);
}

void CursorPreviewOverlay::updateFrame() {
  const Rect f = panel_->frame();
  // The scale comes from the display under the panel's middle, not the one under the pointer,
  // because the panel is resized where it stands.
  const PixelGrid grid(scaleOf(screenOf(Point{f.midX(), f.midY()})));
  const Size size = grid.alignedSize(panelSize(activeMode), nullptr);
  const Point origin = grid.alignedPoint(f.origin, nullptr);
  panel_->setFrame(Rect{origin, size}, true);
}

void CursorPreviewOverlay::beginSession(bool hidingCursor) {
  if (RuntimeSurfaces::suppressed()) return;
  delayedHide_.cancel();
  // Set only when empty, so a repeated begin, or a show that came first, keeps the point where the
  // session started. dismiss clears it.
  if (!sessionAnchorPoint_) sessionAnchorPoint_ = OverlayPlatform::mouseLocation();
  if (hidingCursor && !isCursorHidden_) {
    CursorVisibility::controller().hide();
    isCursorHidden_ = true;
  }
}

void CursorPreviewOverlay::show(const std::optional<Action>& action, bool hidingCursor, Point at) {
  if (RuntimeSurfaces::suppressed()) return;
  if (!sessionAnchorPoint_) sessionAnchorPoint_ = at;
  if (hidingCursor && !isCursorHidden_) {
    CursorVisibility::controller().hide();
    isCursorHidden_ = true;
  }
  const double now = OverlayPlatform::absoluteTime();
  // The short path leaves lastShowTime_ alone, so the interval counts from the last full show:
  // after one at 0 ms, a repeat at 10 ms only moves the card and one at 17 ms rebuilds it.
  if (action == currentAction_ && now - lastShowTime_ < minimumUpdateInterval && panel_->isVisible()) {
    position(at);
    return;
  }
  lastShowTime_ = now;
  currentAction_ = action;
  // An alpha below 1 on a visible panel means a fade is under way; animating back to 1 is what
  // makes performHide give up its hide.
  if (!panel_->isVisible() || panel_->alphaValue() < 1) fader_.animate(1, fadeDuration(), fadeCurve());

  const PixelGrid grid(scaleOf(screenOf(at)));
  const Size card = grid.alignedSize(cardSize(activeMode), nullptr);
  // Without an action or a descriptor the panel keeps its last card and place, though
  // currentAction_ has already changed.
  if (!action) return;
  auto descriptor = ActionViewDescriptor::make(*action);
  if (!descriptor) return;
  const ActionViewConfiguration configuration = ActionViewConfiguration::cursorOverlay(
      activeMode == OverlayMode::centered, descriptor->content, card.width, card.height);
  ui::View view = cardView_(*descriptor, configuration).padding(cardPadding).ignoresSafeArea();
  // The hosting view is made once and then only given a new root. The panel's content view owns
  // it; hostingView_ merely points to it.
  if (hostingView_) {
    hostingView_->setRootView(view);
  } else {
    ui::PlatformView* content = panel_->contentView();
    auto hosting = std::make_unique<ui::HostingView>(view);
    hosting->setFrame(content->bounds());
    hostingView_ = hosting.get();
    content->addSubview(std::move(hosting));
  }
  // A panel coming from hidden appears at full alpha at once: the fade started above is stopped,
  // and only a panel already on screen fades up.
  if (!panel_->isVisible()) {
    fader_.stop();
    panel_->setAlphaValue(1);
    panel_->orderFrontRegardless();
  }
  position(at);
}

void CursorPreviewOverlay::position(Point at) {
  if (isCursorHidden_) CursorVisibility::controller().reassert();
  const auto screen = screenOf(at);
  const PixelGrid grid(scaleOf(screen));
  const Size size = grid.alignedSize(panelSize(activeMode), nullptr);
  const double w = size.width, h = size.height;
  Point origin;
  if (activeMode == OverlayMode::centered) {
    std::optional<platform::Screen> target;
    if (sessionAnchorPoint_) {
      // The display is the one where the session began, so the centred card stays there when the
      // pointer crosses to another. With no anchor, or one on no display, the pointer's display
      // serves.
      for (const auto& s : OverlayPlatform::screens()) {
        const Rect& f = s.frame;
        if (sessionAnchorPoint_->x >= f.minX() && sessionAnchorPoint_->x < f.maxX() && sessionAnchorPoint_->y > f.minY() &&
            sessionAnchorPoint_->y <= f.maxY()) {
          target = s;
          break;
        }
      }
    }
    if (!target) target = screen;
    if (target) {
      const Rect& v = target->visibleFrame;
      const Point centre = sessionAnchorPoint_ ? *sessionAnchorPoint_ : Point{v.midX(), v.midY()};
      origin = centeredOrigin(centre, v, size);
    } else {
      origin = Point{at.x - w / 2, at.y - h / 2};
    }
  } else {
    origin = Point{at.x - w / 2, at.y - h / 2};
    if (screen) {
      const Rect& v = screen->visibleFrame;
      // With w = 82, a right edge of 1000 and the pointer at 970, the origin 929 would end at
      // 1011, so the card flips to 970 - 82 - 10 = 878. The left clamp must follow, since the flip
      // can push the card past that edge.
      if (origin.x + w > v.maxX()) origin.x = at.x - w - 10;
      if (origin.x < v.minX()) origin.x = v.minX();
      // Too low a card is lifted to start 20 points above the pointer. The top clamp comes last,
      // so it has the final say on y.
      if (origin.y < v.minY()) origin.y = at.y + 20;
      if (origin.y + h > v.maxY()) origin.y = v.maxY() - h;
    }
  }
  origin = grid.alignedPoint(origin, nullptr);
  // An unchanged size needs only a move, the usual case while following the pointer.
  if (panel_->frame().size == size) {
    panel_->setFrameOrigin(origin);
  } else {
    panel_->setFrame(Rect{origin, size}, true);
  }
  if (hostingView_) hostingView_->setFrame(Rect{Point{0, 0}, size});
}

void CursorPreviewOverlay::dismiss(bool restoringCursor, bool force, double after) {
  // An unforced dismiss in centered mode may return before anything is changed: anchor, hidden
  // pointer, card and current action all stay for the session to go on. With no snapshot yet, the
  // option key stands in as the trigger.
  if (!force && activeMode == OverlayMode::centered) {
    const auto snapshot = LibraryRuntimeSnapshot::current();
    const GestureTriggerModifier trigger =
        snapshot ? snapshot->triggerSettings.gestureTriggerModifier : GestureTriggerModifier(GestureTriggerModifier::option);
    // The card stays while the trigger modifier alone is held.
    if (trigger.matches(OverlayPlatform::modifierFlags())) return;
  }
  sessionAnchorPoint_.reset();
  if (restoringCursor && isCursorHidden_) {
    CursorVisibility::controller().unhide();
    isCursorHidden_ = false;
  }
  if (!panel_->isVisible()) return;
  // A later dismiss replaces the pending hide. The timer holds the overlay weakly, so it does
  // nothing once the overlay has gone.
  if (after > 0) {
    delayedHide_.cancel();
    if (platform::MainLoop* loop = OverlayPlatform::mainLoop()) {
      std::weak_ptr<CursorPreviewOverlay> weak = weak_from_this();
      delayedHide_ = loop->after(platform::seconds(after), [weak] {
        if (auto self = weak.lock()) self->fadeOut();
      });
    }
  } else {
    fadeOut();
  }
  // Cleared while the card may still be fading, so a show of the same action takes the full path
  // and restores the alpha instead of only moving the card.
  currentAction_.reset();
}

void CursorPreviewOverlay::fadeOut() {
  std::weak_ptr<CursorPreviewOverlay> weak = weak_from_this();
  fader_.animate(0, fadeDuration(), fadeCurve(), [weak] {
    if (auto self = weak.lock()) self->performHide();
  });
  // Cleared, not cancelled: a pending item that already fired is what called this.
  delayedHide_ = platform::TimerHandle();
}

void CursorPreviewOverlay::performHide() {
  const double alpha = panel_->alphaValue();
  // The end of a fade can arrive after show has raised the alpha again. At 0.0005 the panel is
  // taken off screen; at 0.4 it stays and the abort is logged.
  if (alpha <= 0.001) {
    panel_->setAlphaValue(0);
    panel_->orderOut();
    return;
  }
  Logger::info([alpha] { return "[CursorPreview] Hide aborted: Alpha restored to " + decimalText(alpha); });
}

void CursorPreviewOverlay::handleWindowBackingChanged() {
  // The size is aligned to the new scale even while the panel is hidden; only a visible one is
  // also placed again at the pointer.
  updateFrame();
  if (panel_->isVisible()) position(OverlayPlatform::mouseLocation());
}

}  // namespace quillmere
