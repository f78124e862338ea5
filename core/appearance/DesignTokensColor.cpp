/*
 * Builds the table that gives each colour token its values, and answers lookups and appearance
 * resolution from it. The small builders fill one row each according to how the token follows the
 * appearance; makeTable lists the rows, copies alias targets into their aliases and checks the
 * order. The table is built once, on first use, and the lookups by ID and by name hand out
 * references and pointers into that single constant copy. A row's provider then decides which of
 * its four stored colours ColorToken::resolved returns, through the two resolve overloads.
 */
#include "core/appearance/DesignTokensColor.h"

#include <array>
#include <cassert>


namespace quillmere::DesignTokens {

namespace {

using SC = AppearanceColor::SystemColor;
using ID = ColorTokenID;
constexpr ColorForms P = ColorForms::platform;
constexpr ColorForms PV = ColorForms::platformAndView;

// Increased contrast gets no colours of its own here: the two high-contrast fields repeat light
// and dark, so a reader of any of the four fields finds a usable value.
ColorToken two(ID id, std::string_view name, ColorForms forms, ColorValue light, ColorValue dark) {
  return ColorToken{id, name, forms, ColorProvider::twoColour, light, dark, light, dark, std::nullopt};
}
// The one value fills all four appearance fields, so it does not matter which of them is read.
ColorToken fixed(ID id, std::string_view name, ColorForms forms, ColorValue value) {
  return ColorToken{id, name, forms, ColorProvider::fixed, value, value, value, value, std::nullopt};
}
// A named colour, with its alpha replaced when given; no provider of ours.
ColorToken named(ID id, std::string_view name, ColorForms forms, SC color, std::optional<double> alpha) {
  // An empty `alpha` is passed on as empty, not as 1, so the platform colour keeps its own alpha;
  // onAccent is built this way.
  ColorValue value = ColorValue::named(color, alpha);
  return ColorToken{id, name, forms, ColorProvider::named, value, value, value, value, std::nullopt};
}
// Both hex values are opaque 0xRRGGBB. For example 0x34C759 splits into 0x34, 0xC7 and 0x59, that
// is 52, 199 and 89, each then divided by 255. Tints have the platform form only.
ColorToken tint(ID id, std::string_view name, uint32_t lightHex, uint32_t darkHex) {
  return two(id, name, P, ColorValue::hex(lightHex), ColorValue::hex(darkHex));
}

using CV = ColorValue;

// The size must equal the number of ColorTokenID enumerators. A new token needs its enumerator,
// its row at the same position and the new size both here and in table().
std::array<ColorToken, 69> makeTable() {
  // Rows stand in enumerator order because lookups use the ID as the index. Mind the units:
  // white() takes a level from 0 to 255, while black() and whiteAlpha() take an alpha from 0 to 1.
  // So rowActive is an opaque grey of 240/255, about 0.94, in light, but pure white at alpha
  // 20/255, about 0.08, in dark.
  std::array<ColorToken, 69> t = {
      two(ID::accentSelection, "accentSelection", PV, CV::rgb(10, 132, 255, 0.80), CV::rgb(10, 154, 255, 0.90)),
      two(ID::accentSelectionWash, "accentSelectionWash", PV, CV::rgb(10, 132, 255, 0.25), CV::rgb(10, 132, 255, 0.15)),
      two(ID::link, "link", PV, CV::rgb(7, 102, 198), CV::rgb(44, 149, 255)),
      two(ID::warning, "warning", PV, CV::rgb(166, 80, 0), CV::rgb(255, 146, 48)),
      two(ID::success, "success", PV, CV::rgb(31, 122, 53), CV::named(SC::green)),
      two(ID::destructive, "destructive", PV, CV::rgb(196, 26, 32), CV::rgb(255, 112, 115)),
      two(ID::applySuccess, "applySuccess", P, CV::rgb(53, 199, 89), CV::rgb(48, 209, 88)),
      named(ID::hairlineFaint, "hairlineFaint", P, SC::label, 0.04),
      named(ID::hairline, "hairline", PV, SC::label, 0.08),
      named(ID::accentTint, "accentTint", PV, SC::accent, 0.10),
      named(ID::accentTintHover, "accentTintHover", PV, SC::accent, 0.14),
      named(ID::accentTintPressed, "accentTintPressed", PV, SC::accent, 0.18),
      named(ID::accentTintStrong, "accentTintStrong", PV, SC::accent, 0.30),
      named(ID::hairlineStrong, "hairlineStrong", PV, SC::label, 0.14),
      tint(ID::sidebarTintGeneral, "SidebarTint.general", 0x8E8E93, 0x98989D),
      tint(ID::sidebarTintGestures, "SidebarTint.gestures", 0x0A84FF, 0x0A84FF),
      tint(ID::sidebarTintPalette, "SidebarTint.palette", 0x0A84FF, 0x0A84FF),
      tint(ID::sidebarTintActions, "SidebarTint.actions", 0x0A84FF, 0x0A84FF),
      tint(ID::sidebarTintWorkspaces, "SidebarTint.workspaces", 0x0A84FF, 0x0A84FF),
      tint(ID::sidebarTintDock, "SidebarTint.dock", 0x34C759, 0x30D158),
      tint(ID::sidebarTintSwitcher, "SidebarTint.switcher", 0x6155F5, 0x6D7CFF),
      tint(ID::sidebarTintLabs, "SidebarTint.labs", 0x00C3D0, 0x00D2E0),
      tint(ID::sidebarTintAdvanced, "SidebarTint.advanced", 0xAF52DE, 0xBF5AF2),
      tint(ID::sidebarTintAbout, "SidebarTint.about", 0x0A84FF, 0x0A84FF),
      two(ID::rowActive, "rowActive", PV, CV::white(240), CV::whiteAlpha(20 / 255.0)),
      two(ID::fillSubtle, "fillSubtle", PV, CV::black(15 / 255.0), CV::whiteAlpha(20 / 255.0)),
      two(ID::rowHover, "rowHover", PV, CV::white(245), CV::whiteAlpha(13 / 255.0)),
      two(ID::sidebarIconInactive, "sidebarIconInactive", P, CV::white(135), CV::white(135)),
      named(ID::cardStroke, "cardStroke", PV, SC::label, 0.08),
      two(ID::surface, "surface", PV, CV::white(255), CV::white(30)),
      two(ID::surfaceSecondary, "surfaceSecondary", PV, CV::white(242), CV::white(42)),
      two(ID::surfaceTertiary, "surfaceTertiary", PV, CV::white(235), CV::white(49)),
      two(ID::divider, "divider", PV, CV::black(15 / 255.0), CV::whiteAlpha(20 / 255.0)),
      two(ID::splitDivider, "splitDivider", PV, CV::white(229), CV::whiteAlpha(20 / 255.0)),
      two(ID::surfaceGrouped, "surfaceGrouped", PV, CV::white(242), CV::white(42)),  // alias, set below
      named(ID::onAccent, "onAccent", PV, SC::white, std::nullopt),
      two(ID::dividerSubtle, "dividerSubtle", PV, CV::black(15 / 255.0), CV::whiteAlpha(20 / 255.0)),  // alias
      two(ID::controlFill, "controlFill", PV, CV::white(228), CV::whiteAlpha(26 / 255.0)),
      two(ID::controlFillPressed, "controlFillPressed", PV, CV::black(20 / 255.0), CV::whiteAlpha(26 / 255.0)),
      two(ID::recorderFill, "recorderFill", PV, CV::white(220), CV::rgb(41, 41, 43)),
      two(ID::controlRaised, "controlRaised", P, CV::named(SC::white), CV::rgb(54, 54, 56)),
      two(ID::fillFaint, "fillFaint", P, CV::black(0.03), CV::whiteAlpha(0.05)),
      two(ID::pickerFill, "pickerFill", PV, CV::black(8 / 255.0), CV::whiteAlpha(13 / 255.0)),
      two(ID::thumbnailStroke, "thumbnailStroke", PV, CV::black(36 / 255.0), CV::whiteAlpha(0.20)),
      two(ID::danger, "danger", PV, CV::rgb(255, 56, 60), CV::rgb(255, 66, 69)),
      two(ID::attention, "attention", PV, CV::rgb(255, 141, 40), CV::rgb(255, 146, 48)),
      fixed(ID::panelShadow, "panelShadow", PV, CV::black(36 / 255.0)),
      two(ID::glassBase, "glassBase", PV, CV::rgb(248, 248, 250), CV::rgb(48, 48, 50)),
      two(ID::paletteCard, "paletteCard", PV, CV::rgb(246, 246, 246, 0.8), CV::rgb(246, 246, 246, 0.9)),
      two(ID::paletteGlass, "paletteGlass", PV, CV::whiteAlpha(0.88), CV::rgb(246, 246, 246, 0.95)),
      ColorToken{ID::separator, "separator", PV, ColorProvider::fourColour, CV::named(SC::separator),
                 CV::named(SC::separator), CV::named(SC::separator), CV::named(SC::separator), std::nullopt},
      two(ID::gridBackgroundTop, "gridBackgroundTop", P, CV::rgb(251, 251, 253), CV::rgb(44, 44, 46)),
      two(ID::gridBackgroundBottom, "gridBackgroundBottom", P, CV::rgb(241, 242, 246), CV::rgb(38, 38, 40)),
      two(ID::gridCellStroke, "gridCellStroke", P, CV::black(26 / 255.0), CV::whiteAlpha(26 / 255.0)),
      two(ID::gridHighlight, "gridHighlight", P, CV::whiteAlpha(0.8), CV::whiteAlpha(15 / 255.0)),
      fixed(ID::gridCellShadow, "gridCellShadow", P, CV::black(36 / 255.0)),
      two(ID::gridCellFill, "gridCellFill", P, CV::black(31 / 255.0), CV::whiteAlpha(36 / 255.0)),
      two(ID::gridLine, "gridLine", P, CV::black(16 / 255.0), CV::whiteAlpha(20 / 255.0)),
      two(ID::gridSelectionTop, "gridSelectionTop", P, CV::rgb(46, 151, 255, 0.85), CV::rgb(10, 154, 255, 0.85)),
      fixed(ID::gridSelectionBottom, "gridSelectionBottom", P, CV::rgb(10, 132, 255, 0.65)),
      two(ID::gridSelection, "gridSelection", P, CV::rgb(10, 132, 255), CV::rgb(10, 154, 255)),
      two(ID::gridSelectionShadow, "gridSelectionShadow", P, CV::rgb(10, 132, 255, 64 / 255.0),
          CV::rgb(10, 154, 255, 64 / 255.0)),
      two(ID::gridHandle, "gridHandle", P, CV::rgb(0, 136, 255), CV::rgb(0, 145, 255)),
      fixed(ID::gridHandleShadow, "gridHandleShadow", P, CV::black(0.2)),
      two(ID::positionMarkerStroke, "positionMarkerStroke", P, CV::black(0.2), CV::whiteAlpha(64 / 255.0)),
      two(ID::positionMarkerFill, "positionMarkerFill", P, CV::rgb(0, 136, 255, 0.35), CV::rgb(0, 145, 255, 0.35)),
      two(ID::canvasElevated, "canvasElevated", PV, CV::named(SC::white), CV::rgb(44, 44, 46)),
      named(ID::shadowCardColor, "Shadow.cardColor", P, SC::black, 0.18),
      named(ID::shadowEdgeColor, "Shadow.edgeColor", P, SC::black, 0.08),
  };
  // Overwrites the alias row's provider and four colours with the target's, so resolving either
  // gives the same result; id, name and forms stay the alias's own. The values are copied at the
  // time of the call, so a target must already hold its final values. Target an ordinary token,
  // not another alias, since color() follows aliasOf for one step only.
  auto alias = [&t](ID id, ID target) {
    ColorToken& token = t[static_cast<std::size_t>(id)];
    const ColorToken& of = t[static_cast<std::size_t>(target)];
    token.provider = of.provider;
    token.light = of.light;
    token.dark = of.dark;
    token.highContrastLight = of.highContrastLight;
    token.highContrastDark = of.highContrastDark;
    token.aliasOf = target;
  };
  // The target's values win over whatever the alias rows state above, so to change surfaceGrouped
  // or dividerSubtle, edit the row of the target.
  alias(ID::surfaceGrouped, ID::surfaceSecondary);
  alias(ID::dividerSubtle, ID::divider);
  // Catches a row out of place. It also catches a missing one: the array would end in a
  // value-initialised row whose id is 0, which does not match its index. With NDEBUG defined the
  // assert vanishes and nothing is checked.
  for (std::size_t i = 0; i < t.size(); ++i) assert(static_cast<std::size_t>(t[i].id) == i);
  return t;
}

const std::array<ColorToken, 69>& table() {
  // A function-local static is initialised once even when several threads arrive together, and it
  // is ready for callers that run during static initialisation of other files.
  static const std::array<ColorToken, 69> tokens = makeTable();
  return tokens;
}

}  // namespace

// A variant holding neither SRGB nor White must hold Named, so the last std::get needs no test.
// Only that case can return an empty optional.
std::optional<double> ColorValue::alpha() const {
  if (const auto* c = std::get_if<SRGB>(&value)) return c->alpha;
  if (const auto* w = std::get_if<White>(&value)) return w->alpha;
  return std::get<Named>(value).alpha;
}

// Returns a copy, so the result does not depend on the token's lifetime.
ColorValue ColorToken::resolved(ColorAppearance appearance) const {
  switch (provider) {
    case ColorProvider::fixed:
    case ColorProvider::named:
      // For named tokens this is the same value in every appearance; the platform colour behind
      // the name does the adapting.
      return light;
    case ColorProvider::twoColour:
      // This overload takes dark before light, the reverse of the four-colour one. Both parameters
      // have the same type, so a swap would compile unnoticed.
      return Color::resolve(appearance, dark, light);
    case ColorProvider::fourColour:
      return Color::resolve(appearance, light, dark, highContrastLight, highContrastDark);
  }
  // Reached only if provider holds a value outside the enumerators; the switch has no default,
  // which lets compilers warn when a new provider is not handled.
  return light;
}

std::span<const ColorToken> colorTokens() { return table(); }

// The index is not range-checked, so `id` must be one of the declared enumerators.
const ColorToken& colorToken(ColorTokenID id) { return table()[static_cast<std::size_t>(id)]; }

// A linear search for the exact, case-sensitive name, group prefix included: "SidebarTint.dock" is
// found, "dock" gives null. The pointer refers to the static table, so the caller must not free
// it.
const ColorToken* colorToken(std::string_view name) {
  for (const ColorToken& token : table())
    if (token.name == name) return &token;
  return nullptr;
}

namespace Color {

// High-contrast dark counts as dark, so two-colour tokens show their dark value there; `unmatched`
// gives false and so falls to light.
bool bestMatchIsDarkAqua(ColorAppearance appearance) {
  return appearance == ColorAppearance::darkAqua || appearance == ColorAppearance::highContrastDarkAqua;
}

// Returns a reference to one of the arguments, so do not keep the result when passing temporaries.
const ColorValue& resolve(ColorAppearance appearance, const ColorValue& dark, const ColorValue& light) {
  return bestMatchIsDarkAqua(appearance) ? dark : light;
}

const ColorValue& resolve(ColorAppearance appearance, const ColorValue& light, const ColorValue& dark,
                          const ColorValue& highContrastLight, const ColorValue& highContrastDark) {
  switch (appearance) {
    case ColorAppearance::highContrastDarkAqua:
      return highContrastDark;
    case ColorAppearance::darkAqua:
      return dark;
    case ColorAppearance::highContrastAqua:
      return highContrastLight;
    case ColorAppearance::aqua:
    // An appearance with no best match is treated as plain light, in agreement with the two-colour
    // rule.
    case ColorAppearance::unmatched:
      break;
  }
  return light;
}

}  // namespace Color

}  // namespace quillmere::DesignTokens
