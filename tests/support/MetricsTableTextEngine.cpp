// The deterministic metrics table: every measurement is arithmetic on the characters.
#include <algorithm>
#include <cmath>

#include "platform/ui/GraphicsContext.h"
#include "tests/support/MetricsTableTextEngine.h"

#include <cairo.h>

namespace quillmere::platform::ui {

namespace {

// UTF-8 code points of a text, each with its byte range.
std::vector<std::pair<uint32_t, std::string>> codepoints(const std::string& s) {
  std::vector<std::pair<uint32_t, std::string>> out;
  for (std::size_t i = 0; i < s.size();) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    // The lead byte gives the length; a stray continuation byte or invalid lead counts as one
    // byte, so the loop always moves on.
    std::size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
    // A sequence cut off by the end of the string takes just the bytes that are left.
    n = std::min(n, s.size() - i);
    // The mask strips the length bits from the lead byte and the loop appends six bits per
    // following byte: E2 80 A6 gives 2, then 0x80, then 0x2026.
    uint32_t cp = n == 1 ? c : c & (0xff >> (n + 1));
    for (std::size_t k = 1; k < n; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3f);
    out.push_back({cp, s.substr(i, n)});
    i += n;
  }
  return out;
}

class TableTextEngine final : public TextEngine {
 public:
  const char* name() const override { return "table"; }

  // The 0.95 em and 1.2 em are repeated in layoutAt and draw for baselines and line height, so
  // change them together.
  FontMetrics metrics(const Font& font) override {
    const double s = font.pointSize();
    return {0.95 * s, 0.25 * s, 0, 1.2 * s, 0.7 * s, 0.5 * s};
  }

  // The size is passed apart from the font because layoutAt measures at scaled sizes while the
  // font keeps its nominal one.
  double advance(uint32_t cp, const Font& font, double size) const {
    double em = 0.6;
    if (cp == ' ') em = 0.25;
    else if (cp >= '0' && cp <= '9') em = 0.55;
    else if (cp >= 'A' && cp <= 'Z') em = 0.65;
    else if (cp >= 'a' && cp <= 'z') em = 0.5;
    else if (cp == 0x2026) em = 0.75;  // the truncation mark
    // Overrides each class above, spaces and the truncation mark included, and comes before the
    // weight factor, so a bold monospaced character is 0.63 em.
    if (font.fontDesign() == FontDesign::monospaced) em = 0.6;
    if (numericWeight(font.fontWeight()) >= 700) em *= 1.05;
    return em * size;
  }

  double width(const std::string& whole, const Font& font) override {
    // Declared outside the call because the reference that bounded returns may point into it.
    std::string storage;
    const std::string& text = bounded(whole, 1, storage);
    double w = 0;
    for (const auto& [cp, _] : codepoints(text)) w += advance(cp, font, font.pointSize());
    return w;
  }

  // Measures the half-open range [b, e). Tracking follows every character, the last one too: "ab"
  // at 10 points with tracking 1 is 12 wide.
  double runWidth(const std::vector<std::pair<uint32_t, std::string>>& cps, std::size_t b, std::size_t e,
                  const TextAttributes& a, double size) const {
    double w = 0;
    for (std::size_t i = b; i < e; ++i) w += advance(cps[i].first, a.font, size) + a.tracking;
    return w;
  }

  static std::string join(const std::vector<std::pair<uint32_t, std::string>>& cps, std::size_t b, std::size_t e) {
    std::string s;
    for (std::size_t i = b; i < e; ++i) s += cps[i].second;
    return s;
  }

