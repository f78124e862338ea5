// The kept application icons: an icon is drawn from its shapes once per application, side and scale and
// copied thereafter.
#include <cairo.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/appkit/ApplicationColour.h"
#include "platform/ui/ApplicationIconStore.h"
#include "platform/ui/GraphicsContext.h"
#include "tests/support/ViewHarness.h"
#include "platform/ui/Views.h"
#include "tests/support/BitmapBytes.h"

namespace quillmere::platform::ui {
namespace {

std::uint64_t drawnIcons() { return ApplicationIconStore::shared().statistics().drawn; }

View icon(const std::string& bundle, double side) {
  return Image::applicationIcon(bundle, ImageOptions::resizableImage()).frame(side, side).frame(side + 8, side + 8);
}

bool showsColourOf(const Bitmap& b, const std::string& bundle) {
  const ApplicationColour c = applicationColour(bundle);
  const RGBA p = b.colorAt({b.size().width / 2, b.size().height / 4});
  return std::abs(p.red - c.red) < 0.05 && std::abs(p.green - c.green) < 0.05 && std::abs(p.blue - c.blue) < 0.05;
}

// Each icon is drawn from its shapes in its first window; a second window showing it composes the kept
// picture, byte for byte the same. Another side or scale of the same application is an icon of its own.
TEST(ApplicationIconStoreTest, AnIconDrawnAgainIsACopyOfTheFirstDrawing) {
  VirtualMainLoop loop;
  struct Case {
    const char* bundle;
    double side;
    double scale;
  };
  const std::vector<Case> cases = {{"com.example.iconstore.alpha", 40, 2},
                                   {"com.example.iconstore.alpha", 18, 2},
                                   {"com.example.iconstore.alpha", 18, 1},
                                   {"com.example.iconstore.beta", 56, 2}};
  for (const Case& c : cases) {
    const std::uint64_t before = drawnIcons();
    ViewHarness first(loop, icon(c.bundle, c.side), HarnessOptions(std::nullopt, c.scale, true));
    const Bitmap drawn = first.render();
    EXPECT_EQ(drawnIcons(), before + 1) << c.bundle << " at " << c.side << "x" << c.scale << ": drawn from its shapes";
    EXPECT_TRUE(showsColourOf(drawn, c.bundle)) << c.bundle;
    ViewHarness second(loop, icon(c.bundle, c.side), HarnessOptions(std::nullopt, c.scale, true));
    const Bitmap copied = second.render();
    EXPECT_EQ(drawnIcons(), before + 1) << c.bundle << " at " << c.side << "x" << c.scale << ": copied";
    EXPECT_EQ(testing::differingBytes(testing::bitmapBytes(drawn), testing::bitmapBytes(copied)), 0u) << c.bundle;
  }
}

// The pixels an icon's drawing from its shapes gives, with its margin, and the kept icon's pixels in
// their place in that drawing (transparent around them): byte for byte the same.
std::size_t bytesDifferingFromShapes(const std::string& bundle, double side, double scale) {
  const KeptApplicationIcon& kept = ApplicationIconStore::shared().icon(bundle, side, scale);
  const int pixels = static_cast<int>(std::ceil((side + 2 * kept.margin) * scale - 1e-9));
  Bitmap drawn = Bitmap::withPixels(pixels, pixels, scale);
  {
    GraphicsContext ctx(drawn);
    ApplicationIconStore::drawShapes(ctx, bundle, Rect{kept.margin, kept.margin, side, side});
  }
  Bitmap placed = Bitmap::withPixels(pixels, pixels, scale);
  cairo_t* cr = cairo_create(placed.surface());
  cairo_set_source_surface(cr, kept.pixels.surface(), kept.left, kept.top);
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_paint(cr);
  cairo_destroy(cr);
  return testing::differingBytes(drawn, placed);
}

// Icons of many applications at one side and scale are worked out from what they share (the tile's
// shadow and cover) in each one's colour, with its initial drawn over: each the same bytes as its
// drawing from its shapes, at whole and fractional scales (a panel growing in draws at every step), and
// its rows those of its pixels.
TEST(ApplicationIconStoreTest, IconsOfOneSideAndScaleAreTheirShapesDrawings) {
  VirtualMainLoop loop;
  const std::vector<std::string> bundles = {"com.example.shading.alpha", "com.example.shading.beta", "org.example.shading.Gamma",
                                            "net.example.shading.delta", "shading", "com.example.shading.",
                                            "com.example.shading.epsilon", "com.example.shading.zeta"};
  struct Case {
    double side;
    double scale;
  };
  for (const Case& c : {Case{56, 2}, Case{56, 1.999335}, Case{56, 1.84}, Case{56, 1.9377}, Case{40, 1}, Case{18, 2},
                        Case{36, 2.25}, Case{56, 3}, Case{16, 1.5}, Case{128, 2}, Case{200, 2}})
    for (const std::string& bundle : bundles) {
      EXPECT_EQ(bytesDifferingFromShapes(bundle, c.side, c.scale), 0u) << bundle << " at " << c.side << " x " << c.scale;
      // The rows its compositions skip and copy by are those of its pixels, however they were made.
      const KeptApplicationIcon& kept = ApplicationIconStore::shared().icon(bundle, c.side, c.scale);
      EXPECT_EQ(kept.rows.rows, PictureRows::of(kept.pixels.surface()).rows) << bundle << " at " << c.side << " x " << c.scale;
    }
}

}  // namespace
}  // namespace quillmere::platform::ui
