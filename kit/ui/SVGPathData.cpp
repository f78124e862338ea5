/*
 * Reads the text once from left to right with a single cursor, appending to one path as it goes.
 * The run loop takes a command letter, or keeps the last command when a number follows, and
 * execute() then consumes one set of that command's operands, draws from the current point and
 * moves it. An error is thrown out of the loop, so the half-built path goes with the parser;
 * pathOrEmpty() turns that into an empty path.
 */
#include "kit/ui/SVGPathData.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <optional>

namespace quillmere::SVGPathData {

namespace ui = platform::ui;
using platform::Point;

ParseError::ParseError(Kind kind, char32_t c) : kind_(kind), character_(c) {
  char buffer[64];
  switch (kind) {
    case Kind::unexpectedCharacter: std::snprintf(buffer, sizeof buffer, "unexpected character U+%04X", unsigned(c)); break;
    case Kind::unsupportedCommand: std::snprintf(buffer, sizeof buffer, "unsupported command U+%04X", unsigned(c)); break;
    case Kind::missingNumber: std::snprintf(buffer, sizeof buffer, "missing number"); break;
  }
  message_ = buffer;
}

namespace {

bool isSeparator(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == ','; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
// An 'e' belongs to an exponent, so a stray one, as in "M0 0 e5", is reported as an unexpected
// character and not as an unsupported command.
bool isCommand(char c) { return ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) && c != 'e' && c != 'E'; }
bool startsNumber(char c) { return isDigit(c) || c == '+' || c == '-' || c == '.'; }

class Parser {
 public:
  explicit Parser(std::string_view text) : s_(text) {}

  ui::Path run() {
    while (true) {
      skipSeparators();
      if (atEnd()) return path_;
      const char c = s_[i_];
      if (isCommand(c)) {
        ++i_;
        command_ = c;
        needsCommand_ = false;
      } else if (!startsNumber(c) || needsCommand_) {
        throw ParseError::unexpectedCharacter(static_cast<unsigned char>(c));
      }
      execute();
    }
  }

 private:
  bool atEnd() const { return i_ >= s_.size(); }
  void skipSeparators() {
    while (!atEnd() && isSeparator(s_[i_])) ++i_;
  }

  // Takes the longest number at the cursor, which moves only on success. Numbers need no
  // separator, since a sign or a second point ends the one before: "1.5.5-2" reads as 1.5, .5 and
  // -2.
  double number() {
    skipSeparators();
    const std::size_t start = i_;
    std::size_t j = i_;
    if (j < s_.size() && (s_[j] == '+' || s_[j] == '-')) ++j;
    const std::size_t digitsStart = j;
    while (j < s_.size() && isDigit(s_[j])) ++j;
    const bool intDigits = j > digitsStart;
    bool fracDigits = false;
    if (j < s_.size() && s_[j] == '.') {
      std::size_t k = j + 1;
      while (k < s_.size() && isDigit(s_[k])) ++k;
      fracDigits = k > j + 1;
      if (intDigits || fracDigits) j = k;
    }
    if (!intDigits && !fracDigits) throw ParseError::missingNumber();
    if (j < s_.size() && (s_[j] == 'e' || s_[j] == 'E')) {
      std::size_t k = j + 1;
      if (k < s_.size() && (s_[k] == '+' || s_[k] == '-')) ++k;
      // An exponent counts only with a digit after it; in "2e" the number is 2 and the cursor
      // stops at the 'e'.
      if (k < s_.size() && isDigit(s_[k])) {
        while (k < s_.size() && isDigit(s_[k])) ++k;
        j = k;
      }
    }
    // from_chars takes no leading "+", and reads "5." and ".5" as the decimal literals they are.
    std::string text(s_.substr(start, j - start));
    if (!text.empty() && text[0] == '+') text.erase(0, 1);
    double value = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    // A value beyond the range of double, such as 1e999, also ends up as a missing number.
    if (result.ec != std::errc() || result.ptr != text.data() + text.size()) throw ParseError::missingNumber();
    i_ = j;
    return value;
  }

  // Consumes a single character, so flags may touch each other and the next number: "0110" is flag
  // 0, flag 1, then the coordinate 10.
  bool flag() {
    skipSeparators();
    if (atEnd() || (s_[i_] != '0' && s_[i_] != '1')) throw ParseError::missingNumber();
    return s_[i_++] == '1';
  }

  Point point(bool relative, Point origin) {
    const double x = number();
    const double y = number();
    return relative ? Point{origin.x + x, origin.y + y} : Point{x, y};
  }

  void execute() {
    const bool relative = command_ >= 'a' && command_ <= 'z';
    const Point origin = current_;
    switch (command_) {
      case 'M':
      case 'm': {
        current_ = start_ = point(relative, origin);
        path_.move(current_);
        // Further pairs after a moveto are lines: "m1 1 2 0" moves to (1, 1) and draws to (3, 1).
        command_ = relative ? 'l' : 'L';
        return;
      }
      case 'L':
      case 'l': current_ = point(relative, origin); path_.addLine(current_); return;
      case 'H':
      case 'h': {
        const double x = number();
        current_ = {relative ? origin.x + x : x, origin.y};
        path_.addLine(current_);
        return;
      }
      case 'V':
      case 'v': {
        const double y = number();
        current_ = {origin.x, relative ? origin.y + y : y};
        path_.addLine(current_);
        return;
      }
      case 'C':
      case 'c': {
        // Relative points are all offsets from where the command began, not from one another:
        // after "M10 10", "c0 5 5 5 5 0" has controls (10, 15) and (15, 15) and ends at (15, 10).
        const Point c1 = point(relative, origin), c2 = point(relative, origin), end = point(relative, origin);
        path_.addCurve(end, c1, c2);
        current_ = end;
        return;
      }
      case 'Q':
      case 'q': {
        const Point control = point(relative, origin), end = point(relative, origin);
        path_.addQuadCurve(end, control);
        current_ = end;
        return;
      }
      case 'A':
      case 'a': {
        const double rx = number(), ry = number(), angle = number();
        const bool large = flag(), sweep = flag();
        const Point end = point(relative, origin);
        arc(origin, end, rx, ry, angle, large, sweep);
        current_ = end;
        return;
      }
      case 'Z':
      case 'z':
        path_.closeSubpath();
        current_ = start_;
        // A closepath has no operands, so repeating it for a following number would never advance
        // the cursor and the loop would not end.
        needsCommand_ = true;
        return;
      // Letters such as S and T pass isCommand() and are turned down here.
      default: throw ParseError::unsupportedCommand(static_cast<unsigned char>(command_));
    }
  }

