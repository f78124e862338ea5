/*
 * Turns the appearance's preview values into a stack of layers sharing one rounded shape, and
 * supplies the view and window that show it. Each body evaluation reads the appearance and display
 * scale from the environment, takes the view model's override and passes all three to make, whose
 * lengths drive the shape, both borders and the padding. The hosting view applies its own alpha on
 * top of whatever the drawing context already carries. The panel only configures its window, and
 * placing a view in it is left to the caller.
 */
#include "kit/overlays/PreviewSurface.h"

#include "core/appearance/AppearanceEnvironment.h"
#include "core/appearance/SmoothRoundedRectangle.h"
#include "core/services/PixelGrid.h"
#include "kit/overlays/OverlayServices.h"
#include "kit/ui/VisualEffectBackground.h"
#include "platform/ui/GraphicsContext.h"
#include "platform/ui/Views.h"
#include "platform/ui/BodyContext.h"
#include "platform/ui/Node.h"

namespace quillmere {

namespace ui = platform::ui;

// The override replaces the appearance's radius entirely. The inner border follows the
// appearance's size scale, whereas the outline takes its width unscaled.
PreviewSurfaceMetrics PreviewSurfaceMetrics::make(const AppearanceSettings& appearance,
                                                  std::optional<double> overrideCornerRadius, double displayScale) {
  const PixelGrid grid(displayScale);
  PreviewSurfaceMetrics m;
  m.cornerRadius = grid.roundedLength(overrideCornerRadius.value_or(appearance.preview.cornerRadius));
  m.innerBorderWidth = grid.lineWidth(appearance.scaled(appearance.preview.baseBorderWidth));
  m.outlineWidth = grid.lineWidth(appearance.preview.borderWidth);
  // Uses the snapped outline width, so the padding agrees with the stroke really drawn: padding 8
  // with a snapped outline of 3 gives 9.5. The sum itself is not snapped again.
  m.padding = appearance.preview.padding + m.outlineWidth / 2;
  return m;
}

ui::View PreviewSurfaceView::body(ui::BodyContext& ctx) const {
  const AppearanceSettings appearance = ctx.environment(quillmere::env::appearanceSettings);
  const double scale = ctx.environment(ui::env::displayScale);
  // A view without a model is allowed and counts as having no override.
  const std::optional<double> override = viewModel ? viewModel->overrideCornerRadius() : std::nullopt;
  const PreviewSurfaceMetrics m = PreviewSurfaceMetrics::make(appearance, override, scale);
  const ui::Shape shape =
      DesignTokens::SmoothRoundedRectangle(m.cornerRadius, ui::RoundedCornerStyle::continuous, 0).shape();
  const PreviewAppearance& p = appearance.preview;
  const ui::Color outline = p.outlineColor.color();
  // Both fill layers stay in the stack and are hidden through opacity, which lets a change of blur
  // or tint fade instead of popping in or out.
  ui::View fill = ui::ZStack({
                                 ui::View(VisualEffectBackground{ui::Material::hudWindow,
                                                                 VisualEffectBlendingMode::behindWindow})
                                     .opacity(p.backgroundBlur ? 1 : 0)
                                     .animation(ui::Animation::easeOut(0.15), p.backgroundBlur),
                                 ui::ColorView(outline)
                                     .opacity(p.backgroundAccentOpacity)
                                     .drawingGroup()
                                     .animation(ui::Animation::easeOut(0.15), p.backgroundAccentOpacity),
                             })
                      .clipShape(shape);
  // The order is back to front: the outline comes last, so it covers the inner border where the
  // two overlap on their common shape.
  std::vector<ui::View> layers{fill};
  if (m.innerBorderWidth > 0) {
    layers.push_back(ui::StrokeBorder(shape, ui::Color::quinary(), ui::StrokeStyle(m.innerBorderWidth)));
  }
  if (m.outlineWidth > 0) layers.push_back(ui::StrokeBorder(shape, outline, ui::StrokeStyle(m.outlineWidth)));
  return ui::ZStack(std::move(layers)).padding(m.padding);
}

void PreviewSurfaceHostingView::setAlphaValue(double alpha) {
  // An unchanged value asks for no redraw. Nothing is clamped here; draw skips values of zero or
  // less.
  if (alpha_ == alpha) return;
  alpha_ = alpha;
  setNeedsDisplay();
}

void PreviewSurfaceHostingView::draw(ui::GraphicsContext& ctx, const platform::Rect& dirty) {
  if (alpha_ <= 0 || frame().width() <= 0 || frame().height() <= 0) return;
  ctx.saveGState();
  // Multiplies instead of replacing: a context at 0.5 and a view at 0.4 draw at 0.2. The saved
  // state confines this to the one draw.
  ctx.setAlpha(ctx.alpha() * alpha_);
  HostingView::draw(ctx, dirty);
  ctx.restoreGState();
}

PreviewSurfacePanel::PreviewSurfacePanel(const platform::Rect& contentRect)
    : window_(contentRect, ui::kNonactivatingPanel, true, OverlayPlatform::windowBridge()) {
  window_.setBackgroundColor(ui::Color::clear());
  window_.setOpaque(false);
  window_.setLevel(kLevel);
  window_.setCollectionBehavior(ui::collection::canJoinAllSpaces);
  window_.setHasShadow(false);
  window_.setIgnoresMouseEvents(true);
  window_.setRuntimeSurface(true);
}

}  // namespace quillmere
