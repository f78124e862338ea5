/*
 * Lays out and dresses a toast. ToastCapsuleLayout measures its children to choose a capsule
 * width, then places them with the same metrics; ToastTextBlock builds the text. toastChrome reads
 * the appearance and system version, picks a fill through toastSurfaceFill, has toastSurface draw
 * it and adds the border on top.
 */
#include "kit/ui/ToastCapsule.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "core/appearance/AppearanceEnvironment.h"
#include "core/appearance/DesignTokensMetrics.h"
#include "core/appearance/DesignTokensTypography.h"
#include "platform/ui/BodyContext.h"
#include "platform/ui/Node.h"

namespace quillmere {

using namespace platform::ui;
namespace M = ToastCapsuleMetrics;

// The order of the children is a contract: the leading glyph first, the text second, and an
// optional action or trailing glyph third. The layout finds them by index.
View ToastCapsuleLayout::make(double sessionWidth, Trailing trailing, std::vector<View> children) {
  return CustomLayout(std::make_shared<const ToastCapsuleLayout>(sessionWidth, trailing), std::move(children));
}

std::optional<double> ToastCapsuleLayout::actionWidth(const LayoutSubviews& subviews) const {
  // Has a value only for an action layout with its third child present; sizing and placing both
  // branch on this, so they agree on the arrangement.
  if (trailing_ != Trailing::action || subviews.size() != 3) return std::nullopt;
  return subviews[2].sizeThatFits(ProposedSize::unspecified()).width;
}

double ToastCapsuleLayout::capsuleWidth(double textWidth, std::optional<double> action) const {
  // Widths are rounded up so that a fraction of a point does not cut the text short.
  const double text = std::ceil(textWidth);
  // With an action, side room is reserved on the left only, and the right holds the gap, the
  // action and its inset. Without one, both sides get the same room, which keeps the text centred.
  double width = action ? text + M::sideRoom + std::ceil(*action) + M::actionInset + M::actionGap
                        : text + 2 * M::sideRoom;
  // The upper limit is applied last, so it wins even over a wider session width.
  width = std::max(width, sessionWidth_);
  width = std::max(width, DesignTokens::Toast::minimumWidth);
  return std::min(width, DesignTokens::Toast::maximumWidth);
}

Size ToastCapsuleLayout::sizeThatFits(const ProposedSize&, const LayoutSubviews& subviews) const {
  // With no text child there is nothing to measure; placeSubviews returns early on the same
  // condition.
  if (subviews.size() < 2) return Size{0, 0};
  // The proposal is ignored: the text's ideal width sets the capsule's, and the height is fixed.
  const double text = subviews[1].sizeThatFits(ProposedSize::unspecified()).width;
  return Size{capsuleWidth(text, actionWidth(subviews)), DesignTokens::Toast::height};
}

void ToastCapsuleLayout::placeSubviews(const Rect& bounds, const ProposedSize&, const LayoutSubviews& subviews) const {
  if (subviews.size() < 2) return;
  const double midY = bounds.midY();
  subviews[0].place(Point{bounds.minX() + M::glyphInset + M::glyphSize / 2, midY}, UnitPoint::center());
  if (auto action = actionWidth(subviews)) {
    // Takes away the same terms capsuleWidth added, so an unclamped capsule gives the text exactly
    // its rounded width. At the maximum width the text gets less and is truncated; the floor of 0
    // prevents a negative proposal.
    const double w = std::max(bounds.width() - M::sideRoom - (std::ceil(*action) + M::actionInset + M::actionGap), 0.0);
    subviews[1].place(Point{bounds.minX() + M::sideRoom + w / 2, midY}, UnitPoint::center(), ProposedSize(w, bounds.height()));
    // Anchored by its trailing edge, so the inset on the right holds whatever the action's width.
    subviews[2].place(Point{bounds.maxX() - M::actionInset, midY}, UnitPoint::trailing());
    return;
  }
  const double w = std::max(bounds.width() - 2 * M::sideRoom, 0.0);
  subviews[1].place(Point{bounds.midX(), midY}, UnitPoint::center(), ProposedSize(w, bounds.height()));
  // Without an action width, a third child is placed as a mirror image of the leading glyph.
  if (subviews.size() == 3) {
    subviews[2].place(Point{bounds.maxX() - M::glyphInset - M::glyphSize / 2, midY}, UnitPoint::center());
  }
}

namespace {

Color styleColour(const DesignTokens::TypeStyle& style) {
  if (style.colour == DesignTokens::TypeStyle::Colour::secondary) return Color::secondary();
  return Color::primary();
}

// One line of a type style, exactly the style's line height tall.
View styledLine(const std::string& text, const DesignTokens::TypeStyle& style) {
  View line = Text(text)
                  .font(style.font())
                  .foregroundStyle(styleColour(style))
                  .lineLimit(1)
                  .truncationMode(TruncationMode::middle);
  // A style without a line height keeps the text's natural height.
  if (style.lineHeight) line = line.frame(std::nullopt, *style.lineHeight);
  return line;
}

}  // namespace

View ToastTextBlock::body(BodyContext&) const {
  View titleLine = styledLine(title, DesignTokens::Typography::toastTitle);
  if (helpsTitle) titleLine = titleLine.help(title);
  std::vector<View> lines{titleLine};
  if (subtitle) {
    View sub = styledLine(*subtitle, DesignTokens::Typography::callout);
    if (monospacesSubtitleDigits) sub = sub.monospacedDigit();
    // The help carries the whole subtitle, since the line may be truncated in the middle.
    lines.push_back(sub.help(*subtitle));
  }
  return VStack(std::move(lines), HorizontalAlignment::center(), spacing);
}

Color toastOpaqueFill() { return Color::dynamic(Color::rgb8(248, 248, 250), Color::rgb8(48, 48, 50)); }

ToastSurfaceFill toastSurfaceFill(bool reduceTransparency, const OperatingSystemVersion& system) {
  // Tested first, so reduced transparency wins on any system version.
  if (reduceTransparency) return ToastSurfaceFill::opaque;
  return system.atLeast(26) ? ToastSurfaceFill::glass : ToastSurfaceFill::material;
}

View toastSurface(View content, ToastSurfaceFill fill, Color tint) {
  const Shape capsule = Shape::capsule(RoundedCornerStyle::continuous);
  return View::component("ToastSurface", [content, fill, tint, capsule](BodyContext& ctx) -> View {
    // The version is read again here because the caller chooses the fill: glass asked for below
    // version 26 falls back to material.
    const OperatingSystemVersion system = ctx.environment(platform::ui::env::systemVersion);
    auto material = [&] {
      // The background added first lies nearest the content, so the tint sits over the material,
      // not under it.
      return content.background(ShapeStyle(tint), capsule).background(ShapeStyle(Material::regular), capsule);
    };
    switch (fill) {
      case ToastSurfaceFill::opaque: return content.background(ShapeStyle(toastOpaqueFill()), capsule);
      case ToastSurfaceFill::material: return material();
      case ToastSurfaceFill::glass:
        // The newer version must be tested first, as version 27 also passes the check for 26.
        if (system.atLeast(27)) {
          return content.background(ShapeStyle(Color::system(SystemColor::windowBackground).opacity(0.2)), capsule)
              .glassEffect(GlassStyle::clear(), capsule);
        }
        if (system.atLeast(26)) return content.glassEffect(GlassStyle::regular(), capsule);
        return material();
    }
    return material();
  });
}

View toastChrome(View content) {
  return View::component("ToastChrome", [content](BodyContext& ctx) -> View {
    const AppearanceSettings appearance = ctx.environment(quillmere::env::appearanceSettings);
    const bool reduceTransparency = ctx.environment(platform::ui::env::reduceTransparency);
    const ToastSurfaceFill fill = toastSurfaceFill(reduceTransparency, ctx.environment(platform::ui::env::systemVersion));
    // The same capsule shape as the surface uses, so the border follows its edge.
    const Shape capsule = Shape::capsule(RoundedCornerStyle::continuous);
    return toastSurface(content, fill, appearance.glassTintColor())
        .overlay(StrokeBorder(capsule, appearance.toast.border.color.shapeStyle(),
                              StrokeStyle(appearance.scaled(appearance.toast.border.width))));
  });
}

}  // namespace quillmere
