/*
 * Resolves the chip's flags to a single state, turns that state into colours, stroke width and
 * opacity, and wraps the button's label in the resulting capsule. The button style carries the
 * recorder's flags into ShortcutChipBody, which adds what only the view knows when built: pressed,
 * focused and enabled. The clear button is a separate view with its own hover state.
 */
#include "kit/ui/ShortcutChip.h"

#include <limits>

#include "core/appearance/DesignTokensColor.h"
#include "core/appearance/DesignTokensMetrics.h"
#include "core/appearance/DesignTokensTypography.h"
#include "kit/vocabulary/Localized.h"
#include "platform/ui/BodyContext.h"
#include "platform/ui/Node.h"
#include "platform/ui/Shape.h"
#include "platform/ui/Views.h"

namespace quillmere {

namespace ui = platform::ui;
namespace Tokens = DesignTokens;

// Flags can overlap and the order settles it: a chip that is recording, in conflict and hovered is
// drawn as recording. hasShortcut counts only when no other rule has matched.
ShortcutChipState shortcutChipState(bool isEnabled, bool isRecording, bool hasConflict, bool isPressed, bool isFocused,
                                    bool isHovered, bool hasShortcut) {
  if (!isEnabled) return ShortcutChipState::disabled;
  if (isRecording) return ShortcutChipState::recording;
  if (hasConflict) return ShortcutChipState::conflict;
  if (isPressed) return ShortcutChipState::pressed;
  if (isFocused) return ShortcutChipState::focused;
  if (isHovered) return ShortcutChipState::hovered;
  return hasShortcut ? ShortcutChipState::bound : ShortcutChipState::unbound;
}

// hasShortcut is passed beside the state because states such as focused or disabled don't tell
// whether a shortcut is set; a focused chip with one keeps its accent tint.
ShortcutChipSurface ShortcutChipSurface::of(ShortcutChipState state, bool hasShortcut) {
  const ui::Color a = hasShortcut ? Tokens::Color::accentTint() : ui::Color::dynamic(ui::Color::white(), ui::Color::rgb8(54, 54, 56));
  const ui::Color b = hasShortcut ? Tokens::Color::accentTintStrong() : Tokens::Color::thumbnailStroke();
  const double width = Tokens::SettingsControl::borderWidth;
  // Made once: the recording fill is the same colour for the life of the process.
  static const ui::Color recordingFill =
      ui::Color::dynamic(ui::Color::accent().opacity(0.07), ui::Color::accent().opacity(0.15));
  switch (state) {
    // One result serves both, since a and b already differ by hasShortcut.
    case ShortcutChipState::unbound:
    case ShortcutChipState::bound: return {a, b, width, 1};
    case ShortcutChipState::hovered: return {Tokens::Color::cardStroke(), b, width, 1};
    case ShortcutChipState::pressed:
      return {ui::Color::dynamic(ui::Color::gray(220.0 / 255), ui::Color::rgb8(41, 41, 43)), b, width, 1};
    // The wider stroke is drawn inside the capsule, so focus does not make the chip larger.
    case ShortcutChipState::focused: return {a, ui::Color::accent(), 2, 1};
    case ShortcutChipState::recording: return {recordingFill, ui::Color::accent(), width, 1};
    case ShortcutChipState::disabled: return {a, b, width, 0.35};
    case ShortcutChipState::conflict: return {a, Tokens::Color::attention(), width, 1};
  }
  // Reached only by a value outside the enumeration, which gets the resting look.
  return {a, b, width, 1};
}

ui::View ShortcutChipSurface::apply(ui::View content) const {
  const ui::Shape capsule = ui::Shape::capsule(ui::RoundedCornerStyle::continuous);
  return content.background(ui::Fill(capsule, ui::ShapeStyle(fill)))
      .overlay(ui::StrokeBorder(capsule, ui::ShapeStyle(stroke), ui::StrokeStyle(strokeWidth)))
      .contentShape(capsule)
      .opacity(opacity);
}

ui::View shortcutChipLabel(const std::string& text, ShortcutChipLabelStyle style) {
  const ui::Color colour = style == ShortcutChipLabelStyle::recording  ? Tokens::Color::link()
                           : style == ShortcutChipLabelStyle::shortcut ? ui::Color::primary()
                                                                       : ui::Color::secondary();
  // The order of the frames matters: the flexible frame lets the text centre in the width left by
  // the padding, and the fixed frame then sets the chip's size. With 12 points of padding a side,
  // 140 leaves 116 for the text.
  return ui::Text(text)
      .font(Tokens::Typography::smallSemibold())
      .foregroundStyle(ui::ShapeStyle(colour))
      .lineLimit(1)
      .frame(ui::FlexibleFrame().maxWidth(std::numeric_limits<double>::infinity()))
      .padding(ui::Edges::horizontal, Tokens::SettingsControl::padding)
      .frame(kShortcutChipWidth, kShortcutChipHeight);
}

ui::View ShortcutChipBody::body(ui::BodyContext& ctx) const {
  // Either source can disable the chip: the surrounding environment or the button's own
  // configuration.
  const bool isEnabled = ctx.environment(ui::env::isEnabled) && configuration.isEnabled;
  const bool isFocused = ctx.environment(ui::env::isFocused);
  const ShortcutChipState state =
      shortcutChipState(isEnabled, isRecording, hasConflict, configuration.isPressed, isFocused, isHovered, hasShortcut);
  // The animation is keyed on the state, so a change of hasShortcut while the chip stays focused
  // does not trigger it.
  return ShortcutChipSurface::of(state, hasShortcut)
      .apply(configuration.label)
      .animation(ui::Animation::easeOut(0.15), static_cast<int>(state));
}

std::shared_ptr<const ui::ButtonStyle> ShortcutChipButtonStyle::make(bool hasShortcut, bool isRecording, bool hasConflict,
                                                                    bool isHovered) {
  // The flags are copied into the closure, so a style keeps the values it was made with; changed
  // flags need a new style.
  return ui::makeButtonStyle([=](const ui::ButtonStyleConfiguration& configuration) {
    return ui::View(ShortcutChipBody{configuration, hasShortcut, isRecording, hasConflict, isHovered});
  });
}

ui::View ShortcutChipClearButton::body(ui::BodyContext& ctx) const {
  auto hovered = ctx.state(false);
  const std::string title = appshell::localized("settings.shortcuts.card.clearShortcut", "Clear shortcut", "Clear shortcut");
  // The circle is painted before the second, larger frame, so it stays small while the rectangle
  // content shape makes the whole outer square respond.
  ui::View glyph = ui::Image::system("xmark")
                       .font(ui::Font::system(Tokens::SettingsControl::closeGlyphSize, ui::FontWeight::bold))
                       .foregroundStyle(ui::ShapeStyle(hovered.get() ? ui::Color::primary() : ui::Color::secondary()))
                       .frame(Tokens::SettingsControl::closeButtonSize, Tokens::SettingsControl::closeButtonSize)
                       .background(ui::Fill(ui::Shape::circle(), ui::ShapeStyle(Tokens::Color::cardStroke())))
                       .frame(Tokens::Control::iconFrame, Tokens::Control::iconFrame)
                       .contentShape(ui::Shape::rectangle());
  // The button shows only a cross, so the title supplies both its tooltip and its accessible name.
  return ui::Button(glyph, action)
      .buttonStyle(ui::plainButtonStyle())
      .onHover([hovered](bool inside) { hovered.set(inside); })
      .help(title)
      .accessibilityLabel(title);
}

// The hit area extends (20 - 14) / 2 = 3 points beyond the circle on each side, so 12 - 3 = 9
// points of padding put the circle's edge 12 from the chip's.
double ShortcutChipClearButton::trailingPadding() {
  static const double padding =
      Tokens::SettingsControl::padding - (Tokens::Control::iconFrame - Tokens::SettingsControl::closeButtonSize) / 2;
  return padding;
}

}  // namespace quillmere
