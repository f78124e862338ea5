// The preview surface's lengths on the pixel grid, and the corner-radius override's notifications.
#include <gtest/gtest.h>

#include "core/appearance/AppearanceSettings.h"
#include "kit/overlays/PreviewSurface.h"

namespace quillmere {
namespace {

// Checks that PreviewSurfaceMetrics rounds lengths to whole device pixels for a given scale, and
// that PreviewViewModel notifies trackers only when its override differs.
TEST(PreviewSurface, LengthsSnapToDevicePixels) {
  AppearanceSettings a = AppearanceSettings::standard();
  PreviewSurfaceMetrics m = PreviewSurfaceMetrics::make(a, std::nullopt, 2);
  EXPECT_EQ(m.cornerRadius, 10);
  EXPECT_EQ(m.outlineWidth, 4);
  EXPECT_EQ(m.innerBorderWidth, 1);
  EXPECT_EQ(m.padding, 2);  // the outline's outer edge 2 points inside the frame
  // At scale 2 the step is half a point: 10.3 is 20.6 pixels, rounded to 21, which is 10.5 points.
  EXPECT_EQ(PreviewSurfaceMetrics::make(a, 10.3, 2).cornerRadius, 10.5);
  EXPECT_EQ(PreviewSurfaceMetrics::make(a, -3, 2).cornerRadius, 0);
  a.preview.borderWidth = 0;
  EXPECT_EQ(PreviewSurfaceMetrics::make(a, std::nullopt, 2).outlineWidth, 0);
  // 0.2 points is 0.4 pixels and would round to nothing; a width above zero keeps at least one
  // pixel, here 0.5 points.
  a.preview.borderWidth = 0.2;
  EXPECT_EQ(PreviewSurfaceMetrics::make(a, std::nullopt, 2).outlineWidth, 0.5);
  a.preview.baseBorderWidth = 0.1;
  a.sizeScale = 2;
  EXPECT_EQ(PreviewSurfaceMetrics::make(a, std::nullopt, 1).innerBorderWidth, 1);
}

TEST(PreviewSurface, TheOverrideNotifiesOnlyOnARealChange) {
  PreviewViewModel model;
  int changes = 0;
  platform::Tracker tracker;
  tracker.track([&] { model.overrideCornerRadius(); }, [&] { ++changes; });
  // The override is already none.
  model.setOverrideCornerRadius(std::nullopt);
  EXPECT_EQ(changes, 0);
  model.setOverrideCornerRadius(6.0);
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(model.overrideCornerRadius(), 6.0);
}

}  // namespace
}  // namespace quillmere