  // Truncates one line to `width` with the mode; answers the shown text.
  std::string truncate(const std::vector<std::pair<uint32_t, std::string>>& cps, std::size_t b, std::size_t e,
                       const TextAttributes& a, double size, double width, TruncationMode mode) const {
    // The mark's room is set aside first. At 10 points, regular weight, no tracking and width 23,
    // the mark takes 7.5 and leaves 15.5, enough for three small letters of "abcdef": tail gives
    // "abc…", head "…def", middle "ab…f".
    const double mark = advance(0x2026, a.font, size) + a.tracking;
    const double avail = width - mark;
    // With no room beside the mark, the mark stands alone, even if it is itself wider than the
    // width.
    if (avail <= 0) return "\u2026";
    if (mode == TruncationMode::tail) {
      std::size_t k = b;
      double w = 0;
      while (k < e && w + advance(cps[k].first, a.font, size) + a.tracking <= avail)
        w += advance(cps[k].first, a.font, size) + a.tracking, ++k;
      // Spaces before the mark are dropped here, so the mark directly follows a visible character.
      std::string s = join(cps, b, k);
      while (!s.empty() && s.back() == ' ') s.pop_back();
      return s + "\u2026";
    }
    if (mode == TruncationMode::head) {
      std::size_t k = e;
      double w = 0;
      while (k > b && w + advance(cps[k - 1].first, a.font, size) + a.tracking <= avail)
        --k, w += advance(cps[k].first, a.font, size) + a.tracking;
      return "\u2026" + join(cps, k, e);
    }
    // Middle: keep characters alternately from both ends.
    std::size_t l = b, r = e;
    double w = 0;
    bool left = true;
    while (l < r) {
      const std::size_t idx = left ? l : r - 1;
      const double adv = advance(cps[idx].first, a.font, size) + a.tracking;
      // Stops at the first character that does not fit, without trying the other end, so the two
      // kept parts differ by at most one character.
      if (w + adv > avail) break;
      w += adv;
      left ? ++l : --r;
      left = !left;
    }
    return join(cps, b, l) + "\u2026" + join(cps, r, e);
  }

  TextLayout layoutAt(const std::string& text, const TextAttributes& a, std::optional<double> width,
                      std::optional<double> height, double scale) const {
    const double size = a.font.pointSize() * scale;
    const double lineHeight = 1.2 * size + a.lineSpacing;
    const auto cps = codepoints(text);
    // Paragraphs, then greedy word wrapping inside the width.
    struct Line {
      std::size_t b, e;
    };
    std::vector<Line> lines;
    std::size_t start = 0;
    // Runs one past the last character so that the final paragraph is closed without a newline;
    // empty text therefore still yields one empty line, and "a\n" yields two lines.
    for (std::size_t i = 0; i <= cps.size(); ++i) {
      if (i < cps.size() && cps[i].first != '\n') continue;
      const std::size_t pe = i;
      // A paragraph that may not wrap stays whole here; if it is too wide, the truncation step
      // below shortens it.
      if (!width || a.lineLimit == 1) {
        lines.push_back({start, pe});
      } else {
        std::size_t ls = start;
        while (ls < pe) {
          std::size_t k = ls, lastBreak = std::string::npos;
          double w = 0;
          while (k < pe) {
            const double adv = advance(cps[k].first, a.font, size) + a.tracking;
            // The first character of a line is taken even when it is too wide, otherwise a very
            // narrow width would loop forever. The tiny tolerance keeps text from wrapping at
            // exactly its own measured width.
            if (w + adv > *width + 1e-9 && k > ls) break;
            if (cps[k].first == ' ') lastBreak = k;
            w += adv;
            ++k;
          }
          // Goes back to just after the last space, or splits the word if the line has none.
          // "hello world" at 10 points and width 40 stops at the "r" (42.5), returns to the "w",
          // and gives "hello" and "world".
          if (k < pe && lastBreak != std::string::npos && lastBreak > ls) k = lastBreak + 1;
          // Trailing spaces are left out of the line's range, so they add nothing to its width.
          std::size_t le = k;
          while (le > ls && cps[le - 1].first == ' ') --le;
          lines.push_back({ls, le});
          ls = k;
          while (ls < pe && cps[ls].first == ' ' && ls != k) ++ls;
        }
        if (start == pe) lines.push_back({start, pe});
      }
      start = i + 1;
    }
    if (lines.empty()) lines.push_back({0, 0});

    std::size_t maxLines = lines.size();
    // A limit of zero or less counts as no limit.
    if (a.lineLimit && *a.lineLimit > 0) maxLines = std::min<std::size_t>(maxLines, *a.lineLimit);
    // Spacing lies only between lines, so it is added to the height before dividing: size 10 with
    // spacing 2 makes 14 per line, and height 40 holds (40 + 2) / 14 = 3 lines. One line is shown
    // however small the height.
    if (height) maxLines = std::min<std::size_t>(maxLines, std::max<std::size_t>(1, std::floor((*height + a.lineSpacing + 1e-9) / lineHeight)));

    TextLayout out;
    out.fontScale = scale;
    double maxWidth = 0;
    for (std::size_t i = 0; i < maxLines; ++i) {
      const Line& l = lines[i];
      const bool lastShown = i + 1 == maxLines;
      const bool cut = lastShown && maxLines < lines.size();
      double w = runWidth(cps, l.b, l.e, a, size);
      std::string shown = join(cps, l.b, l.e);
      if (cut || (width && w > *width + 1e-9)) {
        // A cut-off last line: the rest of the text follows it; truncate at the line's end.
        const std::size_t end = cut ? lines.back().e : l.e;
        const double avail = width ? *width : w;
        const TruncationMode mode = (cut && !width) ? TruncationMode::tail : a.truncation;
        if (cut || w > avail + 1e-9) {
          // A cut line is fitted to its own width when that is the smaller, so the mark replaces
          // its last letters: "hello world again" at 10 points, width 30 and two lines ends in
          // "wor…". With several lines the mark goes at the tail whatever mode was asked for.
          shown = truncate(cps, l.b, cut ? end : l.e, a, size, cut ? std::min(avail, w) : avail,
                           maxLines > 1 ? TruncationMode::tail : mode);
          out.truncated = true;
          // The shown text is measured again because truncation changed it, and capped at the
          // width because a lone mark can exceed it.
          w = width ? std::min(*width, runWidth(codepoints(shown), 0, codepoints(shown).size(), a, size)) : w;
        }
      }
      maxWidth = std::max(maxWidth, w);
      out.lines.push_back(shown);
    }
    out.lineCount = static_cast<int>(maxLines);
    // Takes off the spacing counted after the last line, matching the line count rule above.
    out.size = {maxWidth, lineHeight * maxLines - a.lineSpacing};
    out.firstBaseline = 0.95 * size;
    out.lastBaseline = lineHeight * (maxLines - 1) + 0.95 * size;
    return out;
  }

