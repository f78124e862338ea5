/*
 * Composes the gesture card and its caution lookups. The body reads one hover flag, builds the
 * header and the action picture from it, stacks them, wraps the stack in a button if there is a
 * tap, and adds the background and hover tracking outermost. The pointer handler writes the same
 * flag, which closes the loop.
 */
#include "kit/ui/GestureCard.h"

#include "core/appearance/DesignTokensColor.h"
#include "core/appearance/DesignTokensMetrics.h"
#include "core/appearance/DesignTokensTypography.h"
#include "core/appearance/TypeStyleModifier.h"
#include "core/appearance/ViewModifiers.h"
#include "kit/ui/ActionView.h"
#include "kit/ui/HelpBadge.h"
#include "kit/ui/HoverFullText.h"
#include "kit/ui/StrokedGlyphView.h"
#include "kit/vocabulary/Localized.h"
#include "platform/ui/BodyContext.h"
#include "platform/ui/Node.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Views.h"

namespace quillmere {

namespace ui = platform::ui;

std::string_view GestureCautions::key(GestureCaution caution) {
  switch (caution) {
    case GestureCaution::rotation: return "settings.gestures.caution.rotation";
    case GestureCaution::forceClick: return "settings.gestures.caution.forceClick";
    case GestureCaution::secondStage: return "settings.gestures.caution.secondStage";
  }
  // Reached only by a value outside the three enumerators, as each case returns.
  return {};
}

std::string GestureCautions::text(GestureCaution caution) {
  const std::string_view k = key(caution);
  return appshell::localized(k, k);
}

std::optional<GestureCaution> GestureCautions::forGesture(GestureType gesture) {
  switch (gesture) {
    case GestureType::rotateClockwise:
    case GestureType::rotateCounterClockwise: return GestureCaution::rotation;
    case GestureType::forceClick: return GestureCaution::forceClick;
    case GestureType::magnifyOutSecondStage:
    case GestureType::magnifyInSecondStage: return GestureCaution::secondStage;
    // A gesture type added later lands here and shows no badge until it is given a case.
    default: return std::nullopt;
  }
}

std::string GestureCard::identifier(GestureType gesture) { return "gesture.card." + std::string(gesture.rawValue()); }

double GestureCard::actionScale(bool isHovered, bool reduceMotion) {
  return isHovered && !reduceMotion ? DesignTokens::Hover::scale : 1;
}

ui::View GestureCard::body(ui::BodyContext& ctx) const {
  // The handle is copied into the onHover closure below, so that closure writes the state read
  // here.
  auto hovered = ctx.state(false);
  const bool isHovered = hovered.get();
  const bool reduceMotion = ctx.environment(ui::env::reduceMotion);

  ui::View styledName = typeStyle(ui::Text(name), DesignTokens::Typography::emphasis, false, true);
  std::vector<ui::View> header{glyph, hoverFullText(styledName.lineLimit(1), name, mouseTooltip)};
  if (caution) header.push_back(HelpBadge{GestureCautions::text(*caution), BadgeSize::sectionHeader});
  ui::View headerRow = ui::HStack(std::move(header), ui::VerticalAlignment::center(), 4)
                           .frame(ui::FlexibleFrame().maxWidth(ui::kInfinity))
                           .padding(ui::Edges::horizontal, 8);

  // Works on a copy, since body is const, and turns the name tooltip on whatever the caller's
  // configuration says.
  ActionViewConfiguration configuration = cardConfiguration;
  configuration.showsNameTooltip = true;
  ui::View action = ActionView(descriptor.value_or(ActionViewDescriptor::placeholder()), isHovered, isSelected,
                               configuration, true);
  // The offset pushes the badge 7 points past the picture's bottom trailing corner. It is overlaid
  // before the scale effect, so it grows together with the picture.
  action = action.overlay(mouseTooltip ? ui::View(MouseBadge{}).offset(7, 7) : ui::View(), ui::Alignment::bottomTrailing());
  // The shadow depends on hover alone, so with reduced motion the card still answers the pointer,
  // just without growing.
  action = hoverShadow(action.scaleEffect(actionScale(isHovered, reduceMotion)), isHovered);
  ui::View actionRow = ui::HStack({ui::Spacer(), action, ui::Spacer()});

  // The rectangular content shape makes the padding and the 12-point gap between the rows count as
  // part of the tap area; it has to be set before the button wraps the stack.
  ui::View stack = ui::VStack({headerRow, actionRow}, ui::HorizontalAlignment::center(), 12)
                       .padding(ui::EdgeInsets(12, 0, 12, 0))
                       .contentShape(ui::Shape::rectangle());
  // Without a tap the accessibility label and identifier are not applied either, as they belong to
  // the button.
  if (onTap) {
    stack = ui::Button(stack, onTap)
                .buttonStyle(ui::plainButtonStyle())
                .accessibilityLabel(name)
                .accessibilityIdentifier(accessibilityID.value_or(std::string()));
  }
  const ui::Shape rounded = ui::Shape::roundedRectangle(cornerRadius, ui::RoundedCornerStyle::continuous);
  // Widening comes before the background, so the selected tint fills the whole offered width and
  // not just the content. The animation is keyed to the hover flag, so a change of selection alone
  // does not trigger it.
  ui::View card = stack.frame(ui::FlexibleFrame().maxWidth(ui::kInfinity))
                      .background(isSelected ? DesignTokens::Color::accentTint() : ui::Color::clear(), rounded)
                      .contentShape(rounded)
                      .onHover([hovered](bool inside) { hovered.set(inside); })
                      .animation(ui::Animation::easeOut(0.15), isHovered);
  // Applied to the finished card, so the tooltip covers all of it and not only the badge.
  if (mouseTooltip) card = card.help(*mouseTooltip);
  return card;
}

}  // namespace quillmere
