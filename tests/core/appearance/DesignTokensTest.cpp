/*
 * Pins the design tokens as plain data: which colour each appearance picks, the metric helpers,
 * the type styles and the geometry of the smooth rounded rectangle. Colour tokens live in a table
 * indexed by their ID, and a token's provider decides how an appearance maps to one of its values.
 * Nothing here resolves a platform colour or asks for a screen; appearances, scales and natural
 * line heights are passed in by hand.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "core/appearance/DesignTokensColor.h"
#include "core/appearance/DesignTokensMetrics.h"
#include "core/appearance/DesignTokensTypography.h"
#include "core/appearance/SmoothRoundedRectangle.h"

namespace quillmere::DesignTokens {
namespace {

using A = ColorAppearance;
using ID = ColorTokenID;
using SC = AppearanceColor::SystemColor;
using platform::Rect;

// Includes unmatched, the appearance that is neither light nor dark, so loops over this list also
// cover the fallback.
constexpr A kAllAppearances[] = {A::aqua, A::darkAqua, A::highContrastAqua, A::highContrastDarkAqua, A::unmatched};

TEST(ColorTokens, TableIsInDeclarationOrderWithUniqueNames) {
  auto tokens = colorTokens();
  // shadowEdgeColor has to stay the last ID for this count to hold. A token declared after it
  // needs this line changed. The assertion is fatal because the rest relies on a full table.
  ASSERT_EQ(tokens.size(), static_cast<std::size_t>(ID::shadowEdgeColor) + 1);
  std::set<std::string_view> names;
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    // Lookup by ID depends on position, so an entry in the wrong row would give another token's
    // colour.
    EXPECT_EQ(static_cast<std::size_t>(tokens[i].id), i) << tokens[i].name;
    // insert() reports false in second when the name is already in the set, which catches
    // duplicates.
    EXPECT_TRUE(names.insert(tokens[i].name).second) << tokens[i].name;
    // Lookup by name returns a pointer into the table itself, or null for an unknown name as
    // checked below the loop.
    EXPECT_EQ(colorToken(tokens[i].name), &tokens[i]);
  }
  EXPECT_EQ(colorToken("nothing"), nullptr);
}

TEST(ColorTokens, TwoColourRule) {
  const ColorToken& link = colorToken(ID::link);
  EXPECT_EQ(link.resolved(A::aqua), ColorValue::rgb(7, 102, 198));
  // With two colours the increased-contrast appearances fall back to the plain light or dark
  // value.
  EXPECT_EQ(link.resolved(A::highContrastAqua), ColorValue::rgb(7, 102, 198));
  EXPECT_EQ(link.resolved(A::darkAqua), ColorValue::rgb(44, 149, 255));
  EXPECT_EQ(link.resolved(A::highContrastDarkAqua), ColorValue::rgb(44, 149, 255));
  // An appearance that matches neither light nor dark shows the light colour.
  EXPECT_EQ(link.resolved(A::unmatched), ColorValue::rgb(7, 102, 198));
  EXPECT_EQ(colorToken(ID::attention).resolved(A::unmatched), ColorValue::rgb(255, 141, 40));
  EXPECT_EQ(colorToken(ID::attention).resolved(A::darkAqua), ColorValue::rgb(255, 146, 48));
}

TEST(ColorTokens, FourColourRuleMatchesInOrder) {
  // Four clearly different greys, so picking the wrong argument cannot go unnoticed.
  const ColorValue light = ColorValue::rgb(1, 1, 1), dark = ColorValue::rgb(2, 2, 2),
                   hcLight = ColorValue::rgb(3, 3, 3), hcDark = ColorValue::rgb(4, 4, 4);
  EXPECT_EQ(Color::resolve(A::aqua, light, dark, hcLight, hcDark), light);
  EXPECT_EQ(Color::resolve(A::darkAqua, light, dark, hcLight, hcDark), dark);
  EXPECT_EQ(Color::resolve(A::highContrastAqua, light, dark, hcLight, hcDark), hcLight);
  EXPECT_EQ(Color::resolve(A::highContrastDarkAqua, light, dark, hcLight, hcDark), hcDark);
  EXPECT_EQ(Color::resolve(A::unmatched, light, dark, hcLight, hcDark), light);

  const ColorToken& separator = colorToken(ID::separator);
  // The provider is checked separately because the values cannot show it: separator resolves to
  // the same named colour in all five appearances.
  EXPECT_EQ(separator.provider, ColorProvider::fourColour);
  for (A a : kAllAppearances) EXPECT_EQ(separator.resolved(a), ColorValue::named(SC::separator));
}

TEST(ColorTokens, AliasesShareTheirTarget) {
  for (auto [alias, target] : {std::pair{ID::surfaceGrouped, ID::surfaceSecondary}, std::pair{ID::dividerSubtle, ID::divider}}) {
    // An alias records its target's ID, and the two must agree in each appearance, so changing the
    // target's colours without the alias fails here. A token of its own has no target.
    EXPECT_EQ(colorToken(alias).aliasOf, target);
    for (A a : kAllAppearances) EXPECT_EQ(colorToken(alias).resolved(a), colorToken(target).resolved(a));
  }
  EXPECT_EQ(colorToken(ID::surface).aliasOf, std::nullopt);
}

TEST(ColorTokens, FixedTokensLookTheSameEverywhere) {
  for (ID id : {ID::panelShadow, ID::gridCellShadow, ID::gridHandleShadow, ID::gridSelectionBottom}) {
    EXPECT_EQ(colorToken(id).provider, ColorProvider::fixed) << colorToken(id).name;
    // A fixed token keeps its one value in the light field, and resolving ignores the appearance.
    for (A a : kAllAppearances) EXPECT_EQ(colorToken(id).resolved(a), colorToken(id).light);
  }
  EXPECT_EQ(colorToken(ID::panelShadow).light, ColorValue::black(36 / 255.0));
  // alpha() is optional, hence the dereference. The literal is 36/255 written out to the digits
  // that give the same double.
  EXPECT_EQ(*colorToken(ID::panelShadow).light.alpha(), 0.1411764705882353);
}

TEST(ColorTokens, SampleValuesAndForms) {
  // Each row gives the forms a token is offered in and its values in the plain light and dark
  // appearances. Some tokens mix kinds: success is RGB components in light but the named green in
  // dark, so a value cannot be assumed to have components.
  struct Case {
    ID id;
    ColorForms forms;
    ColorValue light, dark;
  } cases[] = {
      {ID::accentSelection, ColorForms::platformAndView, ColorValue::rgb(10, 132, 255, 0.80), ColorValue::rgb(10, 154, 255, 0.90)},
      {ID::success, ColorForms::platformAndView, ColorValue::rgb(31, 122, 53), ColorValue::named(SC::green)},
      {ID::hairline, ColorForms::platformAndView, ColorValue::named(SC::label, 0.08), ColorValue::named(SC::label, 0.08)},
      {ID::accentTintStrong, ColorForms::platformAndView, ColorValue::named(SC::accent, 0.30), ColorValue::named(SC::accent, 0.30)},
      {ID::rowActive, ColorForms::platformAndView, ColorValue::white(240), ColorValue::whiteAlpha(20 / 255.0)},
      {ID::onAccent, ColorForms::platformAndView, ColorValue::named(SC::white), ColorValue::named(SC::white)},
      {ID::controlRaised, ColorForms::platform, ColorValue::named(SC::white), ColorValue::rgb(54, 54, 56)},
      {ID::applySuccess, ColorForms::platform, ColorValue::rgb(53, 199, 89), ColorValue::rgb(48, 209, 88)},
      {ID::sidebarTintSwitcher, ColorForms::platform, ColorValue::hex(0x6155F5), ColorValue::hex(0x6D7CFF)},
      {ID::paletteGlass, ColorForms::platformAndView, ColorValue::whiteAlpha(0.88), ColorValue::rgb(246, 246, 246, 0.95)},
      {ID::positionMarkerStroke, ColorForms::platform, ColorValue::black(0.2), ColorValue::whiteAlpha(64 / 255.0)},
      {ID::shadowCardColor, ColorForms::platform, ColorValue::named(SC::black, 0.18), ColorValue::named(SC::black, 0.18)},
      {ID::shadowEdgeColor, ColorForms::platform, ColorValue::named(SC::black, 0.08), ColorValue::named(SC::black, 0.08)},
  };
  for (const auto& c : cases) {
    const ColorToken& token = colorToken(c.id);
    EXPECT_EQ(token.forms, c.forms) << token.name;
    EXPECT_EQ(token.resolved(A::aqua), c.light) << token.name;
    EXPECT_EQ(token.resolved(A::darkAqua), c.dark) << token.name;
  }
}

TEST(ColorTokens, HexUnpacking) {
  // The bytes are read as red, green, blue from the top: 0x0A is 10, 0x84 is 132 and 0xFF is 255,
  // with full alpha.
  EXPECT_EQ(ColorValue::hex(0x0A84FF), ColorValue::rgb(10, 132, 255));
  const ColorToken& about = colorToken(ID::sidebarTintAbout);
  EXPECT_EQ(about.resolved(A::aqua), ColorValue::rgb(10, 132, 255));
  EXPECT_EQ(about.resolved(A::darkAqua), ColorValue::rgb(10, 132, 255));
  EXPECT_EQ(ColorValue::hex(0x8E8E93), ColorValue::rgb(0x8E, 0x8E, 0x93));
}

TEST(Metrics, Functions) {
  // A corner inset inside a 14-point container is its radius less the inset, never below 6.
  EXPECT_EQ(Corner::nested(0), 14);
  // 14 - 8 is exactly the floor of 6, and 14 - 20 = -6 is raised to it. A negative inset grows the
  // corner, 14 + 2 = 16, so there is no upper cap at 14.
  EXPECT_EQ(Corner::nested(8), 6);
  EXPECT_EQ(Corner::nested(20), 6);
  EXPECT_EQ(Corner::nested(-2), 16);
  // The widths fit 38 for each cap plus 1 between neighbours: 3 * 38 + 2 = 116. That sum would
  // give -1 for no caps, so zero and negative counts have to be handled apart and yield 0.
  for (auto [count, width] : {std::pair{0, 0.0}, {1, 38.0}, {2, 77.0}, {3, 116.0}, {-1, 0.0}})
    EXPECT_EQ(SettingsControl::keyCapsWidth(count), width) << count;
}

TEST(Typography, AnEmphasisedSidebarRowTakesTheEmphasisStyle) {
  // Addresses are compared, so the row styles must be the shared constants themselves and not
  // equal copies.
  EXPECT_EQ(&Typography::rowStyle(true), &Typography::emphasis);
  EXPECT_EQ(&Typography::rowStyle(false), &Typography::rowLabel);
}

TEST(Typography, EqualityTellsNoneFromAValue) {
  TypeStyle withLine = Typography::control;
  // The line height and the colour may be unset, and an unset field must not compare equal to one
  // that holds a value.
  withLine.lineHeight = 16;
  EXPECT_NE(withLine, Typography::control);
  TypeStyle coloured = Typography::control;
  coloured.colour = TypeStyle::Colour::primary;
  EXPECT_NE(coloured, Typography::control);
  TypeStyle copy = Typography::paneTitle;
  EXPECT_EQ(copy, Typography::paneTitle);
  std::string name = "paneTitle";
  copy.name = name;  // equal by the text, not the storage
  EXPECT_EQ(copy, Typography::paneTitle);
}

TEST(Typography, LineSpacingAndPadding) {
  // The style's line is 28 points, so a natural height of 26 leaves 2 for spacing, and half of
  // that goes above and half below as padding.
  EXPECT_DOUBLE_EQ(Typography::paneTitle.lineSpacing(26), 2);
  EXPECT_DOUBLE_EQ(Typography::paneTitle.verticalPadding(26), 1);
  // A line height below the natural one gives neither negative spacing nor padding.
  EXPECT_EQ(Typography::paneTitle.lineSpacing(30), 0);
  EXPECT_EQ(Typography::paneTitle.verticalPadding(30), 0);
  // This style sets no line height, so there is nothing to make up and both results are zero.
  EXPECT_EQ(Typography::control.lineSpacing(15), 0);
  EXPECT_EQ(Typography::control.verticalPadding(15), 0);
}

TEST(SmoothRoundedRectangle, SnapsItsRadiusToPixels) {
  // The radius is rounded to a whole number of pixel lengths: 10.3 / 0.5 = 20.6 becomes 21, which
  // is 10.5, and 10.4 / 2 = 5.2 becomes 5, which is 10. A pixel length of 0 cannot be divided by,
  // and the expected value there fits rounding to four decimals. A negative radius becomes 0.
  struct Case {
    double radius, pixelLength, stored;
  } cases[] = {
      {10.3, 0.5, 10.5}, {10.2, 0.5, 10.0}, {10.25, 0.5, 10.5},  // halves away from zero
      {10.4, 2, 10},     {10.6, 1, 11},     {1.23456, 0, 1.2346}, {-3, 0.5, 0},
  };
  for (const auto& c : cases)
    EXPECT_DOUBLE_EQ(SmoothRoundedRectangle::snapped(c.radius, c.pixelLength).cornerRadius, c.stored)
        << c.radius << " at " << c.pixelLength;
  auto shape = SmoothRoundedRectangle::snapped(4, 0.5);
  EXPECT_EQ(shape.insetAmount, 0);
  EXPECT_EQ(shape.style, SmoothRoundedRectangle::CornerStyle::continuous);
  // Insets add up over repeated calls, 1 + 0.5 here, instead of the last one replacing the first.
  EXPECT_EQ(shape.inset(1).inset(0.5).insetAmount, 1.5);
}

TEST(SmoothRoundedRectangle, OutlineClampsRadiusAndAlignsOutwards) {
  using CS = SmoothRoundedRectangle::CornerStyle;
  // The capsule radius is larger than the shape can hold, so it is cut to half the shorter side:
  // 30 / 2 = 15, and 24 / 2 = 12 below.
  EXPECT_EQ(SmoothRoundedRectangle(Corner::capsule, CS::continuous, 0).outline(Rect(0, 0, 100, 30), 2).cornerRadius, 15);
  EXPECT_EQ(SmoothRoundedRectangle(Corner::capsule, CS::circular, 0).outline(Rect(0, 0, 100, 24), 1).cornerRadius, 12);

  // The inset of 1 moves the edges to 1.3 and 9.3. At scale 2 these are 2.6 and 18.6 pixels, which
  // go outwards to 2 and 19, or 1.0 and 9.5 points, giving a width of 8.5. The radius of 4 is
  // below half of that and is not reduced by the inset.
  auto outline = SmoothRoundedRectangle(4, CS::continuous, 1).outline(Rect(0.3, 0.3, 10, 10), 2);
  EXPECT_DOUBLE_EQ(outline.rect.x(), 1.0);
  EXPECT_DOUBLE_EQ(outline.rect.y(), 1.0);
  EXPECT_DOUBLE_EQ(outline.rect.width(), 8.5);
  EXPECT_DOUBLE_EQ(outline.rect.height(), 8.5);
  EXPECT_EQ(outline.cornerRadius, 4);

  // A scale below 1 counts as 1; an inset past the middle leaves nothing to round.
  auto tiny = SmoothRoundedRectangle(6, CS::continuous, 20).outline(Rect(0, 0, 10, 10), 0);
  // 10 less 20 on both sides would be -30, so the size stops at 0, and half of that caps the
  // radius at 0.
  EXPECT_EQ(tiny.rect.width(), 0);
  EXPECT_EQ(tiny.cornerRadius, 0);
}

}  // namespace
}  // namespace quillmere::DesignTokens
