// The pango engine answers some proposals with a layout it made for another (a height that lets as many
// lines show, a width a single line fits in, a line limit past the lines a text makes): each answer is
// compared with pango's own layout of that very proposal, sizes, lines and drawn bytes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/Bitmap.h"
#include "platform/ui/GraphicsContext.h"
#include "platform/ui/TextEngine.h"
#include "tests/support/BitmapBytes.h"

namespace quillmere::platform::ui {
namespace {

struct Style {
  Font font;
  double tracking;
  double lineSpacing;
};

std::string describe(const std::string& text, const TextAttributes& a, std::optional<double> width, std::optional<double> height) {
  std::string s = "\"" + text + "\" " + a.font.description() + " tracking " + std::to_string(a.tracking) + " alignment " +
                  std::to_string(static_cast<int>(a.alignment)) + " limit " + std::to_string(a.lineLimit.value_or(0)) +
                  " truncation " + std::to_string(static_cast<int>(a.truncation)) + " scale " + std::to_string(a.minimumScaleFactor);
  s += " width " + (width ? std::to_string(*width) : std::string("none"));
  s += " height " + (height ? std::to_string(*height) : std::string("none"));
  return s;
}

std::vector<unsigned char> drawn(TextEngine& engine, const TextLayout& layout, const std::string& text, const TextAttributes& a) {
  Bitmap b(Size{160, 60}, 2);
  GraphicsContext ctx(b);
  engine.draw(ctx, layout, text, a, {4, 4}, RGBA{0, 0, 0, 1});
  return quillmere::testing::bitmapBytes(b);
}

TEST(TextEngineShortcutTest, EveryProposalIsAnsweredAsPangoLaysItOut) {
  TextEngine& engine = pangoTextEngine();
  TextEngine& reference = pangoTextEngineLayingOutEachProposal();
  const std::vector<std::string> texts = {"Workspace 8",
                                          "App 4 \u2014 Window 18",
                                          "Restore When Its Apps Open Windows",
                                          "",
                                          "W",
                                          "ends in a space ",
                                          "First line\nsecond line",
                                          "\u05e9\u05dc\u05d5\u05dd \u05e2\u05d5\u05dc\u05dd",
                                          "mixed \u05e9\u05dc\u05d5\u05dd text",
                                          "2560 \u00d7 1440",
                                          "\u2303\u2325\u23188"};
  const std::vector<Style> styles = {{Font::system(14), 0, 1.7},
                                     {Font::system(14, FontWeight::semibold), 0.5, 0},
                                     {Font::system(22, FontWeight::bold), -0.4, 2.4},
                                     {Font::system(12).monospacedDigit(), 0, 0},
                                     {Font::system(11).italic(), 1.5, 0},
                                     {Font::monospaced(12), 0, 0}};
  const TextAlignment alignments[] = {TextAlignment::leading, TextAlignment::center, TextAlignment::trailing};
  const std::optional<int> limits[] = {std::nullopt, 1, 2};
  const TruncationMode truncations[] = {TruncationMode::tail, TruncationMode::middle, TruncationMode::head};
  int index = 0;
  int compared = 0;
  for (const std::string& text : texts) {
    for (const Style& style : styles) {
      for (const TextAlignment alignment : alignments) {
        for (const std::optional<int> limit : limits) {
          ++index;
          TextAttributes a;
          a.font = style.font;
          a.tracking = style.tracking;
          a.lineSpacing = style.lineSpacing;
          a.alignment = alignment;
          a.lineLimit = limit;
          a.truncation = truncations[index % 3];
          // Now and then a text that may shrink to fit, which tries other sizes when cut.
          if (index % 7 == 0) a.minimumScaleFactor = 0.5;
          const TextLayout ideal = reference.layout(text, a, std::nullopt, std::nullopt);
          const double natural = ideal.size.width;
          const double line = engine.metrics(a.font).lineHeight;
          std::vector<std::optional<double>> widths = {1e7,         natural + 40,    natural + 0.01, natural,
                                                       natural - 1.0 / 1024, natural - 0.5, 0.01, 0,
                                                       std::nullopt};
          const std::vector<std::optional<double>> heights = {std::nullopt, 0.0, 10.0, line * 1.5, 48.0, line * 2 + style.lineSpacing, 1e7};
          // Half the texts are asked at their widths first, the others at no width first.
          if (index % 2) std::reverse(widths.begin(), widths.end());
          for (const std::optional<double>& height : heights) {
            for (const std::optional<double>& width : widths) {
              if (width && *width < 0) continue;
              SCOPED_TRACE(describe(text, a, width, height));
              // Every third proposal is asked its size before its layout, as a stack's probes are.
              const std::optional<Size> sizeFirst = index % 3 == 0 ? std::optional<Size>(engine.size(text, a, width, height)) : std::nullopt;
              const TextLayout fast = engine.layout(text, a, width, height);
              const TextLayout full = reference.layout(text, a, width, height);
              if (sizeFirst) {
                EXPECT_EQ(*sizeFirst, full.size);
              }
              EXPECT_EQ(engine.size(text, a, width, height), full.size);
              EXPECT_EQ(fast.size, full.size);
              EXPECT_EQ(fast.firstBaseline, full.firstBaseline);
              EXPECT_EQ(fast.lastBaseline, full.lastBaseline);
              EXPECT_EQ(fast.lineCount, full.lineCount);
              EXPECT_EQ(fast.truncated, full.truncated);
              EXPECT_EQ(fast.fontScale, full.fontScale);
              EXPECT_EQ(fast.lines, full.lines);
              // What is drawn from the layout: at every height with a width about the natural one, and
              // the rest at no height (the pictures cost more than the layouts).
              if (!height || (width && *width >= natural - 0.5 && *width <= natural + 0.01)) {
                EXPECT_TRUE(drawn(engine, fast, text, a) == drawn(reference, full, text, a));
              }
              ++compared;
            }
          }
        }
      }
    }
  }
  EXPECT_GT(compared, 10000);
}

TEST(TextEngineShortcutTest, ALabelAskedAtManyProposalsIsLaidOutOnceOrTwice) {
  // A stack's probes of one label: no width, none at several heights, widths wider than the label, its
  // own width for drawing. One layout answers them all; a width of nothing makes the second.
  TextEngine& engine = pangoTextEngine();
  TextAttributes a;
  a.font = Font::system(14, FontWeight::semibold);
  a.lineLimit = 1;
  const std::string text = "Probed by a stack";
  // The truncation mark's own layouts, which a width too small for the mark asks for once per attributes.
  for (const char* mark : {"\u2026", "..."}) (void)engine.size(mark, a, std::nullopt, std::nullopt);
  const std::uint64_t before = engine.cacheStatistics().layoutsMade;
  const double natural = engine.layout(text, a, 1e7, 9.99e6).size.width;
  for (const std::optional<double> height : {std::optional<double>(), std::optional<double>(16.5), std::optional<double>(28.0), std::optional<double>(1e7)}) {
    for (const std::optional<double> width : {std::optional<double>(), std::optional<double>(1e7), std::optional<double>(natural),
                                              std::optional<double>(natural + 0.01), std::optional<double>(549.0)})
      (void)engine.size(text, a, width, height);
  }
  EXPECT_EQ(engine.cacheStatistics().layoutsMade, before + 1);
  (void)engine.size(text, a, 0.0, 16.5);
  (void)engine.size(text, a, 0.0, 1e7);
  EXPECT_EQ(engine.cacheStatistics().layoutsMade, before + 2) << "a single line shows one line at any height";
  (void)engine.size(text, a, natural - 1, std::nullopt);
  EXPECT_EQ(engine.cacheStatistics().layoutsMade, before + 3) << "a narrower width cuts the line: a layout of its own";
}

TEST(TextEngineShortcutTest, ACentredOrRightSetLabelIsMeasuredAtTheWidthsItFitsInFromOneLayout) {
  // A stack's probes of a centred label: its size at every width it fits in is its natural one, however
  // the line is set within the width; only the width it is drawn at lays it out again, set there.
  TextEngine& engine = pangoTextEngine();
  TextEngine& reference = pangoTextEngineLayingOutEachProposal();
  struct Case {
    TextAlignment alignment;
    std::optional<int> lineLimit;
  };
  const Case cases[] = {{TextAlignment::center, std::nullopt}, {TextAlignment::center, 1}, {TextAlignment::trailing, 2}};
  int index = 0;
  for (const Case& c : cases) {
    TextAttributes a;
    a.font = Font::system(13, FontWeight::medium);
    a.alignment = c.alignment;
    a.lineLimit = c.lineLimit;
    const std::string text = "Centred under its display " + std::to_string(++index);
    const double natural = engine.size(text, a, std::nullopt, std::nullopt).width;
    const std::uint64_t before = engine.cacheStatistics().layoutsMade;
    for (const double width : {natural, natural + 0.01, natural + 13, 240.0, 1e7})
      for (const std::optional<double> height : {std::optional<double>(), std::optional<double>(40.0)}) {
        SCOPED_TRACE(std::to_string(width));
        EXPECT_EQ(engine.size(text, a, width, height), reference.layout(text, a, width, height).size);
      }
    EXPECT_EQ(engine.cacheStatistics().layoutsMade, before) << "measured from the natural layout";
    const TextLayout drawnAt = engine.layout(text, a, 240.0, std::nullopt);
    const TextLayout full = reference.layout(text, a, 240.0, std::nullopt);
    EXPECT_EQ(engine.cacheStatistics().layoutsMade, before + 1) << "the width it is drawn at is laid out";
    EXPECT_TRUE(drawn(engine, drawnAt, text, a) == drawn(reference, full, text, a));
  }
}

TEST(TextEngineShortcutTest, OneLineLabelsWithNoRoomForTheirMarkShareTheMarksLine) {
  // A stack's least-width probes of a row's labels: each shows the truncation mark alone, one line per
  // width for all of them (the first comparison above checks it against pango's own layouts).
  TextEngine& engine = pangoTextEngine();
  TextAttributes a;
  a.font = Font::system(13, FontWeight::medium);
  a.lineLimit = 1;
  const std::vector<std::string> texts = {"Shared mark 1", " \u2014 Window 18", "Restore at Login", "2560 \u00d7 1440"};
  for (const std::string& text : texts) (void)engine.size(text, a, std::nullopt, std::nullopt);
  for (const char* mark : {"\u2026", "..."}) (void)engine.size(mark, a, std::nullopt, std::nullopt);
  const std::uint64_t before = engine.cacheStatistics().layoutsMade;
  for (const double width : {0.0, 0.01})
    for (const std::string& text : texts) {
      const TextLayout l = engine.layout(text, a, width, std::nullopt);
      EXPECT_TRUE(l.truncated);
      EXPECT_EQ(l.lines, std::vector<std::string>{text});
    }
  EXPECT_EQ(engine.cacheStatistics().layoutsMade, before + 2);
}

}  // namespace
}  // namespace quillmere::platform::ui
