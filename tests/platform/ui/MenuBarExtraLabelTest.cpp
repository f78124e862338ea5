// Compositing operations of the graphics context, and menu-bar extras with a label view: the label is
// built afresh on every draw, drawn as a template in the bar's colour, and read for accessibility.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/foundation/NotificationCenter.h"
#include "platform/sim/Desktop.h"
#include "platform/sim/DesktopRenderer.h"
#include "platform/ui/GraphicsContext.h"
#include "platform/ui/MenuBarExtra.h"
#include "platform/ui/Views.h"

namespace quillmere::platform::ui {
namespace {

TEST(CompositingOperationTest, DestinationOutErasesAndIsRestoredWithTheState) {
  Bitmap b = Bitmap::withPixels(10, 10, 1);
  GraphicsContext ctx(b);
  ctx.fill(Rect{0, 0, 10, 10}, RGBA{1, 0, 0, 1});
  ctx.saveGState();
  ctx.setCompositingOperation(CompositingOperation::destinationOut);
  ctx.fill(Rect{0, 0, 5, 10}, RGBA{0, 0, 1, 1});
  // Faded, the erasing is partial rather than lost in the fade's group.
  ctx.setAlpha(0.5);
  ctx.fill(Rect{5, 0, 5, 5}, RGBA{0, 0, 1, 1});
  ctx.restoreGState();
  EXPECT_EQ(ctx.compositingOperation(), CompositingOperation::sourceOver);
  EXPECT_EQ(b.pixel(2, 5).alpha, 0);
  EXPECT_NEAR(b.pixel(7, 2).alpha, 0.5, 0.02);
  EXPECT_NEAR(b.pixel(7, 2).red, 1, 0.02);
  EXPECT_EQ(b.pixel(7, 7).alpha, 1);
  // Source-over again after the restore: drawing lands on top.
  ctx.fill(Rect{0, 0, 2, 2}, RGBA{0, 0, 1, 1});
  EXPECT_NEAR(b.pixel(1, 1).blue, 1, 0.02);
}

TEST(CompositingOperationTest, TransparencyLayerIsComposedWithTheOperationItBeganUnder) {
  Bitmap b = Bitmap::withPixels(10, 10, 1);
  GraphicsContext ctx(b);
  ctx.fill(Rect{0, 0, 10, 10}, RGBA{0, 1, 0, 1});
  ctx.setCompositingOperation(CompositingOperation::destinationOut);
  ctx.beginTransparencyLayer();
  EXPECT_EQ(ctx.compositingOperation(), CompositingOperation::sourceOver);
  ctx.fill(Rect{0, 0, 4, 4}, RGBA{0, 0, 0, 1});
  ctx.endTransparencyLayer();
  EXPECT_EQ(ctx.compositingOperation(), CompositingOperation::destinationOut);
  EXPECT_EQ(b.pixel(1, 1).alpha, 0);
  EXPECT_EQ(b.pixel(8, 8).alpha, 1);
}

class MenuBarExtraLabelTest : public ::testing::Test {
 protected:
  MenuBarExtraLabelTest() { desktop.addDisplay({800, 600}); }
  VirtualMainLoop loop;
  sim::Desktop desktop{loop};
};

TEST_F(MenuBarExtraLabelTest, LabelIsRebuiltOnEveryDrawAsATemplateAndReadForAccessibility) {
  int builds = 0;
  double opacity = 1;
  Bitmap red = Bitmap::withPixels(20, 16, 1);
  red.fill(RGBA{1, 0, 0, 1});
  MenuBarExtra extra("Tool", [&] {
    ++builds;
    return Image::bitmap(red).opacity(opacity).accessibilityLabel("Tool").accessibilityValue(opacity < 1 ? "off" : "on");
  }, nullptr);
  EXPECT_TRUE(extra.hasLabelView());

  // Template rendering: the bar's colour where the label draws, its own colour dropped.
  const Bitmap image = extra.labelImage(1, RGBA{0, 0, 0, 0.85});
  ASSERT_FALSE(image.isEmpty());
  EXPECT_EQ(image.size(), (Size{20, 16}));
  EXPECT_NEAR(image.pixel(10, 8).red, 0, 0.02);
  EXPECT_NEAR(image.pixel(10, 8).alpha, 0.85, 0.02);

  opacity = 0.35;
  EXPECT_NEAR(extra.labelImage(1, RGBA{0, 0, 0, 1}).pixel(10, 8).alpha, 0.35, 0.02);
  EXPECT_EQ(extra.accessibilityLabel(), "Tool");
  EXPECT_EQ(extra.accessibilityValue(), "off");

  // The desktop draws it in the status area, left of the clock, in the bar's dark foreground.
  const int before = builds;
  opacity = 1;
  const Bitmap shot = sim::renderDesktop(desktop, sim::DesktopRenderOptions(1, desktop.displays().front().id));
  EXPECT_GT(builds, before);
  // A solid run as wide as the label (text never makes one) on the bar's middle row.
  int run = 0, longest = 0;
  for (int x = 0; x < shot.pixelWidth(); ++x) {
    const RGBA p = shot.pixel(x, 12);
    run = (p.red < 0.3 && p.green < 0.3 && p.blue < 0.3) ? run + 1 : 0;
    longest = std::max(longest, run);
  }
  const bool drawn = longest >= 18;
  EXPECT_TRUE(drawn);
}

TEST_F(MenuBarExtraLabelTest, SymbolExtraKeepsItsTitleForAccessibility) {
  MenuBarExtra extra("Tool", "macwindow", nullptr);
  EXPECT_FALSE(extra.hasLabelView());
  EXPECT_EQ(extra.accessibilityLabel(), "Tool");
  EXPECT_FALSE(extra.labelImage(2, RGBA{0, 0, 0, 1}).isEmpty());
}

}  // namespace
}  // namespace quillmere::platform::ui
