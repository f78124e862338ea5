// Stroked glyphs drawn: layers over each other in their colours, an unreadable layer left out, the
// design grid scaled into the frame with the stroke kept in points, and the mouse glyphs and badge.
#include <gtest/gtest.h>

#include "kit/ui/StrokedGlyphView.h"
#include "platform/runloop/VirtualMainLoop.h"
#include "tests/support/ViewHarness.h"
#include "platform/ui/Views.h"

namespace quillmere {
namespace {

namespace ui = platform::ui;
using platform::Rect;

// draw() mounts a view in a square harness and renders it. The tests pass a side equal to the
// glyph's own size, so a point in the bitmap is the same point in the glyph's frame.
class StrokedGlyphTest : public ::testing::Test {
 protected:
  ui::Bitmap draw(ui::View view, double side) {
    ui::ViewHarness h(loop, std::move(view), ui::HarnessOptions(platform::Size{side, side}));
    return h.render();
  }
  platform::VirtualMainLoop loop;
};

// The thresholds are loose, so small shifts in a channel do not matter, and a transparent pixel
// matches neither colour.
bool reddish(const ui::RGBA& c) { return c.alpha > 0.5 && c.red > 0.6 && c.blue < 0.4; }
bool bluish(const ui::RGBA& c) { return c.alpha > 0.5 && c.blue > 0.6 && c.red < 0.4; }

TEST_F(StrokedGlyphTest, LaterLayersDrawOnTopAndAnUnreadableOneDrawsNothing) {
  const ui::Color red = ui::Color::sRGB(1, 0, 0), blue = ui::Color::sRGB(0, 0, 1);
  // On the 24 grid y = 12 lands at 12 * 20 / 24 = 10 points, and the stroke of 2 covers 9 to 11,
  // so (10, 10) is on the line and (10, 3) is clear of it. The second layer's Q has no operands;
  // it must not take the first layer down with it.
  StrokedGlyphView glyph{{{"M2 12H22", red, false}, {"M12 12 Q", blue, false}}, 24, 20, 2};
  const ui::Bitmap b = draw(glyph.body(), 20);
  EXPECT_TRUE(reddish(b.colorAt({10, 10}))) << b.colorAt({10, 10});
  EXPECT_EQ(b.colorAt({10, 3}).alpha, 0);

  // The same layer, now readable, fills grid 8 to 16, which is 6.67 to 13.33 points: it hides the
  // line at x = 10 but not at x = 3.
  glyph.layers[1].data = "M8 8H16V16H8Z";
  glyph.layers[1].isFilled = true;
  const ui::Bitmap both = draw(glyph.body(), 20);
  EXPECT_TRUE(bluish(both.colorAt({10, 10}))) << both.colorAt({10, 10});
  EXPECT_TRUE(reddish(both.colorAt({3, 10}))) << both.colorAt({3, 10});

  EXPECT_TRUE(StrokedGlyphView::layerPath("M2 2 X", 24, Rect{0, 0, 20, 20}).isEmpty());
}

TEST_F(StrokedGlyphTest, TheGridScalesIntoTheFrameAndTheStrokeStaysInPoints) {
  // Both paths describe one shape: 6 * 20 / 24 and 3 * 20 / 12 are both 5, and 18 * 20 / 24 and 9
  // * 20 / 12 are both 15.
  const Rect at24 = StrokedGlyphView::layerPath("M6 6H18V18", 24, Rect{0, 0, 20, 20}).boundingRect();
  const Rect at12 = StrokedGlyphView::layerPath("M3 3H9V9", 12, Rect{0, 0, 20, 20}).boundingRect();
  EXPECT_NEAR(at24.minX(), 5, 1e-9);
  EXPECT_NEAR(at24.maxX(), 15, 1e-9);
  EXPECT_NEAR(at12.minX(), at24.minX(), 1e-9);
  EXPECT_NEAR(at12.maxY(), at24.maxY(), 1e-9);

  // A vertical line 2 points wide at both sizes: as many covered columns at 40 points as at 20.
  auto covered = [&](double side) {
    StrokedGlyphView g{{{"M12 2V22", ui::Color::sRGB(1, 0, 0), false}}, 24, side, 2};
    const ui::Bitmap b = draw(g.body(), side);
    int n = 0;
    // Samples sit at quarter points, off the stroke's edges. At side 20 the stroke spans 9 to 11
    // and takes 9.25, 9.75, 10.25 and 10.75; at 40 it spans 19 to 21, again four. A stroke that
    // grew with the frame would take eight.
    for (double x = 0.25; x < side; x += 0.5)
      if (b.colorAt({x, side / 2}).alpha > 0.5) ++n;
    return n;
  };
  EXPECT_EQ(covered(20), covered(40));
}

TEST_F(StrokedGlyphTest, MouseGlyphsAndTheBadge) {
  const auto middle = MouseGestureGlyphs::path(MouseGestureGlyphs::Input::middleButton);
  ASSERT_EQ(middle.layers.size(), 2u);
  EXPECT_TRUE(middle.layers[1].isFilled);
  EXPECT_EQ(middle.grid, 24);
  EXPECT_EQ(middle.size, 20);
  EXPECT_DOUBLE_EQ(middle.strokeWidth, 1.33);
  for (auto input : {MouseGestureGlyphs::Input::move, MouseGestureGlyphs::Input::scrollWheel,
                     MouseGestureGlyphs::Input::middleButton})
    for (const auto& layer : MouseGestureGlyphs::path(input).layers)
      EXPECT_FALSE(StrokedGlyphView::layerPath(layer.data, 24, Rect{0, 0, 20, 20}).isEmpty()) << layer.data;
  // The filled button lies over the outline: its middle is the accent colour.
  const ui::Bitmap b = draw(middle.body(), 20);
  const ui::RGBA button = b.colorAt({10, 8 * 20.0 / 24});
  const ui::RGBA accent = ui::Color::accent().resolve(ui::Appearance::aqua);
  EXPECT_NEAR(button.blue, accent.blue, 0.1) << button;
  EXPECT_NEAR(button.red, accent.red, 0.1) << button;

  const ui::Bitmap badge = draw(ui::View(MouseBadge{}), 24);
  EXPECT_GT(badge.colorAt({12, 1}).alpha, 0.5) << "the surface ring reaches 24 points across";
  // (1, 1) is about 15.6 points from the centre at (12, 12), beyond the radius of 12.
  EXPECT_EQ(badge.colorAt({1, 1}).alpha, 0) << "outside the circle";

  const ui::Bitmap empty = draw(StrokedGlyphView{{}, 24, 20, 1}.body(), 20);
  EXPECT_EQ(empty.colorAt({10, 10}).alpha, 0);
}

}  // namespace
}  // namespace quillmere
