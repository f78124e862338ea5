// Palette placement: named anchors, the relative-position rule both ways, the flow layout's rows and the
// unrounded default size.
#include <gtest/gtest.h>

#include "kit/palette/FlowLayout.h"
#include "kit/palette/PaletteLayoutEngine.h"
#include "platform/ui/Node.h"

namespace quillmere {
namespace {

// Checks the placement arithmetic as plain functions of sizes and points, with no panel or screen.
// Positions are fractions of the area in which the plate's origin may lie, with y growing upward,
// so (0.5, 0) is the bottom centre.
TEST(PaletteAnchorTest, PresetNearAPointNeedsStrictlyLessThanTheTolerance) {
  EXPECT_EQ(PaletteAnchor::preset(0.5, 0.0005, 0.001)->id, "bottomCenter");
  EXPECT_FALSE(PaletteAnchor::preset(0.5, 0.001, 0.001));
  EXPECT_EQ(PaletteAnchor::preset(0, 0.5, 0.001)->id, "centerLeft");
  EXPECT_EQ(PaletteAnchor::presets().size(), 9u);
}

TEST(PaletteLayoutEngineTest, RelativePositionAndOriginAreInverse) {
  const platform::Rect visible{0, 0, 1440, 900};
  const platform::Size plate{719, 166};
  const platform::Rect area = PaletteLayoutEngine::availableArea(visible, plate);
  // The insets are 24 at the sides and 80 above and below, leaving 1392 x 740. Taking off the
  // plate leaves the range of its origin, 673 x 574, so the fraction 1 stands for (697, 654).
  EXPECT_EQ(area, (platform::Rect{24, 80, 1392 - 719, 740 - 166}));
  const platform::Point corner{area.minX() + area.width(), area.minY() + area.height()};
  EXPECT_EQ(PaletteLayoutEngine::relativePosition(corner, plate, visible), (PaletteRelativePosition{1, 1}));
  EXPECT_EQ(PaletteLayoutEngine::origin({1, 1}, plate, visible), corner);
  const auto below = PaletteLayoutEngine::relativePosition({0, 0}, plate, visible);
  EXPECT_LT(below.x, 0) << "not clamped";
  EXPECT_LT(below.y, 0);
  // The plate exceeds 1392 in width only, yet y falls back as well: the height alone would have
  // given (300 - 80) / 640, not 0.
  EXPECT_EQ(PaletteLayoutEngine::relativePosition({300, 300}, {1500, 100}, visible), (PaletteRelativePosition{0.5, 0}))
      << "wider than the inset frame";
}

TEST(FlowLayoutTest, WrapsWhenTheNextChildWouldPassTheWidth) {
  const FlowLayout flow(16);
  const std::vector<platform::Size> three(3, platform::Size{88, 55});
  // Two children end at 88 + 16 + 88 = 192 and a third would end at 296, past 280. The new row
  // starts at 55 + 16 = 71.
  const auto narrow = flow.rows(three, 280.0);
  ASSERT_EQ(narrow.size(), 2u);
  EXPECT_EQ(narrow[0].elements[1].x, 104);
  EXPECT_EQ(narrow[1].elements[0].x, 0);
  EXPECT_EQ(narrow[1].elements[0].y, 71);
  EXPECT_EQ(narrow[1].maxY, 126);
  EXPECT_EQ(flow.rows(three, 296.0).size(), 1u) << "a child ending exactly at the width stays";
  EXPECT_EQ(flow.rows(three, std::nullopt).size(), 1u);
  const auto wide = flow.rows({{400, 10}, {10, 10}}, 100.0);
  EXPECT_EQ(wide.size(), 2u) << "a too-wide child keeps its row and the next starts a new one";
}

TEST(DefaultPaletteGeometryTest, SizesForCardCounts) {
  // Four cards: 4 x 88 + 3 x 16 + 2 x 20 = 440.
  EXPECT_EQ(defaultPaletteGeometry(4).totalWidth, 440);
  EXPECT_EQ(defaultPaletteGeometry(4).visibleHeight, 95);
  EXPECT_EQ(defaultPaletteGeometry(6).totalWidth, 648);
  EXPECT_EQ(defaultPaletteGeometry(7).visibleRows, 2);
  EXPECT_EQ(defaultPaletteGeometry(7).totalWidth, 719);
  EXPECT_EQ(defaultPaletteGeometry(12).visibleHeight, 166);
}

}  // namespace
}  // namespace quillmere
