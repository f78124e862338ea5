/*
 * Builds the small icon views that rows and menus share: delete button, ellipsis menu, menu item
 * label, checkmark, chevron and pencil. Most draw a system symbol, while the pencil comes from a
 * bitmap or from the PencilGlyph path. Hover state is held by MoreMenu and passed down as a plain
 * value, and the delete button leaves its highlight to IconButtonStyle. Enabled state, reduced
 * motion and foreground colour are read from the environment.
 */
#include "kit/ui/IconControls.h"

#include <algorithm>
#include <numbers>

#include "core/appearance/DesignTokensColor.h"
#include "core/appearance/DesignTokensMetrics.h"
#include "kit/ui/IconButtonStyle.h"
#include "kit/ui/MovePositionRenderer.h"
#include "kit/vocabulary/Localized.h"
#include "platform/ui/BodyContext.h"
#include "platform/ui/Controls.h"
#include "platform/ui/GraphicsContext.h"
#include "platform/ui/Node.h"
#include "platform/ui/Views.h"

namespace quillmere {

namespace ui = platform::ui;

// The name replaces %@ in the localized text; with the English wording here, Notes gives Remove
// “Notes”.
std::string removeNamedLabel(const std::string& name) {
  return appshell::localizedFormat("common.removeNamed", "Remove \u201c%@\u201d", "Remove a named item", {name});
}

ui::Bitmap pencilTemplateImage(double side) {
  // At least 1 point, so a zero or negative side still yields a bitmap that can be drawn into.
  const double length = std::max(side, 1.0);
  ui::Bitmap image(platform::Size{length, length}, 2);
  ui::GraphicsContext ctx(image);
  const platform::Rect square{0, 0, length, length};
  // The asset wins when it can be loaded; an empty bitmap means it was not found, and the outline
  // is stroked instead.
  const ui::Bitmap shipped = ui::Image::asset("RenamePencil");
  if (!shipped.isEmpty()) {
    ctx.drawImage(shipped, square);
    return image;
  }
  // The line is a twelfth of the side, so a 12-point pencil gets a 1-point line, the same
  // proportion as in EditIcon. iconGlyphImage uses the result as a template, where the black
  // serves as a mask and not as the final colour.
  ctx.stroke(PencilGlyph{}.path(square), ui::RGBA{0, 0, 0, 1},
             ui::StrokeStyle(side / 12, ui::LineCap::round, ui::LineJoin::round));
  return image;
}

// An edit glyph takes the pencil bitmap and ignores its name; any other kind uses its name as a
// system symbol. The bitmap is resizable and needs the explicit frame to come out at pointSize,
// whereas a symbol is sized by its font.
ui::View iconGlyphImage(const IconGlyph& glyph, double pointSize) {
  if (glyph.kind == IconGlyph::Kind::edit) {
    return ui::Image::templateBitmap(pencilTemplateImage(pointSize), ui::ImageOptions::resizableImage()).frame(pointSize, pointSize);
  }
  return ui::Image::system(glyph.name, ui::ImageOptions(false, pointSize)).font(ui::Font::system(pointSize));
}

ui::View RowDeleteButton::body(ui::BodyContext& ctx) const {
  // Read here as well as in IconButtonStyle because the trash symbol sets its own colour, so its
  // disabled look has to be chosen along with it.
  const bool enabled = ctx.environment(ui::env::isEnabled);
  const auto run = action;
  const double size = DesignTokens::Control::symbolSize;
  return ui::Button(ui::Image::system("trash", ui::ImageOptions(false, size))
                        .font(ui::Font::system(size))
                        .foregroundStyle(enabled ? DesignTokens::Color::danger() : ui::Color::tertiary()),
                    [run] {
                      if (run) run();
                    })
      .buttonStyle(IconButtonStyle::make(DesignTokens::Control::iconFrame, true))
      .help(label)
      .accessibilityLabel(label);
}

// Keeps no state: isHovered comes from the owner, and only the circle behind the dots changes with
// it, fading over 0.15 s.
ui::View MoreMenuGlyph::body(ui::BodyContext&) const {
  ui::View circle = ui::Fill(ui::Shape::circle(), ui::ShapeStyle(ui::Color::primary().opacity(circleOpacity(isHovered))))
                        .animation(ui::Animation::easeOut(0.15), isHovered);
  return ui::Image::system("ellipsis", ui::ImageOptions(false, 14))
      .font(ui::Font::system(14, ui::FontWeight::medium))
      .foregroundStyle(ui::Color::primary())
      .frame(side, side)
      .background(circle);
}

ui::View MoreMenu::body(ui::BodyContext& ctx) const {
  // The state lives here because the whole menu is the hover target; a change rebuilds the glyph
  // with the new value.
  auto hovered = ctx.state(false);
  return ui::Menu(ui::View(MoreMenuGlyph{hovered.get()}), items)
      .menuStyle(ui::MenuStyle::borderlessButton)
      .menuIndicatorHidden()
      .buttonStyle(ui::plainButtonStyle())
      .fixedSize()
      .onHover([hovered](bool inside) { hovered.set(inside); })
      .accessibilityLabel(accessibilityLabel);
}

// Needs no BodyContext, so the label can also be built outside a body pass; body() returns the
// same view.
ui::View MenuItemLabel::view() const {
  return ui::HStack({iconGlyphImage(icon, DesignTokens::SettingsControl::glyphSize), ui::Text(title)},
                    ui::VerticalAlignment::center(), 6);
}

ui::View MenuItemLabel::body(ui::BodyContext&) const { return view(); }

// Hidden from accessibility, so the checkmark itself announces nothing.
ui::View InUseCheckmark::body(ui::BodyContext&) const {
  return ui::Image::system("checkmark", ui::ImageOptions(false, 12))
      .font(ui::Font::system(12, ui::FontWeight::semibold))
      .foregroundStyle(ui::Color::accent())
      .accessibilityHidden(true);
}

double DisclosureChevron::pointSize(const Style& style) {
  return style.kind == Style::Kind::detail ? DesignTokens::Control::symbolSize : 11;
}

// A quarter turn (90 degrees) for an expandable chevron that is expanded. A detail chevron stays
// at 0 whatever isExpanded says.
double DisclosureChevron::rotation(const Style& style) {
  return style.kind == Style::Kind::expandable && style.isExpanded ? std::numbers::pi / 2 : 0;
}

ui::View DisclosureChevron::body(ui::BodyContext& ctx) const {
  const bool reduceMotion = ctx.environment(ui::env::reduceMotion);
  const double size = pointSize(style);
  // With reduced motion the chevron still turns, but at once. Otherwise a change of style eases
  // out over 0.15 s.
  const std::optional<ui::Animation> animation =
      reduceMotion ? std::nullopt : std::optional<ui::Animation>(ui::Animation::easeOut(0.15));
  return ui::Image::system("chevron.right", ui::ImageOptions(false, size))
      .font(ui::Font::system(size, ui::FontWeight::semibold))
      .foregroundStyle(ui::Color::secondary())
      .rotationEffect(ui::Angle::fromRadians(rotation(style)))
      .animation(animation, style);
}

ui::View EditIcon::body(ui::BodyContext& ctx) const {
  // Follows the foreground style set around the icon and falls back to the primary colour when
  // there is none.
  const ui::ShapeStyle colour = ctx.environment(ui::env::foregroundStyle).value_or(ui::ShapeStyle(ui::Color::primary()));
  // The line width scales with the icon: 2 points at size 24, 1 point at size 12.
  return ui::Stroke(PencilGlyph{}.shape(), colour, ui::StrokeStyle(size * 2 / 24, ui::LineCap::round, ui::LineJoin::round, 10))
      .frame(size, size);
}

}  // namespace quillmere
