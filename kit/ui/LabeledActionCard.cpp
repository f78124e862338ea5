/*
 * Builds the card from the inside out: a picture row, a title row before or after it, an optional
 * button around both, then the caller's footer and the selection tint. The hover flag is view
 * state that the pointer handler at the end of body writes and the start of body reads, so a
 * pointer change takes effect in the next evaluation.
 */
#include "kit/ui/LabeledActionCard.h"

#include "core/appearance/DesignTokensColor.h"
#include "core/appearance/DesignTokensMetrics.h"
#include "core/appearance/DesignTokensTypography.h"
#include "core/appearance/TypeStyleModifier.h"
#include "core/appearance/ViewModifiers.h"
#include "kit/ui/ActionView.h"
#include "kit/ui/WorkspaceLinkPointerStyle.h"
#include "platform/ui/BodyContext.h"
#include "platform/ui/Node.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Views.h"

namespace quillmere {

namespace ui = platform::ui;

double LabeledActionCard::pictureScale(bool isHovered, bool reduceMotion) const {
  return liftsOnHover && isHovered && !reduceMotion ? DesignTokens::Hover::scale : 1;
}

ui::View LabeledActionCard::body(ui::BodyContext& ctx) const {
  auto hovered = ctx.state(false);
  const bool reduceMotion = ctx.environment(ui::env::reduceMotion);
  // Masked by liftsOnHover, so a flag left true has no effect once lifting is turned off.
  const bool isHovered = liftsOnHover && hovered.get();
  const bool exposes = pictureExposesAccessibility();

  // The picture follows from its value, environment and size alone: an equal card drawn again at the same
  // place on the pixel grid (the grid after a filter change, the sheet opened again) composes its kept
  // layer and shadow instead of drawing them.
  ui::View picture =
      ui::View(ActionView(descriptor.value_or(ActionViewDescriptor::placeholder()), false, false, cardConfiguration, exposes))
          .reusingDrawing();
  if (liftsOnHover) {
    // Reduced motion only holds the scale at 1; the shadow still follows isHovered.
    picture = hoverShadow(picture.scaleEffect(pictureScale(isHovered, reduceMotion)), isHovered, ui::Color::accent())
                  .animation(ui::Animation::easeOut(0.15), isHovered);
  }
  ui::View pictureRow = ui::HStack({ui::Spacer(), picture, ui::Spacer()});
  // A titled button is read by its title, so its picture is hidden to avoid a second reading.
  if (!exposes) pictureRow = pictureRow.accessibilityHidden(true);

  std::optional<ui::View> titleRow;
  if (title) {
    std::vector<ui::View> row;
    // Sits inside the title branch, so without a title the leading view is not shown either.
    if (titleLeading) row.push_back(titleLeading->frame(ui::FlexibleFrame().maxHeight(titleLeadingMaxHeight)));
    row.push_back(typeStyle(ui::Text(*title), DesignTokens::Typography::rowLabel, false, true)
                      .multilineTextAlignment(ui::TextAlignment::center)
                      .lineLimit(2)
                      .fixedSize(false, true)
                      .help(*title));
    titleRow = ui::HStack(std::move(row), ui::VerticalAlignment::center(), 4)
                   .frame(ui::FlexibleFrame().maxWidth(ui::kInfinity))
                   .padding(ui::Edges::horizontal, 10);
  }
  std::vector<ui::View> stack;
  const bool above = titlePlacement == CardTitlePlacement::abovePreview;
  if (titleRow && above) stack.push_back(*titleRow);
  stack.push_back(pictureRow);
  if (titleRow && !above) stack.push_back(*titleRow);
  // The bottom inset is 8 only with the title above. With the spacer of 6 that leaves 14 between
  // content and footer, against 6 otherwise.
  ui::View content = ui::VStack(std::move(stack), ui::HorizontalAlignment::center(), 8)
                         .padding(ui::EdgeInsets(8, 0, above ? 8 : 0, 0))
                         .contentShape(ui::Shape::rectangle());
  // The button must wrap the content before the label and identifier are added, so that both land
  // on the button when there is one.
  if (onTap) {
    content = ui::Button(content, onTap).buttonStyle(ui::plainButtonStyle());
    if (isSelected) content = content.accessibilityAddTraits(ui::kTraitSelected);
  }
  // A card that takes no click (a built-in action's) still reads by its title.
  if (title) content = content.accessibilityLabel(*title);
  if (accessibilityIdentifier) content = content.accessibilityIdentifier(*accessibilityIdentifier);

  const ui::Shape rounded = ui::Shape::roundedRectangle(cornerRadius, ui::RoundedCornerStyle::continuous);
  // The footer stays outside the button, so using its controls does not run onTap.
  ui::View card = ui::VStack({content, ui::Spacer(6), footer.padding(ui::EdgeInsets(0, 12, 8, 12))},
                             ui::HorizontalAlignment::center(), 0)
                      .frame(ui::FlexibleFrame().maxWidth(ui::kInfinity).maxHeight(ui::kInfinity))
                      .background(isSelected ? DesignTokens::Color::accentTint() : ui::Color::clear(), rounded)
                      .contentShape(rounded);
  if (liftsOnHover) {
    // Captures the state handle by value because the handler runs after body has returned.
    card = WorkspaceLinkPointerStyle{true}.apply(card.onHover([hovered](bool inside) { hovered.set(inside); }));
  }
  return card;
}

}  // namespace quillmere
