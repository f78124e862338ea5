// Font: a font request as views make it (the system font at a size and weight, a text style, rounded or
// monospaced designs, monospaced digits, or a named family). Measuring and drawing resolve it through the
// text engine (pango with the bundled fonts, or the deterministic metrics table of tests).
//
//   Font::system(13, FontWeight::semibold).monospacedDigit()
//   Font::system(TextStyle::callout).weight(FontWeight::medium)
#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <string_view>

namespace quillmere::platform::ui {

enum class FontWeight : uint8_t { ultraLight, thin, light, regular, medium, semibold, bold, heavy, black };
// The CSS-like numeric weight (100 ... 900).
int numericWeight(FontWeight w);
std::string_view fontWeightName(FontWeight w);

enum class FontDesign : uint8_t { standard, rounded, monospaced, serif };

// The system's text styles, with their macOS point sizes.
enum class TextStyle : uint8_t {
  largeTitle,  // 26
  title,       // 22
  title2,      // 17
  title3,      // 15
  headline,    // 13 bold
  subheadline, // 11
  body,        // 13
  callout,     // 12
  footnote,    // 10
  caption,     // 10
  caption2,    // 10
};
double textStyleSize(TextStyle s);

class Font {
 public:
  // The body style: the system font at 13 points.
  Font() = default;

  static Font system(double size, FontWeight weight = FontWeight::regular, FontDesign design = FontDesign::standard);
  static Font system(TextStyle style, FontDesign design = FontDesign::standard);
  static Font monospaced(double size, FontWeight weight = FontWeight::regular) {
    return system(size, weight, FontDesign::monospaced);
  }
  // A font family by name (falls back to the system font when the family is not installed).
  static Font custom(std::string family, double size);

  static Font body() { return system(TextStyle::body); }
  static Font headline() { return system(TextStyle::headline); }
  static Font callout() { return system(TextStyle::callout); }
  static Font caption() { return system(TextStyle::caption); }
  static Font footnote() { return system(TextStyle::footnote); }
  static Font title() { return system(TextStyle::title); }
  static Font title2() { return system(TextStyle::title2); }
  static Font title3() { return system(TextStyle::title3); }
  static Font subheadline() { return system(TextStyle::subheadline); }
  static Font largeTitle() { return system(TextStyle::largeTitle); }

  Font weight(FontWeight w) const;
  Font bold() const { return weight(FontWeight::bold); }
  Font italic(bool on = true) const;
  Font monospacedDigit(bool on = true) const;
  Font design(FontDesign d) const;
  Font size(double points) const;

  double pointSize() const { return size_; }
  FontWeight fontWeight() const { return weight_; }
  FontDesign fontDesign() const { return design_; }
  bool isItalic() const { return italic_; }
  bool hasMonospacedDigits() const { return monospacedDigits_; }
  const std::optional<std::string>& family() const { return family_; }

  // "system 13 semibold rounded monospacedDigit": for test messages.
  std::string description() const;
  friend bool operator==(const Font&, const Font&) = default;

 private:
  double size_{13};
  FontWeight weight_{FontWeight::regular};
  FontDesign design_{FontDesign::standard};
  bool italic_{false};
  bool monospacedDigits_{false};
  std::optional<std::string> family_;
  std::optional<TextStyle> style_{TextStyle::body};
};
std::ostream& operator<<(std::ostream& os, const Font& f);

}  // namespace quillmere::platform::ui
