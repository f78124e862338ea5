#include "platform/appkit/Screens.h"

#include <gtest/gtest.h>

#include "platform/appkit/OwnApplication.h"

namespace quillmere::platform {
namespace {

TEST(Screens, FlippingConvertsBetweenGlobalAndAppKitCoordinatesEitherWay) {
  struct Case {
    Rect global;
    Rect appKit;
  };
  const double primaryHeight = 900;
  const Case cases[] = {
      {{0, 0, 1440, 900}, {0, 0, 1440, 900}},          // the primary itself
      {{0, 24, 1440, 812}, {0, 64, 1440, 812}},        // below the menu bar, above a 64-point Dock
      {{1440, -100, 1920, 1080}, {1440, -80, 1920, 1080}},  // a taller screen to the right, raised
      {{-800, 900, 800, 600}, {-800, -600, 800, 600}},  // below and left of the primary
  };
  for (const auto& c : cases) {
    EXPECT_EQ(flipRect(c.global, primaryHeight), c.appKit) << c.global;
    EXPECT_EQ(flipRect(c.appKit, primaryHeight), c.global) << c.appKit;
  }
  EXPECT_EQ(flipPoint({10, 0}, primaryHeight), (Point{10, 900}));
}

TEST(OwnApplication, TheDebuggerProbeReadsTheKernelsTracerField) {
  // The test runner is not traced (a debugger session would be).
  EXPECT_FALSE(processIsTraced());
}

}  // namespace
}  // namespace quillmere::platform
