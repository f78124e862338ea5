// Automatic custom layout names and the size readout: positions from the margins, grid fractions, the
// numbering past taken names, and the layout being edited not counting against itself.
#include <gtest/gtest.h>

#include "kit/actions/LayoutNaming.h"

namespace quillmere {
namespace {

// Only the id and the name differ between these actions. The rectangle stays at its default, so a
// name counts as taken by its text and not by a matching rectangle.
CatalogAction named(std::string id, std::string name) {
  CatalogAction a;
  a.id = ActionID("layout.place.custom." + id);
  a.name = std::move(name);
  a.content = CustomPlacementContent{};
  return a;
}

TEST(LayoutNamingTest, NamesFromTheRectangleInAnEmptyLibrary) {
  struct Case {
    std::optional<GridRect> rect;
    const char* name;
    const char* size;
  };
  // A rectangle is column, row, columns and rows on a 12 by 12 grid. {6, 0, 6, 6} has 6 free
  // columns to its left and none to its right, none above and 6 below, hence Top Right. An axis
  // that is filled adds no fraction, so {0, 0, 12, 4} is 4/12 of the height alone.
  const Case cases[] = {
      {GridRect{0, 0, 6, 12}, "Left 1/2", "1/2"},
      {GridRect{6, 0, 6, 6}, "Top Right 1/2 \u00d7 1/2", "1/2 \u00d7 1/2"},
      {GridRect{0, 0, 12, 12}, "Fill", ""},
      {GridRect{3, 3, 6, 6}, "Center 1/2 \u00d7 1/2", "1/2 \u00d7 1/2"},
      {GridRect{0, 0, 12, 4}, "Top 1/3", "1/3"},
      {GridRect{11, 0, 1, 12}, "Right 1/12", "1/12"},
      {GridRect{1, 3, 5, 6}, "Left 5/12 \u00d7 1/2", "5/12 \u00d7 1/2"},   // nearer the left, centred vertically
      {GridRect{0, 8, 4, 4}, "Bottom Left 1/3 \u00d7 1/3", "1/3 \u00d7 1/3"},
      {GridRect{0, 2, 12, 8}, "Center 2/3", "2/3"},                        // full width, centred vertically
      {std::nullopt, "Untitled", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(defaultLayoutName(c.rect, std::nullopt, {}), c.name);
    EXPECT_EQ(layoutSizeText(c.rect), c.size);
  }
}

TEST(LayoutNamingTest, FractionsReduceAndAnEmptyTotalGivesNothing) {
  EXPECT_EQ(gridFractionText(6, 12), "1/2");
  EXPECT_EQ(gridFractionText(8, 12), "2/3");
  EXPECT_EQ(gridFractionText(12, 12), "1");
  EXPECT_EQ(gridFractionText(0, 12), "0");
  // A total of zero is answered with empty text instead of a division.
  EXPECT_EQ(gridFractionText(3, 0), "");
}

TEST(LayoutNamingTest, NumberingTakesTheFirstFreeNumberAndSkipsTheEditedLayout) {
  const GridRect left{0, 0, 6, 12};
  EXPECT_EQ(defaultLayoutName(left, std::nullopt, {named("a", "Left 1/2"), named("b", "Left 1/2 2")}), "Left 1/2 3");
  // The gap is filled: 2 is free although 3 is taken.
  EXPECT_EQ(defaultLayoutName(left, std::nullopt, {named("a", "Left 1/2"), named("b", "Left 1/2 3")}), "Left 1/2 2");
  // The only holder of the name is the edited layout itself, so no number is added.
  EXPECT_EQ(defaultLayoutName(left, ActionID("layout.place.custom.a"), {named("a", "Left 1/2")}), "Left 1/2");
  EXPECT_EQ(defaultLayoutName(std::nullopt, std::nullopt, {named("u", "Untitled")}), "Untitled 2");
}

}  // namespace
}  // namespace quillmere
