// SVG path data: the grammar's edge cases, errors, arcs, and the pencil glyph built from it.
#include <gtest/gtest.h>

#include <cmath>

#include "kit/ui/MovePositionRenderer.h"
#include "kit/ui/SVGPathData.h"
#include "platform/ui/Node.h"

namespace quillmere {
namespace {

namespace ui = platform::ui;
using Kind = ui::Path::Element::Kind;
using platform::Point;

std::vector<Kind> kinds(const ui::Path& p) {
  std::vector<Kind> out;
  for (const auto& e : p.elements()) out.push_back(e.kind);
  return out;
}

TEST(SVGPathDataTest, ValidPaths) {
  EXPECT_TRUE(SVGPathData::path("").isEmpty());
  EXPECT_TRUE(SVGPathData::path(" \t,\n").isEmpty());

  auto lines = SVGPathData::path("M0 0 10 0 10 10");
  EXPECT_EQ(kinds(lines), (std::vector<Kind>{Kind::move, Kind::line, Kind::line}));
  auto relative = SVGPathData::path("m1 1 2 2");
  EXPECT_EQ(relative.elements()[0].points[0], (Point{1, 1}));
  EXPECT_EQ(relative.elements()[1].points[0], (Point{3, 3}));

  struct Case {
    const char* text;
    Point first;
  } starts[] = {{"M10-5", {10, -5}}, {"M.5.5", {0.5, 0.5}}, {"M5.,6", {5, 6}}, {"M1e2 3", {100, 3}},
                {"M+1-1e1", {1, -10}}};
  for (const auto& c : starts) EXPECT_EQ(SVGPathData::path(c.text).elements()[0].points[0], c.first) << c.text;
  EXPECT_EQ(SVGPathData::path("M0 0L1e2-3").currentPoint(), (Point{100, -3}));
  // "E" is never a command: right after digits it is an exponent ("0E1" is 0).
  EXPECT_EQ(SVGPathData::path("M0 0E1").currentPoint(), (Point{0, 0}));

  // After a closepath the current point is the subpath's start.
  auto closed = SVGPathData::path("M2 3h4v4z l1 1");
  EXPECT_EQ(closed.elements()[1].points[0], (Point{6, 3}));
  EXPECT_EQ(closed.elements()[2].points[0], (Point{6, 7}));
  EXPECT_EQ(closed.elements().back().points[0], (Point{3, 4}));
  auto afterClose = SVGPathData::path("M0 0Z L5 5");
  EXPECT_EQ(afterClose.elements().back().points[0], (Point{5, 5}));

  auto curves = SVGPathData::path("M0 0c1 1 2 2 3 3q1 0 2 0");
  EXPECT_EQ(kinds(curves), (std::vector<Kind>{Kind::move, Kind::cubic, Kind::quad}));
  EXPECT_EQ(curves.elements()[1].points[2], (Point{3, 3}));
  EXPECT_EQ(curves.elements()[2].points[1], (Point{5, 3}));  // relative to the curve's start
}

TEST(SVGPathDataTest, Errors) {
  using E = SVGPathData::ParseError;
  struct Case {
    const char* text;
    E error;
  } cases[] = {
      {"5 5", E::unexpectedCharacter('5')},  {"M0 0Z 5 5", E::unexpectedCharacter('5')},
      {"M0 0S1 1 2 2", E::unsupportedCommand('S')}, {"M0 0 E1", E::unexpectedCharacter('E')},
      {"M1e 2", E::missingNumber()},         {"M1 2e", E::unexpectedCharacter('e')},
      {"M-", E::missingNumber()},            {"M1", E::missingNumber()},
      {"M0 0A5 5 0 2 1 10 0", E::missingNumber()}, {"M0 0A5 5 0 1.0 1 10 0", E::missingNumber()},
      {"M0 0 \xC3\xA9", E::unexpectedCharacter(0xC3)},
  };
  for (const auto& c : cases) {
    try {
      SVGPathData::path(c.text);
      ADD_FAILURE() << c.text << " parsed";
    } catch (const E& e) {
      EXPECT_EQ(e, c.error) << c.text << ": " << e.what();
    }
  }
}

TEST(SVGPathDataTest, Arcs) {
  EXPECT_EQ(kinds(SVGPathData::path("M0 0A5 5 0 0 1 0 0")), (std::vector<Kind>{Kind::move}));
  EXPECT_EQ(kinds(SVGPathData::path("M0 0A0 5 0 0 1 10 0")), (std::vector<Kind>{Kind::move, Kind::line}));

  auto half = SVGPathData::path("M0 0A5 5 0 0 1 10 0");
  EXPECT_EQ(kinds(half), (std::vector<Kind>{Kind::move, Kind::cubic, Kind::cubic}));
  EXPECT_EQ(half.currentPoint(), (Point{10, 0}));
  // Sweep 1 in y-down coordinates runs through negative y: the top of the circle.
  const platform::Rect bounds = half.boundingRect();
  EXPECT_NEAR(bounds.minY(), -5, 0.01);
  EXPECT_NEAR(bounds.maxY(), 0, 1e-9);

  // Radii too small for the distance are scaled up so that the arc still ends at the point.
  auto scaled = SVGPathData::path("M0 0A1 1 0 0 0 10 0");
  EXPECT_EQ(scaled.currentPoint(), (Point{10, 0}));
  EXPECT_NEAR(scaled.boundingRect().maxY(), 5, 0.01);

  // Flags need no separators; a large arc takes at most four curves.
  auto big = SVGPathData::path("M0 0a5 5 0 1015 5");
  EXPECT_EQ(big.currentPoint(), (Point{15, 5}));
  EXPECT_LE(big.elements().size(), 5u);
}

TEST(SVGPathDataTest, EveryGlyphOfTheProgramParses) {
  // The path data of the program's glyphs (medallions, panes, onboarding, the pencil, the star), each
  // with where it ends and the design square it is drawn in.
  struct Case {
    const char* data;
    Point end;
    double side;
  } cases[] = {
      {"M10 5H3 M12 19H3 M21 12h-9 M21 19h-5 M21 5h-7 M8 12H3", {3, 12}, 24},
      {"M10.2 6.2Q10.2 5.4 12 5.4Q13.8 5.4 13.8 6.2V10.6H10.2Z", {10.2, 6.2}, 24},
      {"M11.3 5h1.4a4.2 4.2 0 0 1 4.2 4.2v5.6a4.2 4.2 0 0 1-4.2 4.2h-1.4a4.2 4.2 0 0 1-4.2-4.2v-5.6a4.2 4.2 0 0 1 4.2-4.2z",
       {11.3, 5}, 24},
      {"M11.3 5h1.4a4.2 4.2 0 0 1 4.2 4.2v5.6a4.2 4.2 0 0 1-4.2 4.2h-1.4a4.2 4.2 0 0 1-4.2-4.2v-5.6a4.2 4.2 0 0 1 "
       "4.2-4.2zM7.1 11H16.9M10 5.3V11M14 5.3V11",
       {14, 11}, 24},
      {"M12 15V3", {12, 3}, 24},
      {"M12 16v-4 M12 8h.01", {12.01, 8}, 24},
      {"M12 3v12", {12, 15}, 24},
      {"M12 8v3", {12, 11}, 24},
      {"M14 3v4 M16 17v4 M8 10v4", {8, 14}, 24},
      {"M18.5 8 V2.5 M16.5 4.5 L18.5 2.5 L20.5 4.5", {20.5, 4.5}, 24},
      {"M21 15v4a2 2 0 0 1-2 2H5a2 2 0 0 1-2-2v-4", {3, 15}, 24},
      {"M21.174 6.812a1 1 0 0 0-3.986-3.987L3.842 16.174a2 2 0 0 0-.5.83l-1.321 4.352a.5.5 0 0 0 .623.622l4.353-1.32a2 2 "
       "0 0 0 .83-.497z",
       {21.174, 6.812}, 24},
      {"M5 12h14M12 5v14", {12, 19}, 24},
      {"M5 12h14m-7-7 7 7-7 7", {12, 19}, 24},
      {"M5 5L11 7.2 8.3 8.3 7.2 11ZM5 0.8v2.2M0.8 5h2.2M2 2l1.5 1.5M8 2.2l-1.3 1.3M2.2 8l1.3-1.3", {3.5, 6.7}, 12},
      {"M5.5 1h1a3 3 0 0 1 3 3v4a3 3 0 0 1-3 3h-1a3 3 0 0 1-3-3v-4a3 3 0 0 1 3-3z m0.5 2v2.2", {6, 5.2}, 12},
      {"M6 16 H18 L19.4 18.3 a2 2 0 0 1 -1.7 2.7 H6.3 a2 2 0 0 1 -1.7 -2.7 z", {6, 16}, 24},
      {"M6 1v10M1 6h10M4.5 2.5L6 1l1.5 1.5M4.5 9.5L6 11l1.5-1.5M2.5 4.5L1 6l1.5 1.5M9.5 4.5L11 6l-1.5 1.5", {9.5, 7.5}, 12},
      {"M6 3.5a1.25 1.25 0 0 1 1.25 1.25v2.5a1.25 1.25 0 0 1-1.25 1.25a1.25 1.25 0 0 1-1.25-1.25v-2.5a1.25 1.25 0 0 1 "
       "1.25-1.25zM4.5 1.8l1.5-1.3 1.5 1.3M4.5 10.2l1.5 1.3 1.5-1.3",
       {7.5, 10.2}, 12},
      {"M7 0 L9.1 4.5 L14 5.1 L10.4 8.4 L11.4 13.3 L7 10.9 L2.6 13.3 L3.6 8.4 L0 5.1 L4.9 4.5 Z", {7, 0}, 14},
      {"M8 21 H16 M12 17 V21", {12, 21}, 24},
      {"M9 3 H15 M10 3 V9.5 L4.6 18.3 a2 2 0 0 0 1.7 2.7 H17.7 a2 2 0 0 0 1.7 -2.7 L14 9.5 V3", {14, 3}, 24},
      {"m17 8-5-5-5 5", {7, 8}, 24},
      {"m7 10 5 5 5-5", {17, 10}, 24},
  };
  for (const auto& c : cases) {
    ui::Path p;
    ASSERT_NO_THROW(p = SVGPathData::path(c.data)) << c.data;
    ASSERT_FALSE(p.isEmpty()) << c.data;
    EXPECT_NEAR(p.currentPoint().x, c.end.x, 1e-9) << c.data;
    EXPECT_NEAR(p.currentPoint().y, c.end.y, 1e-9) << c.data;
    const platform::Rect box = p.boundingRect();
    EXPECT_GE(box.minX(), -0.01) << c.data;
    EXPECT_GE(box.minY(), -0.01) << c.data;
    EXPECT_LE(box.maxX(), c.side + 0.01) << c.data;
    EXPECT_LE(box.maxY(), c.side + 0.01) << c.data;
  }
}

TEST(PencilGlyphTest, FitsTheShorterSideCentred) {
  const ui::Path glyph = PencilGlyph::glyphPath();
  ASSERT_FALSE(glyph.isEmpty());
  const platform::Rect design = glyph.boundingRect();
  EXPECT_GT(design.width(), 15);
  EXPECT_LT(design.maxX(), 24);

  const platform::Rect fitted = PencilGlyph().path(platform::Rect(0, 0, 48, 24)).boundingRect();
  // Scale 1, moved 12 points right.
  EXPECT_NEAR(fitted.minX(), design.minX() + 12, 1e-9);
  EXPECT_NEAR(fitted.width(), design.width(), 1e-9);
  EXPECT_NEAR(fitted.minY(), design.minY(), 1e-9);
  const platform::Rect doubled = PencilGlyph().path(platform::Rect(0, 0, 48, 48)).boundingRect();
  EXPECT_NEAR(doubled.width(), design.width() * 2, 1e-9);
}

}  // namespace
}  // namespace quillmere
