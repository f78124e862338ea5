/*
 * Lays out the title, a flexible gap and the optional accessory in one row, then fixes its height
 * and adds the outer space.
 */
#include "kit/ui/ActionPickerSectionHeader.h"

#include "core/appearance/DesignTokensMetrics.h"
#include "core/appearance/DesignTokensTypography.h"
#include "core/appearance/TypeStyleModifier.h"
#include "kit/vocabulary/Localized.h"
#include "platform/ui/Node.h"
#include "platform/ui/Views.h"

namespace quillmere {

namespace ui = platform::ui;

ui::View ActionPickerSectionHeader::body(ui::BodyContext&) const {
  // The title serves as both key and fallback text, which is why an unknown key shows as written.
  ui::View text = typeStyle(ui::Text(appshell::localized(title, title)), DesignTokens::Typography::sectionHeader, false, true)
                      .accessibilityAddTraits(ui::kTraitHeader);
  ui::View inner = ui::HStack({std::move(text)}, ui::VerticalAlignment::center(), 6);
  std::vector<ui::View> row{std::move(inner), ui::Spacer(0)};
  if (accessory) row.push_back(*accessory);
  // Padding comes after the fixed height and so adds to it: 28 + 18 + 6 gives 52 points for a
  // header that is not leading.
  return ui::HStack(std::move(row), ui::VerticalAlignment::center(), 12)
      .frame(std::nullopt, DesignTokens::EmptyState::iconFrame)
      .frame(ui::FlexibleFrame().maxWidth(ui::kInfinity).alignment(ui::Alignment::leading()))
      .padding(ui::EdgeInsets(isLeading ? 0 : 28, 0, 6, 0));
}

}  // namespace quillmere