  // The endpoint-to-centre conversion of an elliptical arc, drawn as at most four cubic curves.
  void arc(Point p1, Point p2, double rx, double ry, double angleDegrees, bool large, bool sweep) {
    if (p1.x == p2.x && p1.y == p2.y) return;
    if (rx == 0 || ry == 0) {
      path_.addLine(p2);
      return;
    }
    rx = std::fabs(rx);
    ry = std::fabs(ry);
    const double phi = angleDegrees * M_PI / 180;
    const double cosPhi = std::cos(phi), sinPhi = std::sin(phi);
    const double dx = (p1.x - p2.x) / 2, dy = (p1.y - p2.y) / 2;
    const double x1 = cosPhi * dx + sinPhi * dy;
    const double y1 = -sinPhi * dx + cosPhi * dy;
    const double lambda = x1 * x1 / (rx * rx) + y1 * y1 / (ry * ry);
    // Above 1 the radii are too small to reach both ends and grow until they just do: ends 10
    // apart with radii 1 give lambda 25, hence radii 5.
    if (lambda > 1) {
      rx *= std::sqrt(lambda);
      ry *= std::sqrt(lambda);
    }
    const double rx2 = rx * rx, ry2 = ry * ry;
    const double denominator = rx2 * y1 * y1 + ry2 * x1 * x1;
    // Rounding can push the numerator slightly below zero, notably after the scaling above; the
    // clamp keeps the root from becoming NaN.
    double q = denominator > 0 ? std::sqrt(std::max(0.0, (rx2 * ry2 - rx2 * y1 * y1 - ry2 * x1 * x1) / denominator)) : 0;
    // Two ellipses pass through both ends; the flags pick the centre by the sign of q.
    if (large == sweep) q = -q;
    const double cxp = q * rx * y1 / ry, cyp = -q * ry * x1 / rx;
    const Point centre{cosPhi * cxp - sinPhi * cyp + (p1.x + p2.x) / 2, sinPhi * cxp + cosPhi * cyp + (p1.y + p2.y) / 2};
    const double ux = (x1 - cxp) / rx, uy = (y1 - cyp) / ry;
    const double vx = (-x1 - cxp) / rx, vy = (-y1 - cyp) / ry;
    const double theta1 = std::atan2(uy, ux);
    double delta = std::atan2(ux * vy - uy * vx, ux * vx + uy * vy);
    // atan2 yields the shorter turn, so a full turn is added or taken away when its direction
    // disagrees with the flag: -90 degrees with sweep becomes 270.
    if (sweep && delta < 0) delta += 2 * M_PI;
    if (!sweep && delta > 0) delta -= 2 * M_PI;

    // One curve per quarter turn at most; the tiny subtraction keeps rounding from giving an exact
    // quarter two curves.
    const int n = std::max(1, static_cast<int>(std::ceil(std::fabs(delta) / (M_PI / 2) - 1e-12)));
    const double step = delta / n;
    // Distance of the control points along the tangents, about 0.552 for a quarter turn; it is
    // negative for a negative step, which reverses the tangents too.
    const double k = 4.0 / 3.0 * std::tan(step / 4);
    auto pointAt = [&](double t) {
      const double ex = rx * std::cos(t), ey = ry * std::sin(t);
      return Point{centre.x + cosPhi * ex - sinPhi * ey, centre.y + sinPhi * ex + cosPhi * ey};
    };
    auto tangentAt = [&](double t) {
      const double ex = -rx * std::sin(t), ey = ry * std::cos(t);
      return Point{cosPhi * ex - sinPhi * ey, sinPhi * ex + cosPhi * ey};
    };
    double t = theta1;
    for (int part = 0; part < n; ++part) {
      const double next = t + step;
      const Point from = pointAt(t), d1 = tangentAt(t), d2 = tangentAt(next);
      // The last curve ends on the given point itself, so no rounding gap opens before the next
      // command.
      const Point to = part == n - 1 ? p2 : pointAt(next);
      path_.addCurve(to, Point{from.x + k * d1.x, from.y + k * d1.y}, Point{to.x - k * d2.x, to.y - k * d2.y});
      t = next;
    }
  }

  std::string_view s_;
  std::size_t i_{0};
  ui::Path path_;
  Point current_{0, 0};
  Point start_{0, 0};
  char command_{0};
  bool needsCommand_{true};
};

}  // namespace

ui::Path path(std::string_view text) { return Parser(text).run(); }

platform::ui::Path pathOrEmpty(std::string_view text) {
  try {
    return path(text);
  } catch (const ParseError&) {
    return platform::ui::Path();
  }
}

}  // namespace quillmere::SVGPathData
