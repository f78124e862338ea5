/*
 * Gets a type style's natural line height by laying out the sample "Ag", a capital and a
 * descender, in its font.
 */
#include "core/appearance/DesignTokensTypography.h"

namespace quillmere::DesignTokens {

double TypeStyle::naturalLineHeight(platform::ui::TextEngine& engine) const {
  platform::ui::TextAttributes attributes;
  attributes.font = nsFont();
  return engine.layout("Ag", attributes, std::nullopt, std::nullopt).size.height;
}

double TypeStyle::naturalLineHeight() const { return naturalLineHeight(platform::ui::pangoTextEngine()); }

}  // namespace quillmere::DesignTokens
