// The type styles of DesignTokens: a named record of size, weight, line height, tracking and colour role,
// and the twelve styles views set their text with. What a style does to a line (the line spacing and the
// padding that make one line exactly `lineHeight` tall) is computed here from the font's natural height.
#pragma once

#include <array>
#include <optional>
#include <string_view>

#include "platform/ui/Font.h"
#include "platform/ui/TextEngine.h"

namespace quillmere::DesignTokens {

struct TypeStyle {
  enum class Weight { regular, medium, semibold, bold };
  enum class Colour { primary, secondary };

  std::string_view name;  // the name of its static member; names a static string
  double size{13};        // point size of the system font
  Weight weight{Weight::regular};
  std::optional<double> lineHeight;  // none: the font's own line height
  double tracking{0};                // extra space between characters; negative tightens
  std::optional<Colour> colour;      // none: the surrounding view's colour

  // The height of "Ag" measured in the style's font: with `engine`, or with the engine views use by
  // default. Measured each time; nothing is cached. Main thread.
  double naturalLineHeight(platform::ui::TextEngine& engine) const {
    platform::ui::TextAttributes attributes;
    attributes.font = nsFont();
    return engine.layout("Ag", attributes, std::nullopt, std::nullopt).size.height;
  }
  double naturalLineHeight() const { return naturalLineHeight(platform::ui::pangoTextEngine()); }
  // lineSpacing(naturalLineHeight()).
  double lineSpacing() const { return lineSpacing(naturalLineHeight()); }

  // Space between wrapped lines: lineHeight minus the font's natural line height, never below 0; 0
  // without a line height.
  constexpr double lineSpacing(double naturalLineHeight) const {
    if (!lineHeight) return 0;
    double extra = *lineHeight - naturalLineHeight;
    return extra > 0 ? extra : 0;
  }
  // Padding above and below one line, so that a single line is lineHeight tall: half the line spacing.
  constexpr double verticalPadding(double naturalLineHeight) const { return lineSpacing(naturalLineHeight) * 0.5; }

  // The system font of the style's size and weight, no design variant. There is one font type here, so
  // the window-server font (nsFont) is the same request.
  platform::ui::Font font() const { return platform::ui::Font::system(size, fontWeight(weight)); }
  platform::ui::Font nsFont() const { return font(); }

  static constexpr platform::ui::FontWeight fontWeight(Weight weight) {
    switch (weight) {
      case Weight::regular: return platform::ui::FontWeight::regular;
      case Weight::medium: return platform::ui::FontWeight::medium;
      case Weight::semibold: return platform::ui::FontWeight::semibold;
      case Weight::bold: return platform::ui::FontWeight::bold;
    }
    return platform::ui::FontWeight::regular;
  }

  friend constexpr bool operator==(const TypeStyle&, const TypeStyle&) = default;
};

namespace Typography {
using W = TypeStyle::Weight;
using C = TypeStyle::Colour;
inline constexpr TypeStyle paneTitle{"paneTitle", 22, W::bold, 28.0, -0.4, C::primary};
inline constexpr TypeStyle sheetTitle{"sheetTitle", 18, W::bold, 24.0, -0.2, C::primary};
inline constexpr TypeStyle emptyStateTitle{"emptyStateTitle", 18, W::semibold, 24.0, -0.2, C::primary};
inline constexpr TypeStyle emphasis{"emphasis", 14, W::semibold, 18.0, 0, C::primary};
inline constexpr TypeStyle rowLabel{"rowLabel", 14, W::regular, 18.0, 0, C::primary};
inline constexpr TypeStyle sectionHeader{"sectionHeader", 14, W::semibold, 18.0, 0, C::secondary};
inline constexpr TypeStyle toastTitle{"toastTitle", 13, W::semibold, 16.0, 0, C::primary};
inline constexpr TypeStyle callout{"callout", 12, W::regular, 16.0, 0, C::secondary};
inline constexpr TypeStyle secondaryBold{"secondaryBold", 12, W::bold, 16.0, -0.2, C::primary};
inline constexpr TypeStyle caption{"caption", 11, W::medium, 14.0, 0.1, C::secondary};
inline constexpr TypeStyle captionRegular{"captionRegular", 11, W::regular, 14.0, 0, C::primary};
inline constexpr TypeStyle control{"control", 13, W::regular, std::nullopt, 0, std::nullopt};

// The twelve styles in declaration order.
inline constexpr std::array<TypeStyle, 12> allStyles{paneTitle,     sheetTitle, emptyStateTitle, emphasis,
                                                     rowLabel,      sectionHeader, toastTitle,   callout,
                                                     secondaryBold, caption,    captionRegular, control};

// The settings sidebar rows' style.
constexpr const TypeStyle& rowStyle(bool emphasised) { return emphasised ? emphasis : rowLabel; }

// Plain fonts (each call a new value), all the system font with no design variant.
inline platform::ui::Font font(double size, TypeStyle::Weight weight) {
  return platform::ui::Font::system(size, TypeStyle::fontWeight(weight));
}
inline platform::ui::Font title() { return font(22, W::bold); }
inline platform::ui::Font titleNSFont() { return font(22, W::bold); }
inline platform::ui::Font row(bool emphasised) { return font(14, emphasised ? W::semibold : W::regular); }
inline platform::ui::Font bodyEmphasis() { return font(14, W::semibold); }
inline platform::ui::Font small() { return font(12, W::regular); }
inline platform::ui::Font smallMedium() { return font(12, W::medium); }
inline platform::ui::Font smallSemibold() { return font(12, W::semibold); }
inline platform::ui::Font captionFont() { return font(11, W::medium); }
}  // namespace Typography

}  // namespace quillmere::DesignTokens
