#include "kit/pinch/PinchCloseIndicator.h"

#include <cmath>

#include "core/appearance/DesignTokensMetrics.h"
#include "core/services/PixelGrid.h"
#include "kit/dock/DockGestureBubbleController.h"
#include "kit/overlays/OverlayServices.h"
#include "kit/pinch/PinchCloseIndicatorView.h"
#include "platform/Platform.h"
#include "platform/appkit/Cursor.h"
#include "platform/ui/PlatformView.h"
#include "platform/ui/Views.h"
#include "platform/ui/Window.h"

namespace quillmere {

namespace ui = platform::ui;
using platform::Point;

PinchCursorHiding PinchCursorHiding::live() {
  auto cursor = [] { return platform::Platform::installed() ? platform::Platform::current().cursor : nullptr; };
  PinchCursorHiding hiding;
  hiding.hide = [cursor] {
    if (auto* c = cursor()) c->hide();
  };
  hiding.show = [cursor] {
    if (auto* c = cursor()) c->unhide();
  };
  return hiding;
}

ui::View PinchCloseIndicatorView::body() const {
  const double disc = DesignTokens::Control::iconFrame;
  return ui::Image::system("xmark", ui::ImageOptions(false, 9))
      .font(ui::Font::system(9, ui::FontWeight::bold))
      .foregroundStyle(ui::Color::system(ui::SystemColor::systemRed))
      .frame(disc, disc)
      .background(ui::Fill(ui::Shape::circle(), ui::ShapeStyle(ui::Color::white()))
                      .shadow(ui::Color::black().opacity(0.3), 1.5))
      .frame(PinchCloseIndicator::side, PinchCloseIndicator::side)
      .accessibilityHidden();
}

PinchCloseIndicator::PinchCloseIndicator(PinchCursorHiding cursor) : cursor_(std::move(cursor)) {}

PinchCloseIndicator::~PinchCloseIndicator() { hide(); }

void PinchCloseIndicator::showCursor() {
  if (!cursor_.isHidden) return;
  cursor_.isHidden = false;
  if (cursor_.show) cursor_.show();
}

void PinchCloseIndicator::orderOut() {
  if (window_ && window_->isVisible()) window_->orderOut();
}

void PinchCloseIndicator::hide() {
  showCursor();
  orderOut();
}

void PinchCloseIndicator::update(std::optional<Point> point) {
  if (!point || !std::isfinite(point->x) || !std::isfinite(point->y) || RuntimeSurfaces::suppressed()) {
    hide();
    return;
  }
  const std::vector<platform::Screen> screens = OverlayPlatform::screens();
  const double top = screens.empty() ? 0 : screens.front().frame.maxY();
  const Point appKit{point->x, top - point->y};
  const platform::Screen* screen = nullptr;
  for (const auto& s : screens)
    if (s.frame.contains(appKit)) {
      screen = &s;
      break;
    }
  if (!screen) {
    hide();
    return;
  }
  if (!window_) {
    // Takes no mouse events, key focus or main status: the pinch and clicks go on to the application.
    window_ = std::make_unique<DockGestureOverlayPanel>();
    window_->setTitle(identifier);
    window_->setHasShadow(false);
    window_->setContentView(std::make_unique<ui::HostingView>(PinchCloseIndicatorView{}.body()));
  }
  const Point origin = PixelGrid(screen->backingScaleFactor)
                           .alignedPoint(Point{appKit.x - side / 2, appKit.y - side / 2}, nullptr);
  window_->setFrame(platform::Rect{origin, platform::Size{side, side}}, true);
  if (!window_->isVisible()) window_->orderFrontRegardless();
  if (!cursor_.isHidden) {
    cursor_.isHidden = true;
    if (cursor_.hide) cursor_.hide();
  }
}

}  // namespace quillmere
