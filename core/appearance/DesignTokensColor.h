// The colour tokens of DesignTokens as data: for each token, how its colour is made in light, dark and the
// two increased-contrast appearances, which forms it has (a platform colour, or also a view colour), and
// how it follows the appearance. The drawing layer turns an entry into its colour object once; here the
// rules of resolution are kept and testable on their own.
//
//   const auto& token = DesignTokens::colorToken(DesignTokens::ColorTokenID::link);
//   DesignTokens::ColorValue shown = token.resolved(DesignTokens::ColorAppearance::darkAqua);
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <variant>

#include "core/appearance/AppearanceValues.h"

namespace quillmere::DesignTokens {

// The appearance a colour is drawn in, as far as the tokens tell appearances apart. `unmatched` is an
// appearance that is neither light nor dark (no best match among aqua and dark aqua).
enum class ColorAppearance { aqua, darkAqua, highContrastAqua, highContrastDarkAqua, unmatched };

// One colour as a token gives it.
struct ColorValue {
  struct SRGB {
    double red{0}, green{0}, blue{0}, alpha{1};
    friend bool operator==(const SRGB&, const SRGB&) = default;
  };
  // The grey constructor (white level 0 ... 1 with an alpha); black and white with an alpha are levels 0, 1.
  struct White {
    double white{0}, alpha{1};
    friend bool operator==(const White&, const White&) = default;
  };
  // A named platform colour, which follows the appearance by itself; with `alpha` its alpha is replaced.
  struct Named {
    AppearanceColor::SystemColor color{AppearanceColor::SystemColor::label};
    std::optional<double> alpha;
    friend bool operator==(const Named&, const Named&) = default;
  };
  std::variant<SRGB, White, Named> value;

  static ColorValue rgb(int red, int green, int blue, double alpha = 1.0) {
    return {SRGB{red / 255.0, green / 255.0, blue / 255.0, alpha}};
  }
  // 0xRRGGBB at alpha 1.
  static ColorValue hex(uint32_t rgb) {
    return {SRGB{((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0, (rgb & 0xFF) / 255.0, 1.0}};
  }
  static ColorValue white(int level, double alpha = 1.0) { return {White{level / 255.0, alpha}}; }
  static ColorValue black(double alpha) { return {White{0.0, alpha}}; }
  static ColorValue whiteAlpha(double alpha) { return {White{1.0, alpha}}; }
  static ColorValue named(AppearanceColor::SystemColor color, std::optional<double> alpha = std::nullopt) {
    return {Named{color, alpha}};
  }

  // The alpha the value states; none for a named colour used as it is.
  std::optional<double> alpha() const;

  friend bool operator==(const ColorValue&, const ColorValue&) = default;
};

// How a token follows the appearance.
enum class ColorProvider {
  fixed,       // one colour, the same in every appearance
  named,       // a named platform colour (with or without a new alpha), which adapts by itself
  twoColour,   // light, or dark when the best match among aqua and dark aqua is dark aqua
  fourColour,  // high-contrast dark, dark, high-contrast light, or light
};

enum class ColorForms { platform, platformAndView };

enum class ColorTokenID {
  accentSelection, accentSelectionWash, link, warning, success, destructive, applySuccess, hairlineFaint,
  hairline, accentTint, accentTintHover, accentTintPressed, accentTintStrong, hairlineStrong,
  sidebarTintGeneral, sidebarTintGestures, sidebarTintPalette, sidebarTintActions, sidebarTintWorkspaces,
  sidebarTintDock, sidebarTintSwitcher, sidebarTintLabs, sidebarTintAdvanced, sidebarTintAbout,
  rowActive, fillSubtle, rowHover, sidebarIconInactive, cardStroke, surface, surfaceSecondary, surfaceTertiary,
  divider, splitDivider, surfaceGrouped, onAccent, dividerSubtle, controlFill, controlFillPressed, recorderFill,
  controlRaised, fillFaint, pickerFill, thumbnailStroke, danger, attention, panelShadow, glassBase, paletteCard,
  paletteGlass, separator,
  gridBackgroundTop, gridBackgroundBottom, gridCellStroke, gridHighlight, gridCellShadow, gridCellFill, gridLine,
  gridSelectionTop, gridSelectionBottom, gridSelection, gridSelectionShadow, gridHandle, gridHandleShadow,
  positionMarkerStroke, positionMarkerFill,
  canvasElevated,
  shadowCardColor, shadowEdgeColor,
};

struct ColorToken {
  ColorTokenID id;
  std::string_view name;  // as the code names it: "link", "SidebarTint.dock", "Shadow.cardColor"
  ColorForms forms;
  ColorProvider provider;
  ColorValue light;
  ColorValue dark;
  ColorValue highContrastLight;
  ColorValue highContrastDark;
  // An alias shares the colour object of the token it names (so both read as one object).
  std::optional<ColorTokenID> aliasOf;

  ColorValue resolved(ColorAppearance appearance) const;
};

// Every colour token in declaration order (the colour group, then the two shadow colours).
std::span<const ColorToken> colorTokens();
const ColorToken& colorToken(ColorTokenID id);
const ColorToken* colorToken(std::string_view name);

namespace Color {
// The two-colour rule: dark for a dark best match, light otherwise (no match included).
const ColorValue& resolve(ColorAppearance appearance, const ColorValue& dark, const ColorValue& light);
// The four-colour rule, matched in the order high-contrast dark, dark, high-contrast light, light.
const ColorValue& resolve(ColorAppearance appearance, const ColorValue& light, const ColorValue& dark,
                          const ColorValue& highContrastLight, const ColorValue& highContrastDark);
// Whether the best match among aqua and dark aqua is dark aqua.
bool bestMatchIsDarkAqua(ColorAppearance appearance);
}  // namespace Color

}  // namespace quillmere::DesignTokens
