/*
 * Holds the palette and does the arithmetic on RGBA values and per-appearance colours. The named
 * colours come from one table, searched by enum value or by name; Color::system expands a row into
 * four slots, sRGB fills the slots alike, and dynamic picks them out of other colours. The slot
 * order must match the Appearance enum, because resolve indexes with the enum's value. Channels
 * are straight, so composition and mixing weight them by alpha and divide it out again.
 */
#include "platform/ui/Color.h"

#include <algorithm>
#include <cstdio>

namespace quillmere::platform::ui {

namespace {

double clamp01(double v) { return std::clamp(v, 0.0, 1.0); }

// One palette row. Only the light and dark values are stored; the increased-contrast forms are
// derived from them when a Color is built.
struct Entry {
  SystemColor color;
  const char* name;
  RGBA light;
  RGBA dark;
  // Increased contrast: alpha of translucent colours is raised, opaque colours are kept.
  double contrastAlphaBoost;
};

// Channels are divided by 255, so 51 becomes 0.2, while alpha passes through. Nothing is clamped
// here, so a row has to be written within range.
constexpr RGBA rgb(int r, int g, int b, double a = 1) { return {r / 255.0, g / 255.0, b / 255.0, a}; }
// One level for the three channels: wht(0, 0.847) is black at 84.7 % alpha.
constexpr RGBA wht(double w, double a) { return {w, w, w, a}; }

// The values AppKit's colours have in the aqua and dark aqua appearances (sRGB).
constexpr Entry kTable[] = {
    {SystemColor::label, "labelColor", wht(0, 0.847), wht(1, 0.847), 1.0},
    {SystemColor::secondaryLabel, "secondaryLabelColor", wht(0, 0.498), wht(1, 0.549), 1.4},
    {SystemColor::tertiaryLabel, "tertiaryLabelColor", wht(0, 0.259), wht(1, 0.247), 1.6},
    {SystemColor::quaternaryLabel, "quaternaryLabelColor", wht(0, 0.098), wht(1, 0.098), 2.0},
    {SystemColor::quinaryLabel, "quinaryLabelColor", wht(0, 0.047), wht(1, 0.051), 2.0},
    {SystemColor::placeholderText, "placeholderTextColor", wht(0, 0.247), wht(1, 0.247), 1.6},
    {SystemColor::text, "textColor", wht(0, 1), wht(1, 1), 1.0},
    {SystemColor::selectedText, "selectedTextColor", wht(0, 1), wht(1, 1), 1.0},
    {SystemColor::link, "linkColor", rgb(0, 104, 218), rgb(65, 156, 255), 1.0},
    {SystemColor::windowBackground, "windowBackgroundColor", rgb(236, 236, 236), rgb(50, 50, 50), 1.0},
    {SystemColor::underPageBackground, "underPageBackgroundColor", rgb(150, 150, 150, 0.9), rgb(40, 40, 40), 1.0},
    {SystemColor::controlBackground, "controlBackgroundColor", rgb(255, 255, 255), rgb(30, 30, 30), 1.0},
    {SystemColor::textBackground, "textBackgroundColor", rgb(255, 255, 255), rgb(30, 30, 30), 1.0},
    {SystemColor::selectedContentBackground, "selectedContentBackgroundColor", rgb(0, 100, 225), rgb(0, 88, 208), 1.0},
    {SystemColor::unemphasizedSelectedContentBackground, "unemphasizedSelectedContentBackgroundColor",
     rgb(220, 220, 220), rgb(70, 70, 70), 1.0},
    {SystemColor::alternatingContentBackground, "alternatingContentBackgroundColor", rgb(244, 245, 245),
     wht(1, 0.047), 1.0},
    {SystemColor::selectedTextBackground, "selectedTextBackgroundColor", rgb(179, 215, 255), rgb(63, 99, 139), 1.0},
    {SystemColor::separator, "separatorColor", wht(0, 0.098), wht(1, 0.098), 3.0},
    {SystemColor::grid, "gridColor", rgb(230, 230, 230), rgb(26, 26, 26), 1.0},
    {SystemColor::windowFrameText, "windowFrameTextColor", wht(0, 0.847), wht(1, 0.847), 1.0},
    {SystemColor::headerText, "headerTextColor", wht(0, 0.847), wht(1, 1), 1.0},
    {SystemColor::findHighlight, "findHighlightColor", rgb(255, 255, 10), rgb(255, 255, 10), 1.0},
    {SystemColor::control, "controlColor", rgb(255, 255, 255), wht(1, 0.247), 1.0},
    {SystemColor::controlText, "controlTextColor", wht(0, 0.847), wht(1, 0.847), 1.0},
    {SystemColor::disabledControlText, "disabledControlTextColor", wht(0, 0.247), wht(1, 0.247), 1.6},
    {SystemColor::selectedControl, "selectedControlColor", rgb(179, 215, 255), rgb(63, 99, 139), 1.0},
    {SystemColor::selectedControlText, "selectedControlTextColor", wht(0, 0.847), wht(1, 0.847), 1.0},
    {SystemColor::controlAccent, "controlAccentColor", rgb(0, 122, 255), rgb(10, 132, 255), 1.0},
    {SystemColor::keyboardFocusIndicator, "keyboardFocusIndicatorColor", rgb(0, 103, 244, 0.5),
     rgb(26, 169, 255, 0.5), 1.5},
    {SystemColor::scrubberTexturedBackground, "scrubberTexturedBackgroundColor", rgb(255, 255, 255),
     rgb(255, 255, 255), 1.0},
    {SystemColor::shadow, "shadowColor", wht(0, 1), wht(0, 1), 1.0},
    {SystemColor::highlight, "highlightColor", wht(1, 1), rgb(180, 180, 180), 1.0},
    {SystemColor::systemRed, "systemRedColor", rgb(255, 59, 48), rgb(255, 69, 58), 1.0},
    {SystemColor::systemOrange, "systemOrangeColor", rgb(255, 149, 0), rgb(255, 159, 10), 1.0},
    {SystemColor::systemYellow, "systemYellowColor", rgb(255, 204, 0), rgb(255, 214, 10), 1.0},
    {SystemColor::systemGreen, "systemGreenColor", rgb(40, 205, 65), rgb(50, 215, 75), 1.0},
    {SystemColor::systemMint, "systemMintColor", rgb(0, 199, 190), rgb(102, 212, 207), 1.0},
    {SystemColor::systemTeal, "systemTealColor", rgb(89, 173, 196), rgb(106, 196, 220), 1.0},
    {SystemColor::systemCyan, "systemCyanColor", rgb(85, 190, 240), rgb(90, 200, 245), 1.0},
    {SystemColor::systemBlue, "systemBlueColor", rgb(0, 122, 255), rgb(10, 132, 255), 1.0},
    {SystemColor::systemIndigo, "systemIndigoColor", rgb(88, 86, 214), rgb(94, 92, 230), 1.0},
    {SystemColor::systemPurple, "systemPurpleColor", rgb(175, 82, 222), rgb(191, 90, 242), 1.0},
    {SystemColor::systemPink, "systemPinkColor", rgb(255, 45, 85), rgb(255, 55, 95), 1.0},
    {SystemColor::systemBrown, "systemBrownColor", rgb(162, 132, 94), rgb(172, 142, 104), 1.0},
    {SystemColor::systemGray, "systemGrayColor", rgb(142, 142, 147), rgb(152, 152, 157), 1.0},
    {SystemColor::red, "red", rgb(255, 59, 48), rgb(255, 69, 58), 1.0},
    {SystemColor::orange, "orange", rgb(255, 149, 0), rgb(255, 159, 10), 1.0},
    {SystemColor::yellow, "yellow", rgb(255, 204, 0), rgb(255, 214, 10), 1.0},
    {SystemColor::green, "green", rgb(40, 205, 65), rgb(50, 215, 75), 1.0},
    {SystemColor::mint, "mint", rgb(0, 199, 190), rgb(102, 212, 207), 1.0},
    {SystemColor::teal, "teal", rgb(89, 173, 196), rgb(106, 196, 220), 1.0},
    {SystemColor::cyan, "cyan", rgb(85, 190, 240), rgb(90, 200, 245), 1.0},
    {SystemColor::blue, "blue", rgb(0, 122, 255), rgb(10, 132, 255), 1.0},
    {SystemColor::indigo, "indigo", rgb(88, 86, 214), rgb(94, 92, 230), 1.0},
    {SystemColor::purple, "purple", rgb(175, 82, 222), rgb(191, 90, 242), 1.0},
    {SystemColor::pink, "pink", rgb(255, 45, 85), rgb(255, 55, 95), 1.0},
    {SystemColor::brown, "brown", rgb(162, 132, 94), rgb(172, 142, 104), 1.0},
    {SystemColor::gray, "gray", rgb(142, 142, 147), rgb(152, 152, 157), 1.0},
};

// Rows are matched by their enum value, so their order is free except for the first: a value
// without a row falls back to it and would show label's colours and name. A new SystemColor
// therefore needs its own row.
const Entry& entryFor(SystemColor c) {
  for (const auto& e : kTable)
    if (e.color == c) return e;
  return kTable[0];
}

}  // namespace

RGBA RGBA::under(const RGBA& top) const {
  // Half-transparent white on opaque black gives alpha 0.5 + 1 * 0.5 = 1 and channels (1 * 0.5 +
  // 0) / 1 = 0.5.
  const double a = top.alpha + alpha * (1 - top.alpha);
  // With both colours fully transparent there is no alpha to divide by, so the result is
  // transparent black.
  if (a <= 0) return {};
  auto ch = [&](double t, double b) { return (t * top.alpha + b * alpha * (1 - top.alpha)) / a; };
  return {ch(top.red, red), ch(top.green, green), ch(top.blue, blue), a};
}

// t is used as given, without clamping: 0 gives a, 1 gives b, and values outside that range
// extrapolate.
RGBA RGBA::mix(const RGBA& a, const RGBA& b, double t) {
  const double alpha = a.alpha + (b.alpha - a.alpha) * t;
  // At zero alpha the premultiplied channels cannot be divided back, so the straight channels are
  // interpolated instead.
  if (alpha <= 0) return {a.red + (b.red - a.red) * t, a.green + (b.green - a.green) * t,
                          a.blue + (b.blue - a.blue) * t, 0};
  // Weighting by alpha keeps the hue in a fade: opaque red to transparent black at t 0.5 has alpha
  // 0.5 and red (1 - 0.5) / 0.5 = 1, not a darkened 0.5.
  auto ch = [&](double x, double y) { return (x * a.alpha + (y * b.alpha - x * a.alpha) * t) / alpha; };
  return {ch(a.red, b.red), ch(a.green, b.green), ch(a.blue, b.blue), alpha};
}

std::ostream& operator<<(std::ostream& os, const RGBA& c) {
  return os << "rgba(" << c.red << ", " << c.green << ", " << c.blue << ", " << c.alpha << ')';
}

std::string_view appearanceName(Appearance a) {
  switch (a) {
    case Appearance::aqua: return "NSAppearanceNameAqua";
    case Appearance::darkAqua: return "NSAppearanceNameDarkAqua";
    case Appearance::accessibilityHighContrastAqua: return "NSAppearanceNameAccessibilityHighContrastAqua";
    case Appearance::accessibilityHighContrastDarkAqua: return "NSAppearanceNameAccessibilityHighContrastDarkAqua";
  }
  // Reached only by a value outside the enum; the light appearance stands in for it.
  return "NSAppearanceNameAqua";
}

// The view refers to a string literal of the table, so it stays valid for the whole run.
std::string_view systemColorName(SystemColor c) { return entryFor(c).name; }

// The match is exact, including case. "red" and "systemRedColor" have equal values but lead to
// different enum values.
std::optional<SystemColor> systemColorNamed(std::string_view name) {
  for (const auto& e : kTable)
    if (name == e.name) return e.color;
  return std::nullopt;
}

// Out-of-range components move to the nearer end, so a red of 1.5 becomes 1. The same value goes
// to each slot and no name is set, which makes the colour a fixed one.
Color Color::sRGB(double red, double green, double blue, double alpha) {
  Color c;
  c.values_.fill(RGBA{clamp01(red), clamp01(green), clamp01(blue), clamp01(alpha)});
  return c;
}

// The channels are not checked here; sRGB clamps them after the division, so 300 ends as 1.
Color Color::rgb8(int red, int green, int blue, double alpha) {
  return sRGB(red / 255.0, green / 255.0, blue / 255.0, alpha);
}

Color Color::gray(double white, double alpha) { return sRGB(white, white, white, alpha); }

Color Color::system(SystemColor name) {
  const Entry& e = entryFor(name);
  Color c;
  // The name takes part in equality: system(red) and system(systemRed) resolve alike but are
  // different colours.
  c.name_ = name;
  c.values_[0] = e.light;
  c.values_[1] = e.dark;
  // Contrast raises alpha alone: the light separator goes from 0.098 to 0.098 * 3 = 0.294. The
  // clamp bounds a product that would pass 1.
  c.values_[2] = e.light.withAlpha(clamp01(e.light.alpha * e.contrastAlphaBoost));
  c.values_[3] = e.dark.withAlpha(clamp01(e.dark.alpha * e.contrastAlphaBoost));
  return c;
}

// Each argument gives its normal and its increased-contrast slot, so passing system colours keeps
// their contrast forms. Their names are not carried over: the result has no systemName, and its
// description lists values.
Color Color::dynamic(const Color& light, const Color& dark) {
  Color c;
  c.values_[0] = light.resolve(Appearance::aqua);
  c.values_[1] = dark.resolve(Appearance::darkAqua);
  c.values_[2] = light.resolve(Appearance::accessibilityHighContrastAqua);
  c.values_[3] = dark.resolve(Appearance::accessibilityHighContrastDarkAqua);
  return c;
}

// Takes one slot from each argument, the one for the appearance it is meant for; the other three
// slots of that argument are ignored.
Color Color::dynamic(const Color& light, const Color& dark, const Color& lightHighContrast,
                     const Color& darkHighContrast) {
  Color c;
  c.values_[0] = light.resolve(Appearance::aqua);
  c.values_[1] = dark.resolve(Appearance::darkAqua);
  c.values_[2] = lightHighContrast.resolve(Appearance::accessibilityHighContrastAqua);
  c.values_[3] = darkHighContrast.resolve(Appearance::accessibilityHighContrastDarkAqua);
  return c;
}

Color Color::opacity(double factor) const {
  Color c = *this;
  // Clamping the factor first means this can lower an alpha but not raise it.
  factor = clamp01(factor);
  for (auto& v : c.values_) v.alpha = clamp01(v.alpha * factor);
  c.opacity_ = opacity_ * factor;
  return c;
}

// Slots are compared by value with the first, so a system colour whose four slots are equal, such
// as findHighlight, is not dynamic.
bool Color::isDynamic() const {
  for (const auto& v : values_)
    if (!(v == values_[0])) return true;
  return false;
}

std::string Color::description() const {
  char buf[160];
  if (name_) {
    if (opacity_ == 1) return std::string(systemColorName(*name_));
    // A string_view need not end in a null character, which %s requires, hence the copy; the
    // temporary string lives until the call has returned.
    std::snprintf(buf, sizeof buf, "%s@%g", std::string(systemColorName(*name_)).c_str(), opacity_);
    return buf;
  }
  auto one = [&](const RGBA& v) {
    char b[80];
    std::snprintf(b, sizeof b, "sRGB(%g, %g, %g, %g)", v.red, v.green, v.blue, v.alpha);
    return std::string(b);
  };
  if (!isDynamic()) return one(values_[0]);
  // Only the aqua and dark aqua slots are printed, so two colours that differ just in their
  // contrast slots read the same here.
  return "dynamic(" + one(values_[0]) + ", " + one(values_[1]) + ")";
}

std::ostream& operator<<(std::ostream& os, const Color& c) { return os << c.description(); }

}  // namespace quillmere::platform::ui
