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
#include <vector>

#include "core/appearance/AppearanceValues.h"
#include "core/appearance/ColorAlpha.h"
#include "platform/ui/Color.h"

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

// The colour a value stands for, in the view layer's terms.
inline platform::ui::Color makeColor(const ColorValue& value);
// A token's colour: made once, on first read from any thread, and kept for the life of the process; an
// alias answers its target's object. The colour carries its value for every appearance, so it follows
// the appearance of whatever draws it.
inline const platform::ui::Color& color(ColorTokenID id);

namespace Color {
// Builders the token definitions use.
// A named colour with its alpha replaced (no provider of ours: the named colour adapts by itself).
inline platform::ui::Color system(AppearanceColor::SystemColor name, double alpha);
// Black at `alpha` (the grey constructor at level 0); not dynamic.
inline platform::ui::Color black(double alpha);
// Two 0xRRGGBB colours at alpha 1 under the two-colour rule.
inline platform::ui::Color dynamic(uint32_t lightHex, uint32_t darkHex);

// The two-colour rule: dark for a dark best match, light otherwise (no match included).
const ColorValue& resolve(ColorAppearance appearance, const ColorValue& dark, const ColorValue& light);
// The four-colour rule, matched in the order high-contrast dark, dark, high-contrast light, light.
const ColorValue& resolve(ColorAppearance appearance, const ColorValue& light, const ColorValue& dark,
                          const ColorValue& highContrastLight, const ColorValue& highContrastDark);
// Whether the best match among aqua and dark aqua is dark aqua.
bool bestMatchIsDarkAqua(ColorAppearance appearance);
}  // namespace Color

// The view layer's colours of the tokens, defined here so that only code that draws links the view layer.

inline platform::ui::Color makeColor(const ColorValue& value) {
  if (const auto* c = std::get_if<ColorValue::SRGB>(&value.value))
    return platform::ui::Color::sRGB(c->red, c->green, c->blue, c->alpha);
  if (const auto* w = std::get_if<ColorValue::White>(&value.value)) return platform::ui::Color::gray(w->white, w->alpha);
  const auto& named = std::get<ColorValue::Named>(value.value);
  platform::ui::Color base = AppearanceColor::nsColor(named.color);
  return named.alpha ? withAlphaComponent(base, *named.alpha) : base;
}

namespace detail {
inline platform::ui::Color makeTokenColor(const ColorToken& token) {
  switch (token.provider) {
    case ColorProvider::fixed:
    case ColorProvider::named:
      return makeColor(token.light);
    case ColorProvider::twoColour:
      return platform::ui::Color::dynamic(makeColor(token.light), makeColor(token.dark));
    case ColorProvider::fourColour:
      return platform::ui::Color::dynamic(makeColor(token.light), makeColor(token.dark),
                                          makeColor(token.highContrastLight), makeColor(token.highContrastDark));
  }
  return makeColor(token.light);
}
}  // namespace detail

inline const platform::ui::Color& color(ColorTokenID id) {
  static const std::vector<platform::ui::Color> colors = [] {
    std::vector<platform::ui::Color> made;
    for (const ColorToken& token : colorTokens()) made.push_back(detail::makeTokenColor(token));
    return made;
  }();
  const ColorToken& token = colorToken(id);
  return colors[static_cast<std::size_t>(token.aliasOf.value_or(id))];
}

namespace Color {
inline platform::ui::Color system(AppearanceColor::SystemColor name, double alpha) {
  return withAlphaComponent(AppearanceColor::nsColor(name), alpha);
}
inline platform::ui::Color black(double alpha) { return platform::ui::Color::gray(0, alpha); }
inline platform::ui::Color dynamic(uint32_t lightHex, uint32_t darkHex) {
  return platform::ui::Color::dynamic(makeColor(ColorValue::hex(lightHex)), makeColor(ColorValue::hex(darkHex)));
}
}  // namespace Color

