// How views set text with a DesignTokens type style: the style's system font (optionally with monospaced
// digits), its tracking, the line spacing that makes wrapped lines `lineHeight` apart, the vertical
// padding that makes one line exactly `lineHeight` tall, and its colour role. The font's natural height
// is measured with the text engine the view draws with, every time the modifier's body runs.
//
//   typeStyle(Text("Layouts"), DesignTokens::Typography::paneTitle, false, true)
//   typeStyleUnpadded(Text(name), DesignTokens::Typography::callout)
#pragma once

#include <optional>

#include "core/appearance/DesignTokensTypography.h"
#include "platform/ui/Environment.h"
#include "platform/ui/View.h"

namespace quillmere {

namespace DesignTokens {

struct TypeStyleModifier {
  TypeStyle style;
  bool monospacedDigits{false};
  bool appliesColour{false};
  bool padsLine{false};

  // What the modifier sets, for a font whose natural line height is `naturalLineHeight`.
  struct Resolved {
    platform::ui::Font font;
    double tracking{0};
    double lineSpacing{0};
    double verticalPadding{0};
    std::optional<platform::ui::Color> foreground;  // none: the surrounding view's colour stays
    friend bool operator==(const Resolved&, const Resolved&) = default;
  };
  Resolved resolve(double naturalLineHeight) const;

  // The content with the style applied; the natural line height is measured when the body runs.
  platform::ui::View apply(platform::ui::View content) const;
};

}  // namespace DesignTokens

// The usual way views style text: padded to the style's line height.
platform::ui::View typeStyle(platform::ui::View content, const DesignTokens::TypeStyle& style, bool monospacedDigits,
                             bool appliesColour);
// Font, tracking and line spacing only: no padding, no colour, no monospaced digits.
platform::ui::View typeStyleUnpadded(platform::ui::View content, const DesignTokens::TypeStyle& style);

}  // namespace quillmere
