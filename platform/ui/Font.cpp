/*
 * Turns weights, styles and sizes into font requests, and gives the numbers and names behind them.
 * A font starts from one of the factories and is refined by methods that change a copy, so calls
 * chain and the font they start from stays as it was. A font also remembers the text style it came
 * from, if any, and asking for a size in points drops that style. Equality compares the style too.
 */
#include "platform/ui/Font.h"

#include <cstdio>

namespace quillmere::platform::ui {

int numericWeight(FontWeight w) {
  switch (w) {
    case FontWeight::ultraLight: return 100;
    case FontWeight::thin: return 200;
    case FontWeight::light: return 300;
    case FontWeight::regular: return 400;
    case FontWeight::medium: return 500;
    case FontWeight::semibold: return 600;
    case FontWeight::bold: return 700;
    case FontWeight::heavy: return 800;
    case FontWeight::black: return 900;
  }
  // Reached only by a value outside the enumerators, such as one cast from an integer.
  return 400;
}

std::string_view fontWeightName(FontWeight w) {
  switch (w) {
    case FontWeight::ultraLight: return "ultraLight";
    case FontWeight::thin: return "thin";
    case FontWeight::light: return "light";
    case FontWeight::regular: return "regular";
    case FontWeight::medium: return "medium";
    case FontWeight::semibold: return "semibold";
    case FontWeight::bold: return "bold";
    case FontWeight::heavy: return "heavy";
    case FontWeight::black: return "black";
  }
  return "regular";
}

double textStyleSize(TextStyle s) {
  switch (s) {
    case TextStyle::largeTitle: return 26;
    case TextStyle::title: return 22;
    case TextStyle::title2: return 17;
    case TextStyle::title3: return 15;
    case TextStyle::headline: return 13;
    case TextStyle::subheadline: return 11;
    case TextStyle::body: return 13;
    case TextStyle::callout: return 12;
    case TextStyle::footnote: return 10;
    case TextStyle::caption: return 10;
    case TextStyle::caption2: return 10;
  }
  return 13;
}

// A size of zero or less becomes 13. The style is cleared because a new Font starts as body:
// Font::system(13) and Font::body() agree in size and weight yet compare unequal.
Font Font::system(double size, FontWeight weight, FontDesign design) {
  Font f;
  f.size_ = size > 0 ? size : 13;
  f.weight_ = weight;
  f.design_ = design;
  f.style_.reset();
  return f;
}

Font Font::system(TextStyle style, FontDesign design) {
  Font f;
  f.size_ = textStyleSize(style);
  f.weight_ = style == TextStyle::headline ? FontWeight::bold : FontWeight::regular;
  f.design_ = design;
  f.style_ = style;
  return f;
}

Font Font::custom(std::string family, double size) {
  Font f = system(size);
  f.family_ = std::move(family);
  return f;
}

Font Font::weight(FontWeight w) const {
  Font f = *this;
  f.weight_ = w;
  return f;
}
Font Font::italic(bool on) const {
  Font f = *this;
  f.italic_ = on;
  return f;
}
Font Font::monospacedDigit(bool on) const {
  Font f = *this;
  f.monospacedDigits_ = on;
  return f;
}
Font Font::design(FontDesign d) const {
  Font f = *this;
  f.design_ = d;
  return f;
}
// Zero or less keeps the current size, but the style is dropped all the same.
Font Font::size(double points) const {
  Font f = *this;
  f.size_ = points > 0 ? points : f.size_;
  f.style_.reset();
  return f;
}

// The style is left out, so two unequal fonts can give the same text. %g drops trailing zeros: 13
// gives "13", 12.5 gives "12.5".
std::string Font::description() const {
  std::string s = family_ ? *family_ : std::string("system");
  char buf[32];
  std::snprintf(buf, sizeof buf, " %g", size_);
  s += buf;
  s += ' ';
  s += fontWeightName(weight_);
  if (design_ == FontDesign::rounded) s += " rounded";
  if (design_ == FontDesign::monospaced) s += " monospaced";
  if (design_ == FontDesign::serif) s += " serif";
  if (italic_) s += " italic";
  if (monospacedDigits_) s += " monospacedDigit";
  return s;
}

std::ostream& operator<<(std::ostream& os, const Font& f) { return os << f.description(); }

}  // namespace quillmere::platform::ui
