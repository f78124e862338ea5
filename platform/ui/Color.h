// Color: a colour value for views and drawing. Fixed sRGB colours, the system's named colours and dynamic
// colours that resolve per appearance (light, dark and their increased-contrast forms). A Color is a small
// value: it carries its resolution for every appearance, so resolving is a table look-up and two colours
// compare equal exactly when they look the same everywhere and have the same name.
//
//   Color tint = Color::dynamic(Color::rgb8(255, 141, 40), Color::rgb8(255, 146, 48));
//   RGBA shown = tint.opacity(0.5).resolve(Appearance::darkAqua);
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

namespace quillmere::platform::ui {

// Straight (not premultiplied) sRGB components, each 0...1.
struct RGBA {
  double red{0};
  double green{0};
  double blue{0};
  double alpha{0};

  RGBA withAlpha(double a) const { return {red, green, blue, a}; }
  // Source-over composition of `top` on this colour.
  RGBA under(const RGBA& top) const;
  // Linear interpolation of the premultiplied components (what a gradient or a colour animation shows).
  static RGBA mix(const RGBA& a, const RGBA& b, double t);
  friend bool operator==(const RGBA&, const RGBA&) = default;
};
std::ostream& operator<<(std::ostream& os, const RGBA& c);

enum class ColorScheme : uint8_t { light, dark };

// The appearances a dynamic colour resolves for, in the order of Color's table.
enum class Appearance : uint8_t {
  aqua,
  darkAqua,
  accessibilityHighContrastAqua,
  accessibilityHighContrastDarkAqua,
};
inline constexpr std::size_t kAppearanceCount = 4;

constexpr bool isDark(Appearance a) {
  return a == Appearance::darkAqua || a == Appearance::accessibilityHighContrastDarkAqua;
}
constexpr bool isHighContrast(Appearance a) {
  return a == Appearance::accessibilityHighContrastAqua || a == Appearance::accessibilityHighContrastDarkAqua;
}
constexpr Appearance appearanceFor(ColorScheme scheme, bool increasedContrast) {
  if (scheme == ColorScheme::dark)
    return increasedContrast ? Appearance::accessibilityHighContrastDarkAqua : Appearance::darkAqua;
  return increasedContrast ? Appearance::accessibilityHighContrastAqua : Appearance::aqua;
}
std::string_view appearanceName(Appearance a);  // "NSAppearanceNameAqua", ...

// The system's named colours (AppKit's semantic colours and system palette) and the framework's own
// palette colours (red, orange, ...), which look like the system ones but are distinct names.
enum class SystemColor : uint8_t {
  // Text and labels.
  label,
  secondaryLabel,
  tertiaryLabel,
  quaternaryLabel,
  quinaryLabel,
  placeholderText,
  text,
  selectedText,
  link,
  // Content and windows.
  windowBackground,
  underPageBackground,
  controlBackground,
  textBackground,
  selectedContentBackground,
  unemphasizedSelectedContentBackground,
  alternatingContentBackground,
  selectedTextBackground,
  separator,
  grid,
  windowFrameText,
  headerText,
  findHighlight,
  // Controls.
  control,
  controlText,
  disabledControlText,
  selectedControl,
  selectedControlText,
  controlAccent,
  keyboardFocusIndicator,
  scrubberTexturedBackground,
  shadow,
  highlight,
  // The system palette.
  systemRed,
  systemOrange,
  systemYellow,
  systemGreen,
  systemMint,
  systemTeal,
  systemCyan,
  systemBlue,
  systemIndigo,
  systemPurple,
  systemPink,
  systemBrown,
  systemGray,
  // The framework's palette.
  red,
  orange,
  yellow,
  green,
  mint,
  teal,
  cyan,
  blue,
  indigo,
  purple,
  pink,
  brown,
  gray,
};
std::string_view systemColorName(SystemColor c);  // "labelColor", "systemRedColor", "red", ...
std::optional<SystemColor> systemColorNamed(std::string_view name);

class Color {
 public:
  // Fully transparent black.
  constexpr Color() = default;

  static Color sRGB(double red, double green, double blue, double alpha = 1);
  // Components as 0...255 integers (alpha stays 0...1).
  static Color rgb8(int red, int green, int blue, double alpha = 1);
  static Color gray(double white, double alpha = 1);
  static Color system(SystemColor name);
  // `light` for the light appearances, `dark` for the dark ones (each resolved in its own appearance).
  static Color dynamic(const Color& light, const Color& dark);
  static Color dynamic(const Color& light, const Color& dark, const Color& lightHighContrast,
                       const Color& darkHighContrast);

  // Shorthands for the colours views use most.
  static Color clear() { return {}; }
  static Color black() { return sRGB(0, 0, 0); }
  static Color white() { return sRGB(1, 1, 1); }
  static Color primary() { return system(SystemColor::label); }
  static Color secondary() { return system(SystemColor::secondaryLabel); }
  static Color tertiary() { return system(SystemColor::tertiaryLabel); }
  static Color quaternary() { return system(SystemColor::quaternaryLabel); }
  static Color quinary() { return system(SystemColor::quinaryLabel); }
  static Color accent() { return system(SystemColor::controlAccent); }
  static Color separator() { return system(SystemColor::separator); }

  // The same colour with its alpha multiplied by `factor` (clamped to 0...1).
  Color opacity(double factor) const;

  RGBA resolve(Appearance appearance) const { return values_[static_cast<std::size_t>(appearance)]; }
  // The system colour this is (at any opacity), when it is one.
  std::optional<SystemColor> systemName() const { return name_; }
  bool isDynamic() const;
  // "sRGB(1, 0.5, 0, 1)", "separatorColor@0.6", "dynamic(...)": for test messages.
  std::string description() const;

  friend bool operator==(const Color&, const Color&) = default;

 private:
  std::array<RGBA, kAppearanceCount> values_{};
  std::optional<SystemColor> name_;
  double opacity_{1};
};
std::ostream& operator<<(std::ostream& os, const Color& c);

}  // namespace quillmere::platform::ui