  TextLayout layout(const std::string& whole, const TextAttributes& a, std::optional<double> width,
                    std::optional<double> height) override {
    std::string storage;
    const std::string& text = bounded(whole, a.lineLimit, storage);
    TextLayout l = layoutAt(text, a, width, height, 1);
    // Shrinking is tried only when the text does not fit at full size.
    if (l.truncated && a.minimumScaleFactor < 1) {
      // The lower bound stays above zero so that the font size and line height never vanish. If
      // even this scale truncates, its truncated layout is the answer.
      double lo = std::max(0.01, a.minimumScaleFactor), hi = 1;
      TextLayout best = layoutAt(text, a, width, height, lo);
      if (!best.truncated) {
        // Bisection in which lo always fits and hi never does, so best is always an untruncated
        // layout. Twelve halvings narrow a range of 0.5 to about 0.0001.
        for (int i = 0; i < 12; ++i) {
          const double mid = (lo + hi) / 2;
          TextLayout t = layoutAt(text, a, width, height, mid);
          if (t.truncated) hi = mid;
          else lo = mid, best = t;
        }
      }
      return best;
    }
    return l;
  }

  void draw(GraphicsContext& ctx, const TextLayout& layout, const std::string&, const TextAttributes& a, Point origin,
            const RGBA& color) override {
    // Each character as a small bar at its advance, so that images show where text lies.
    const double size = a.font.pointSize() * layout.fontScale;
    // Size and line height must be computed as in layoutAt, with the scale it chose, or the bars
    // would drift from the reported baselines.
    const double lineHeight = 1.2 * size + a.lineSpacing;
    for (std::size_t i = 0; i < layout.lines.size(); ++i) {
      const auto cps = codepoints(layout.lines[i]);
      double lineWidth = runWidth(cps, 0, cps.size(), a, size);
      double x = origin.x;
      // Lines are aligned within the layout's own width, that of its widest line, and not within
      // the width that was proposed.
      if (a.alignment == TextAlignment::center) x += (layout.size.width - lineWidth) / 2;
      if (a.alignment == TextAlignment::trailing) x += layout.size.width - lineWidth;
      const double top = origin.y + lineHeight * i;
      for (const auto& [cp, _] : cps) {
        const double adv = advance(cp, a.font, size);
        if (cp != ' ') {
          const double h = (cp >= 'a' && cp <= 'z') ? 0.5 * size : 0.7 * size;
          // Bars stand on the baseline with a tenth of the advance free on each side, so
          // neighbours stay distinct: an "a" at 10 points is 4 wide and 5 tall, starting 4.5 below
          // the line's top.
          ctx.fill(Rect{x + adv * 0.1, top + 0.95 * size - h, adv * 0.8, h}, color);
        }
        x += adv + a.tracking;
      }
    }
  }
};

}  // namespace

// One engine, built on the first call and kept until the program exits, so its address may be
// stored in any number of environments.
TextEngine& metricsTableTextEngine() {
  static TableTextEngine engine;
  return engine;
}

}  // namespace quillmere::platform::ui
