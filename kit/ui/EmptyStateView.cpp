/*
 * Builds the placeholder from nested stacks: the texts sit 6 points apart inside a column that
 * spaces tile, texts and buttons by 16.
 */
#include "kit/ui/EmptyStateView.h"

#include "core/appearance/DesignTokensColor.h"
#include "core/appearance/DesignTokensTypography.h"
#include "core/appearance/TypeStyleModifier.h"
#include "kit/ui/SidebarGlyphView.h"
#include "kit/vocabulary/Localized.h"
#include "platform/ui/BodyContext.h"
#include "platform/ui/Node.h"
#include "platform/ui/Views.h"

namespace quillmere {

namespace ui = platform::ui;

ui::View EmptyStateView::body(ui::BodyContext&) const {
  ui::View tile = ui::Fill(ui::Shape::roundedRectangle(tileCornerRadius, ui::RoundedCornerStyle::continuous),
                           ui::ShapeStyle(DesignTokens::Color::surfaceSecondary()))
                      .frame(tileSize, tileSize)
                      .overlay(SidebarIconView(tab.icon(), tab.tint(), glyphSize))
                      .accessibilityHidden(true);

  std::vector<ui::View> texts{
      typeStyle(ui::Text(appshell::localized(title, title)), DesignTokens::Typography::emptyStateTitle, false, true)};
  // The width is capped while the height is fixed to what the text needs, so a long message wraps
  // onto more lines and is not cut.
  if (message) {
    texts.push_back(typeStyle(ui::Text(appshell::localized(*message, *message)), DesignTokens::Typography::control, false, true)
                        .foregroundStyle(ui::Color::secondary())
                        .multilineTextAlignment(ui::TextAlignment::center)
                        .frame(ui::FlexibleFrame().maxWidth(messageMaxWidth))
                        .fixedSize(false, true));
  }
  std::vector<ui::View> stack{tile, ui::VStack(std::move(texts), ui::HorizontalAlignment::center(), 6)};
  // Added only when present, so a placeholder without buttons has no empty row and no extra
  // 16-point gap.
  if (actions) stack.push_back(ui::HStack({*actions}, ui::VerticalAlignment::center(), 8));
  // Padding goes on before the unbounded frame: the 32 points hug the content, and the frame then
  // centres the padded block in the space offered.
  return ui::VStack(std::move(stack), ui::HorizontalAlignment::center(), 16)
      .padding(32)
      .frame(ui::FlexibleFrame().maxWidth(ui::kInfinity).maxHeight(ui::kInfinity));
}

}  // namespace quillmere
