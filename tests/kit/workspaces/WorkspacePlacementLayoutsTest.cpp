/*
 * Checks that the placement layouts drawn from an action registry hold custom and preset
 * placements as fractions of the screen, and leave out other actions.
 */
#include <gtest/gtest.h>

#include "kit/actions/ActionCatalog.h"
#include "kit/actions/ActionRegistry.h"
#include "kit/workspaces/WorkspacePlacementLayouts.h"

namespace quillmere {
namespace {

TEST(WorkspacePlacementLayoutsTest, NamedRectanglesOfTheRegistrysPlacements) {
  auto catalog = std::make_shared<ActionCatalog>([] { return 1.0; });
  LibraryRuntimeSnapshot s;
  // Starts at column 6 of 12 and is 6 wide and 12 high, hence the fractions 0.5, 0, 0.5, 1
  // expected below.
  s.customLayouts.emplace(ActionID("layout.place.custom.right"), LibraryRuntimeSnapshot::CustomLayout{"Right", GridRect{6, 0, 6, 12}, 1, 1});
  catalog->update(s);
  ActionRegistry registry(catalog);
  const auto layouts = WorkspacePlacementLayouts::from(registry);
  ASSERT_TRUE(layouts.layout(ActionID("layout.place.custom.right")));
  EXPECT_EQ(*layouts.layout(ActionID("layout.place.custom.right")), (WorkspacePlacementLayouts::Layout{"Right", NormalizedRect(0.5, 0, 0.5, 1)}));
  const auto* left = layouts.layout(ActionID("layout.place.preset.leftHalf"));
  ASSERT_TRUE(left);
  EXPECT_EQ(left->rect, NormalizedRect(0, 0, 0.5, 1));
  // An action that moves a window has no rectangle, so the lookup returns null.
  EXPECT_FALSE(layouts.layout(ActionID("layout.move.position.center")));
  EXPECT_TRUE(WorkspacePlacementLayouts::empty().layouts.empty());
}

}  // namespace
}  // namespace quillmere
