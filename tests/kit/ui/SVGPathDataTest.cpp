// SVG path data: the grammar's edge cases, errors, arcs, the program's own glyph data, and the pencil
// glyph built from it.
#include <gtest/gtest.h>

#include <cmath>

#include "kit/permissions/PermissionOnboardingView.h"
#include "kit/settings/AboutLinkGlyph.h"
#include "kit/ui/MovePositionRenderer.h"
#include "kit/ui/SVGPathData.h"
#include "kit/ui/SidebarGlyph.h"
#include "kit/ui/StrokedGlyphView.h"
#include "kit/ui/TransferIcon.h"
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

// Every path-data string the program draws its glyphs from parses into a path inside the design square
// it is drawn in; the art built from them (sidebar, onboarding, About links) has no layer left empty by a
// string that failed.
TEST(SVGPathDataTest, EveryGlyphOfTheProgramParses) {
  auto inside = [](const ui::Path& p, double side, const std::string& what) {
    ASSERT_FALSE(p.isEmpty()) << what;
    const platform::Rect box = p.boundingRect();
    EXPECT_GE(box.minX(), -0.01) << what;
    EXPECT_GE(box.minY(), -0.01) << what;
    EXPECT_LE(box.maxX(), side + 0.01) << what;
    EXPECT_LE(box.maxY(), side + 0.01) << what;
  };
  auto parses = [&](const std::string& data, double side) {
    ui::Path p;
    ASSERT_NO_THROW(p = SVGPathData::path(data)) << data;
    inside(p, side, data);
  };
  for (const char* data : PencilGlyph::pathData()) parses(data, 24);
  for (auto direction : {TransferGlyph::Direction::upload, TransferGlyph::Direction::download})
    for (std::string_view data : TransferGlyph::pathData(direction)) parses(std::string(data), 24);
  std::vector<StrokedGlyphView> stroked{MouseBadge::glyph()};
  for (auto input : {MouseGestureGlyphs::Input::move, MouseGestureGlyphs::Input::scrollWheel, MouseGestureGlyphs::Input::middleButton})
    stroked.push_back(MouseGestureGlyphs::path(input));
  for (const StrokedGlyphView& glyph : stroked)
    for (const auto& layer : glyph.layers) parses(layer.data, glyph.grid);

  for (SidebarGlyph glyph : SidebarGlyph::allCases)
    for (const auto& layer : glyph.art().layers) inside(layer.path, 24, std::string(glyph.name()));
  for (const SidebarGlyphArt* art : {&PermissionOnboardingView::accessibilityArt(), &PermissionOnboardingView::screenRecordingArt(),
                                     &PermissionOnboardingView::windowControlScriptArt()})
    for (const auto& layer : art->layers) inside(layer.path, 24, "onboarding art");
  for (auto glyph : AboutLinkGlyph::allCases)
    for (const auto& layer : AboutLinkGlyph::layers(glyph)) inside(layer.path, AboutLinkGlyph::designSize, "About link glyph");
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
