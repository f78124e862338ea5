/*
 * Turns a size, a role and an icon-only flag into a finished button look. The static functions map
 * the size to measurements and an outline, labelColor and fill map the role to colours, and
 * makeBody joins them with the live pressed and enabled state in one chain of modifiers.
 */
#include "kit/ui/ControlButtonStyle.h"

#include "core/appearance/DesignTokensColor.h"
#include "core/appearance/DesignTokensMetrics.h"
#include "core/appearance/DesignTokensTypography.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Node.h"
#include "platform/ui/Views.h"

namespace quillmere {

namespace ui = platform::ui;

double ControlButtonStyle::height(Size size) {
  switch (size) {
    case Size::regular: return DesignTokens::SettingsControl::height;
    case Size::large: return 28;
    case Size::extraLarge: return 36;
  }
  // Reached only by a value outside the enumerators. With no default case, compilers can warn when
  // a new size is left out.
  return 24;
}

double ControlButtonStyle::sidePadding(Size size) { return size == Size::regular ? DesignTokens::SettingsControl::padding : 16; }

double ControlButtonStyle::symbolSize(Size size) {
  switch (size) {
    case Size::regular: return DesignTokens::SettingsControl::labelSize;
    case Size::large: return 14;
    case Size::extraLarge: return 16;
  }
  return 13;
}

ui::Shape ControlButtonStyle::shape(Size size, bool iconOnly) {
  if (size == Size::regular) return ui::Shape::roundedRectangle(6, ui::RoundedCornerStyle::continuous);
  return iconOnly ? ui::Shape::circle() : ui::Shape::capsule(ui::RoundedCornerStyle::continuous);
}

// Only the plain role looks at buttonRole; a primary button marked destructive keeps its on-accent
// label.
ui::Color ControlButtonStyle::labelColor(ui::ButtonRole buttonRole) const {
  switch (role_) {
    case Role::primary: return DesignTokens::Color::onAccent();
    case Role::secondary: return ui::Color::primary();
    case Role::plain:
      return buttonRole == ui::ButtonRole::destructive ? ui::Color::system(ui::SystemColor::systemRed) : ui::Color::secondary();
    case Role::destructive: return DesignTokens::Color::destructive();
  }
  return ui::Color::primary();
}

ui::Color ControlButtonStyle::fill() const {
  switch (role_) {
    case Role::primary: return ui::Color::accent();
    case Role::secondary:
    case Role::destructive: return DesignTokens::Color::controlFill();
    case Role::plain: return ui::Color::clear();
  }
  return ui::Color::clear();
}

ui::View ControlButtonStyle::makeBody(const ui::ButtonStyleConfiguration& configuration) const {
  const ui::Font font = iconOnly_ ? ui::Font::system(symbolSize(size_), ui::FontWeight::medium)
                                  : DesignTokens::Typography::font(DesignTokens::Typography::control.size,
                                                                   DesignTokens::Typography::control.weight);
  const ui::Shape outline = shape(size_, iconOnly_);
  // With both options set, the button is at least minWidth_ wide and grows to the width it is
  // offered.
  ui::FlexibleFrame flexible = ui::FlexibleFrame();
  if (minWidth_) flexible = flexible.minWidth(*minWidth_);
  if (fillsWidth_) flexible = flexible.maxWidth(ui::kInfinity);
  // The order matters: background and hit area follow both frames, so they cover the stretched
  // width too. Icon-only labels drop the padding for a square frame, 36 by 36 at extraLarge. The
  // two opacities multiply, so pressed and disabled together give 0.75 * 0.4 = 0.3.
  return configuration.label.font(font)
      .foregroundStyle(labelColor(configuration.role))
      .lineLimit(1)
      .padding(ui::Edges::horizontal, iconOnly_ ? 0 : sidePadding(size_))
      .frame(iconOnly_ ? std::optional<double>(height(size_)) : std::nullopt, height(size_))
      .frame(flexible)
      .background(ui::ShapeStyle(fill()), outline)
      .contentShape(outline)
      .opacity(configuration.isPressed ? 0.75 : 1)
      .opacity(configuration.isEnabled ? 1 : 0.4)
      .animation(ui::Animation::easeOut(0.15), configuration.isPressed);
}

}  // namespace quillmere