// Named accessors, in declaration order.
namespace Color {
inline const platform::ui::Color& accentSelection() { return color(ColorTokenID::accentSelection); }
inline const platform::ui::Color& accentSelectionWash() { return color(ColorTokenID::accentSelectionWash); }
inline const platform::ui::Color& link() { return color(ColorTokenID::link); }
inline const platform::ui::Color& warning() { return color(ColorTokenID::warning); }
inline const platform::ui::Color& success() { return color(ColorTokenID::success); }
inline const platform::ui::Color& destructive() { return color(ColorTokenID::destructive); }
inline const platform::ui::Color& applySuccess() { return color(ColorTokenID::applySuccess); }
inline const platform::ui::Color& hairlineFaint() { return color(ColorTokenID::hairlineFaint); }
inline const platform::ui::Color& hairline() { return color(ColorTokenID::hairline); }
inline const platform::ui::Color& accentTint() { return color(ColorTokenID::accentTint); }
inline const platform::ui::Color& accentTintHover() { return color(ColorTokenID::accentTintHover); }
inline const platform::ui::Color& accentTintPressed() { return color(ColorTokenID::accentTintPressed); }
inline const platform::ui::Color& accentTintStrong() { return color(ColorTokenID::accentTintStrong); }
inline const platform::ui::Color& hairlineStrong() { return color(ColorTokenID::hairlineStrong); }
inline const platform::ui::Color& rowActive() { return color(ColorTokenID::rowActive); }
inline const platform::ui::Color& fillSubtle() { return color(ColorTokenID::fillSubtle); }
inline const platform::ui::Color& rowHover() { return color(ColorTokenID::rowHover); }
inline const platform::ui::Color& sidebarIconInactive() { return color(ColorTokenID::sidebarIconInactive); }
inline const platform::ui::Color& cardStroke() { return color(ColorTokenID::cardStroke); }
inline const platform::ui::Color& surface() { return color(ColorTokenID::surface); }
inline const platform::ui::Color& surfaceSecondary() { return color(ColorTokenID::surfaceSecondary); }
inline const platform::ui::Color& surfaceTertiary() { return color(ColorTokenID::surfaceTertiary); }
inline const platform::ui::Color& divider() { return color(ColorTokenID::divider); }
inline const platform::ui::Color& splitDivider() { return color(ColorTokenID::splitDivider); }
inline const platform::ui::Color& surfaceGrouped() { return color(ColorTokenID::surfaceGrouped); }
inline const platform::ui::Color& onAccent() { return color(ColorTokenID::onAccent); }
inline const platform::ui::Color& dividerSubtle() { return color(ColorTokenID::dividerSubtle); }
inline const platform::ui::Color& controlFill() { return color(ColorTokenID::controlFill); }
inline const platform::ui::Color& controlFillPressed() { return color(ColorTokenID::controlFillPressed); }
inline const platform::ui::Color& recorderFill() { return color(ColorTokenID::recorderFill); }
inline const platform::ui::Color& controlRaised() { return color(ColorTokenID::controlRaised); }
inline const platform::ui::Color& fillFaint() { return color(ColorTokenID::fillFaint); }
inline const platform::ui::Color& pickerFill() { return color(ColorTokenID::pickerFill); }
inline const platform::ui::Color& thumbnailStroke() { return color(ColorTokenID::thumbnailStroke); }
inline const platform::ui::Color& danger() { return color(ColorTokenID::danger); }
inline const platform::ui::Color& attention() { return color(ColorTokenID::attention); }
inline const platform::ui::Color& panelShadow() { return color(ColorTokenID::panelShadow); }
inline const platform::ui::Color& glassBase() { return color(ColorTokenID::glassBase); }
inline const platform::ui::Color& paletteCard() { return color(ColorTokenID::paletteCard); }
inline const platform::ui::Color& paletteGlass() { return color(ColorTokenID::paletteGlass); }
inline const platform::ui::Color& separator() { return color(ColorTokenID::separator); }
inline const platform::ui::Color& gridBackgroundTop() { return color(ColorTokenID::gridBackgroundTop); }
inline const platform::ui::Color& gridBackgroundBottom() { return color(ColorTokenID::gridBackgroundBottom); }
inline const platform::ui::Color& gridCellStroke() { return color(ColorTokenID::gridCellStroke); }
inline const platform::ui::Color& gridHighlight() { return color(ColorTokenID::gridHighlight); }
inline const platform::ui::Color& gridCellShadow() { return color(ColorTokenID::gridCellShadow); }
inline const platform::ui::Color& gridCellFill() { return color(ColorTokenID::gridCellFill); }
inline const platform::ui::Color& gridLine() { return color(ColorTokenID::gridLine); }
inline const platform::ui::Color& gridSelectionTop() { return color(ColorTokenID::gridSelectionTop); }
inline const platform::ui::Color& gridSelectionBottom() { return color(ColorTokenID::gridSelectionBottom); }
inline const platform::ui::Color& gridSelection() { return color(ColorTokenID::gridSelection); }
inline const platform::ui::Color& gridSelectionShadow() { return color(ColorTokenID::gridSelectionShadow); }
inline const platform::ui::Color& gridHandle() { return color(ColorTokenID::gridHandle); }
inline const platform::ui::Color& gridHandleShadow() { return color(ColorTokenID::gridHandleShadow); }
inline const platform::ui::Color& positionMarkerStroke() { return color(ColorTokenID::positionMarkerStroke); }
inline const platform::ui::Color& positionMarkerFill() { return color(ColorTokenID::positionMarkerFill); }
inline const platform::ui::Color& canvasElevated() { return color(ColorTokenID::canvasElevated); }
namespace SidebarTint {
inline const platform::ui::Color& general() { return color(ColorTokenID::sidebarTintGeneral); }
inline const platform::ui::Color& gestures() { return color(ColorTokenID::sidebarTintGestures); }
inline const platform::ui::Color& palette() { return color(ColorTokenID::sidebarTintPalette); }
inline const platform::ui::Color& actions() { return color(ColorTokenID::sidebarTintActions); }
inline const platform::ui::Color& workspaces() { return color(ColorTokenID::sidebarTintWorkspaces); }
inline const platform::ui::Color& dock() { return color(ColorTokenID::sidebarTintDock); }
inline const platform::ui::Color& switcher() { return color(ColorTokenID::sidebarTintSwitcher); }
inline const platform::ui::Color& labs() { return color(ColorTokenID::sidebarTintLabs); }
inline const platform::ui::Color& advanced() { return color(ColorTokenID::sidebarTintAdvanced); }
inline const platform::ui::Color& about() { return color(ColorTokenID::sidebarTintAbout); }
}  // namespace SidebarTint
}  // namespace Color

namespace Shadow {
inline const platform::ui::Color& cardColor() { return color(ColorTokenID::shadowCardColor); }
inline const platform::ui::Color& edgeColor() { return color(ColorTokenID::shadowEdgeColor); }
}  // namespace Shadow

}  // namespace quillmere::DesignTokens
