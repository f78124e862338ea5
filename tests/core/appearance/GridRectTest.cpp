/*
 * Checks the arithmetic that places rectangles on a grid of 12 by 12 cells, their conversion to
 * and from frames in a container, and their JSON and hashing. Most tests walk a table of cases and
 * stream the input into the failure text, so that a failing row names itself. The tests share
 * nothing but the extreme constants, which push sums past int64_t and quotients past double.
 */
#include "core/appearance/GridRect.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <unordered_set>

namespace quillmere {
namespace {

using platform::Rect;
constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// A rectangle is within the grid when its origin is not negative, both extents are at least 1 and
// origin plus extent is at most 12: {6, 0, 6, 12} ends at column 12 and passes, {6, 0, 7, 12} ends
// at 13 and fails.
TEST(GridRect, IsWithinGridTable) {
  struct Case {
    GridRect rect;
    bool within;
  } cases[] = {
      {{0, 0, 12, 12}, true},   {{11, 11, 1, 1}, true},  {{6, 0, 6, 12}, true},
      {{6, 0, 7, 12}, false},   {{0, 0, 0, 4}, false},   {{-1, 0, 2, 2}, false},
      {{12, 0, 1, 1}, false},   {{0, 12, 1, 1}, false},  {{0, 0, 4, -1}, false},
      {{20, 0, 5, 5}, false},
      // Sums that would overflow int64_t are out of the grid, not wrapped back into it.
      {{11, 0, kMax, 1}, false}, {{0, 11, 1, kMax}, false}, {{kMax, 0, kMax, 1}, false},
      {{kMin, 0, kMax, 1}, false}, {{1, 1, kMin, 1}, false},
  };
  for (const auto& c : cases) EXPECT_EQ(c.rect.isWithinGrid(), c.within) << c.rect;
}

// The origin is limited to 0 to 11, and the extent to 1 up to 12 minus that limited origin. So {4,
// 4, 20, 20} keeps its corner and shrinks to 8 by 8.
TEST(GridRect, ClampingIntoTheGrid) {
  struct Case {
    GridRect given, expected;
  } cases[] = {
      {{-3, 20, 0, 5}, {0, 11, 1, 1}},
      {{4, 4, 20, 20}, {4, 4, 8, 8}},
      {{2, 3, 4, 5}, {2, 3, 4, 5}},
      {{kMax, kMin, kMax, kMin}, {11, 0, 1, 1}},
      {{kMin, kMax, kMin, kMax}, {0, 11, 1, 1}},
  };
  for (const auto& c : cases) {
    GridRect r = GridRect::clamping(c.given.x, c.given.y, c.given.width, c.given.height);
    EXPECT_EQ(r, c.expected) << c.given;
    EXPECT_TRUE(r.isWithinGrid());
  }
}

TEST(GridRect, SpanningTwoCellsInEitherOrder) {
  // Both cells are included: columns 3 to 7 make 7 - 3 + 1 = 5, rows 2 to 9 make 8.
  EXPECT_EQ(GridRect::spanning({7, 2}, {3, 9}), GridRect(3, 2, 5, 8));
  EXPECT_EQ(GridRect::spanning({3, 9}, {7, 2}), GridRect(3, 2, 5, 8));
  EXPECT_EQ(GridRect::spanning({5, 5}, {5, 5}), GridRect(5, 5, 1, 1));
  // The points are limited to the grid before the distance is taken: (0, 10) and (11, 11) span 12
  // by 2.
  EXPECT_EQ(GridRect::spanning({-4, 10}, {15, 20}), GridRect(0, 10, 12, 2));
  // The column distance here does not fit in int64_t.
  EXPECT_EQ(GridRect::spanning({kMin, kMin}, {kMax, kMax}), GridRect(0, 0, 12, 12));
  EXPECT_EQ(GridRect::spanning({kMax, 0}, {kMax, 0}), GridRect(11, 0, 1, 1));
}

TEST(GridPoint, ClampingToCells) {
  EXPECT_EQ(GridPoint::clamping(-1, 12), GridPoint(0, 11));
  EXPECT_EQ(GridPoint::clamping(kMin, kMax), GridPoint(0, 11));
  EXPECT_EQ(GridPoint::clamping(4, 7), GridPoint(4, 7));
}

// A corner's radius depends on how many grid borders meet there: 16 for two, 0 for one, 8 for
// none. The values run top left, top right, bottom left, bottom right, so {6, 0, 6, 6}, which
// touches the top and right borders, gives {0, 16, 8, 0}.
TEST(GridRect, CornerRadiiByGridBorders) {
  struct Case {
    GridRect rect;
    GridCornerRadii radii;
  } cases[] = {
      {{0, 0, 12, 12}, {16, 16, 16, 16}},
      {{0, 0, 6, 12}, {16, 0, 16, 0}},
      {{3, 3, 6, 6}, {8, 8, 8, 8}},
      {{0, 3, 6, 6}, {0, 8, 0, 8}},
      {{6, 0, 6, 6}, {0, 16, 8, 0}},
      // x + width past the int64_t limit still lies on the right border.
      {{3, 3, kMax, 6}, {8, 0, 8, 0}},
      {{3, 3, 6, kMax}, {8, 8, 0, 0}},
      {{3, 3, kMin, 6}, {8, 8, 8, 8}},
  };
  for (const auto& c : cases) EXPECT_EQ(c.rect.cornerRadii(), c.radii) << c.rect;
}

TEST(GridRect, NormalizedAndFrame) {
  GridRect r(3, 6, 6, 3);
  // These fractions are exact in binary, so plain equality holds.
  EXPECT_EQ(r.normalized(), NormalizedRect(0.25, 0.5, 0.5, 0.25));
  EXPECT_EQ(r.normalizedX(), 0.25);
  EXPECT_EQ(r.frame(Rect(100, 50, 1200, 600)), Rect(400, 350, 600, 150));
  // No clamping: a rectangle outside the grid gives a frame outside the container.
  EXPECT_EQ(GridRect(12, 0, 6, 12).frame(Rect(0, 0, 120, 120)), Rect(120, 0, 60, 120));
}

TEST(NormalizedRect, FrameInContainer) {
  EXPECT_EQ(NormalizedRect(0.5, 0, 0.5, 1).frame(Rect(100, 50, 1000, 800)), Rect(600, 50, 500, 800));
}

// Origin and size are rounded independently, then clamped. A frame hanging out on the left keeps
// its full width: at -500, 300 wide, the column goes from -6 to 0 and the width stays 3. One
// hanging out on the right is cut: 14 columns from column 3 become 9.
TEST(GridRectFromFrame, RoundsToNearestCellsAndClamps) {
  const Rect container(100, 40, 1200, 600);  // cells are 100 x 50
  struct Case {
    Rect frame;
    GridRect expected;
  } cases[] = {
      {container, {0, 0, 12, 12}},
      {{350, 40, 100, 50}, {3, 0, 1, 1}},      // left edge 2.5 cells in: halves go up
      {{349, 40, 100, 50}, {2, 0, 1, 1}},      // 2.49 cells
      {{-500, -300, 300, 100}, {0, 0, 3, 2}},  // left of and above the container
      {{1300, 40, 500, 50}, {11, 0, 1, 1}},    // at the right edge
      {{2000, 40, 500, 50}, {11, 0, 1, 1}},    // beyond it
      {{100, 40, 40, 20}, {0, 0, 1, 1}},       // narrower than half a cell
      {{400, 40, 1400, 50}, {3, 0, 9, 1}},     // 14 cells wide from column 3
      {{100, 640, 100, 50}, {0, 11, 1, 1}},    // below the bottom edge
  };
  for (const auto& c : cases) EXPECT_EQ(gridRectFromFrame(c.frame, container), c.expected) << c.frame;
}

TEST(GridRectFromFrame, EmptyContainerGivesOneCell) {
  for (Rect container : {Rect(0, 0, 0, 100), Rect(0, 0, 100, 0), Rect(5, 5, 0, 0), Rect(0, 0, kNaN, 100)})
    EXPECT_EQ(gridRectFromFrame(Rect(10, 10, 50, 50), container), GridRect(0, 0, 1, 1)) << container;
}

// Casting NaN or an out-of-range double to int64_t is undefined in C++, so such values must be
// limited while still doubles. Finite input can get there too: -1e300 divided by a row height of
// 1e-300 / 12 overflows to infinity.
TEST(GridRectFromFrame, NonFiniteAndHugeValuesStayInTheGrid) {
  const Rect unit(0, 0, 1, 1);
  const Rect frames[] = {
      {kNaN, kNaN, kNaN, kNaN}, {kInf, kInf, kInf, kInf},   {-kInf, -kInf, -kInf, -kInf},
      {0, 0, kInf, kInf},       {1e300, -1e300, 1e300, 1e300}, {0.5, kNaN, kNaN, 0.5},
  };
  for (const Rect& f : frames) {
    for (const Rect& container : {unit, Rect(0, 0, kInf, kInf), Rect(-1e300, 0, 1e300, 1e-300)}) {
      GridRect r = gridRectFromFrame(f, container);
      EXPECT_TRUE(r.isWithinGrid()) << f << " in " << container << " -> " << r;
    }
  }
  EXPECT_EQ(gridRectFromFrame(Rect(kNaN, kNaN, kNaN, kNaN), unit), GridRect(0, 0, 1, 1));
  EXPECT_EQ(gridRectFromFrame(Rect(0, 0, kInf, kInf), unit), GridRect(0, 0, 12, 12));
}

// Most cell edges, such as 1/12 in the unit container, have no exact double, so the way back
// relies on rounding to the nearest cell to absorb the error. Each container sees 78 * 78 = 6084
// rectangles, and ASSERT stops at the first mismatch.
TEST(GridRectFromFrame, RoundTripsEveryGridRectThroughItsFrame) {
  const Rect containers[] = {{0, 0, 1, 1}, {0, 25, 1440, 875}, {-1920, 0, 1920, 1080}, {13.7, 91.3, 777.7, 333.3}};
  for (const Rect& container : containers)
    for (int64_t x = 0; x < 12; ++x)
      for (int64_t y = 0; y < 12; ++y)
        for (int64_t w = 1; x + w <= 12; ++w)
          for (int64_t h = 1; y + h <= 12; ++h) {
            GridRect r(x, y, w, h);
            ASSERT_EQ(gridRectFromFrame(r.frame(container), container), r) << container;
          }
}

TEST(GridRectJSON, DecodesStrictly) {
  EXPECT_EQ(GridRect::fromJSONText(R"({"y":1,"x":2,"height":3,"width":4})").value(), GridRect(2, 1, 4, 3));
  // Decoding is strict about types but not about range or unknown keys, so code that needs a
  // rectangle inside the grid has to check or clamp after decoding.
  auto outside = GridRect::fromJSONText(R"({"x":20,"y":0,"width":5,"height":5,"note":true})");
  ASSERT_TRUE(outside.hasValue());
  EXPECT_FALSE(outside->isWithinGrid());

  // A number written with a fraction is refused even when whole, as 6.0 is. 9223372036854775808 is
  // kMax + 1: an integer, but one that does not fit, hence a different kind.
  struct Case {
    const char* text;
    DecodingError::Kind kind;
  } failures[] = {
      {R"({"x":0,"y":0,"width":6})", DecodingError::Kind::keyNotFound},
      {R"({"x":0,"y":0,"width":6.5,"height":12})", DecodingError::Kind::typeMismatch},
      {R"({"x":0,"y":0,"width":6.0,"height":12})", DecodingError::Kind::typeMismatch},
      {R"({"x":"0","y":0,"width":6,"height":12})", DecodingError::Kind::typeMismatch},
      {R"({"x":null,"y":0,"width":6,"height":12})", DecodingError::Kind::typeMismatch},
      {R"({"x":9223372036854775808,"y":0,"width":6,"height":12})", DecodingError::Kind::dataCorrupted},
      {R"([0,0,6,12])", DecodingError::Kind::typeMismatch},
      {R"({"x":0,)", DecodingError::Kind::dataCorrupted},
  };
  for (const auto& c : failures) {
    auto result = GridRect::fromJSONText(c.text);
    ASSERT_FALSE(result.hasValue()) << c.text;
    EXPECT_EQ(result.error().kind(), c.kind) << c.text << ": " << result.error().what();
  }
  EXPECT_EQ(GridRect::fromJSONText(R"({"x":0,"y":0,"width":6})").error().path(), "height");
}

TEST(GridRectJSON, WritesCompactTextInFieldOrderAndNests) {
  EXPECT_EQ(GridRect(0, 0, 6, 12).jsonText(), R"({"x":0,"y":0,"width":6,"height":12})");
  GridRect extreme(kMin, kMax, -1, 0);
  EXPECT_EQ(GridRect::fromJSONText(extreme.jsonText()).value(), extreme);

  // nlohmann::json sorts object keys by default, so nested values are compared after reading back,
  // not as text.
  nlohmann::json doc = {{"rect", GridRect(1, 2, 3, 4)}, {"fraction", NormalizedRect(0.1, 0.2, 0.3, 0.4)}};
  auto reread = nlohmann::json::parse(doc.dump());
  EXPECT_EQ(reread.at("rect").get<GridRect>(), GridRect(1, 2, 3, 4));
  EXPECT_EQ(reread.at("fraction").get<NormalizedRect>(), NormalizedRect(0.1, 0.2, 0.3, 0.4));
}

TEST(NormalizedRectJSON, RequiresFourNumbers) {
  // Whole numbers such as 1 are accepted for these fractional fields; numbers in strings are not.
  auto decoded = NormalizedRect::decode(nlohmann::json::parse(R"({"height":1,"width":0.5,"y":0,"x":0.5})"));
  EXPECT_EQ(decoded, NormalizedRect(0.5, 0, 0.5, 1));
  EXPECT_THROW(NormalizedRect::decode(nlohmann::json::parse(R"({"x":0,"y":0,"width":1})")), DecodingError);
  EXPECT_THROW(NormalizedRect::decode(nlohmann::json::parse(R"({"x":"0","y":0,"width":1,"height":1})")),
               DecodingError);
  EXPECT_THROW(nlohmann::json::parse("[1]").get<NormalizedRect>(), DecodingError);
}

TEST(GridValues, HashAgreesWithEquality) {
  std::unordered_set<GridRect> rects{{0, 0, 6, 12}, {6, 0, 6, 12}, {0, 0, 6, 12}};
  EXPECT_EQ(rects.size(), 2u);
  std::unordered_set<GridPoint> points{{1, 2}, {2, 1}, {1, 2}};
  EXPECT_EQ(points.size(), 2u);
  // -0.0 equals 0.0 but has different bits, so hashing raw bits would give equal values different
  // hashes and break unordered containers.
  EXPECT_EQ(NormalizedRect(-0.0, 0, 1, 1), NormalizedRect(0.0, 0, 1, 1));
  EXPECT_EQ(std::hash<NormalizedRect>{}(NormalizedRect(-0.0, -0.0, 1, 1)),
            std::hash<NormalizedRect>{}(NormalizedRect(0.0, 0.0, 1, 1)));
}

}  // namespace
}  // namespace quillmere
