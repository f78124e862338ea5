// Dock geometry: the Dock side from its preference, the reserved strips and near-Dock bands of the
// screens, the 5-second cache and its reset by a change of screens, and the Dock element test.
#include <gtest/gtest.h>

#include "kit/windows/DockLayout.h"
#include "platform/Platform.h"
#include "platform/appkit/Screens.h"
#include "platform/foundation/TemporaryDirectory.h"
#include "platform/runloop/VirtualMainLoop.h"
#include "platform/sim/Desktop.h"
#include "platform/sim/SimPlatform.h"

namespace quillmere {
namespace {

using platform::Rect;

DockScreenFrames screen(Rect frame, Rect visible) { return {frame, visible}; }

TEST(DockLayoutComputeTest, StripsAndBands) {
  // A bottom Dock of 70 points on the primary screen only (AppKit coordinates, height 900).
  auto bottom = DockLayout::compute({screen({0, 0, 1440, 900}, {0, 70, 1440, 805})}, DockOrientation::bottom);
  EXPECT_EQ(bottom.reservedStrips, std::vector<Rect>{Rect(0, 830, 1440, 70)});
  EXPECT_EQ(bottom.nearDockBands, std::vector<Rect>{Rect(0, 790, 1440, 110)});

  // 15.5 points is no Dock; 16 is.
  auto thin = DockLayout::compute({screen({0, 0, 1440, 900}, {0, 15.5, 1440, 860})}, DockOrientation::bottom);
  EXPECT_TRUE(thin.reservedStrips.empty());
  auto sixteen = DockLayout::compute({screen({0, 0, 1440, 900}, {0, 16, 1440, 860})}, DockOrientation::bottom);
  EXPECT_EQ(sixteen.reservedStrips, std::vector<Rect>{Rect(0, 884, 1440, 16)});

  // A right-side Dock on the second screen, 60 points thick.
  auto right = DockLayout::compute(
      {screen({0, 0, 1440, 900}, {0, 0, 1440, 875}), screen({1440, 0, 1920, 1080}, {1440, 0, 1860, 1055})},
      DockOrientation::right);
  EXPECT_EQ(right.reservedStrips, std::vector<Rect>{Rect(3300, -180, 60, 1080)});

  // No screen with a Dock: a 120-point band on the Dock edge of every screen (or the whole, if smaller).
  auto none = DockLayout::compute(
      {screen({0, 0, 1440, 900}, {0, 0, 1440, 875}), screen({1440, 0, 100, 100}, {1440, 0, 100, 100})},
      DockOrientation::left);
  EXPECT_TRUE(none.reservedStrips.empty());
  EXPECT_EQ(none.nearDockBands, (std::vector<Rect>{Rect(0, 0, 120, 900), Rect(1440, 800, 100, 100)}));
  EXPECT_EQ(DockLayout::compute({}, DockOrientation::bottom), DockLayout::empty());
  // A negative inset counts as none.
  EXPECT_EQ(DockLayout::inset(screen({0, 0, 100, 100}, {0, -5, 100, 100}), DockOrientation::bottom), 0);
}

class DockLayoutTest : public ::testing::Test {
 protected:
  DockLayoutTest() : sim(loop, desktop, options()), installed(sim.record()) {
    desktop.addDisplay(platform::Size{1440, 900});
    loop.runUntilIdle();
    DockLayout::invalidateCache();
  }
  ~DockLayoutTest() override { DockLayout::invalidateCache(); }
  sim::SimPlatform::Options options() {
    sim::SimPlatform::Options o;
    o.root = home.path();
    return o;
  }
  platform::UserDefaults& dockDefaults() { return *sim.defaults().suite("com.apple.dock"); }

  platform::TemporaryDirectory home{"quillmere-dock-test"};
  platform::VirtualMainLoop loop;
  sim::Desktop desktop{loop};
  sim::SimPlatform sim;
  platform::ScopedPlatform installed;
};

TEST_F(DockLayoutTest, OrientationFromThePreference) {
  EXPECT_EQ(DockOrientation::current(), DockOrientation::bottom);
  dockDefaults().setSystemValue("orientation", "left");
  EXPECT_EQ(DockOrientation::current(), DockOrientation::left);
  dockDefaults().setSystemValue("orientation", "Left");
  EXPECT_EQ(DockOrientation::current(), DockOrientation::bottom);
  dockDefaults().setSystemValue("orientation", 3);
  EXPECT_EQ(DockOrientation::current(), DockOrientation::bottom);
  EXPECT_EQ(DockOrientation::fromRawValue("right"), DockOrientation::right);
  EXPECT_FALSE(DockOrientation::fromRawValue("top"));
}

TEST_F(DockLayoutTest, MeasuresTheSimulatedDockAndCachesForFiveSeconds) {
  const DockLayout first = DockLayout::current();
  ASSERT_EQ(first.reservedStrips.size(), 1u);
  // The strip covers the simulated Dock's own strip.
  auto strip = desktop.dockStripFrame();
  ASSERT_TRUE(strip);
  EXPECT_TRUE(first.reservedStrips[0].contains(strip->center()));

  // The Dock's side preference changes without a change of screens: unseen for 4.9 s, seen after 5.
  dockDefaults().setSystemValue("orientation", "left");
  loop.advance(std::chrono::milliseconds(4900));
  EXPECT_EQ(DockLayout::current(), first);
  loop.advance(std::chrono::milliseconds(100));
  EXPECT_EQ(DockLayout::current().orientation, DockOrientation::left);
  EXPECT_EQ(DockLayout::current(), DockLayout::measure());

  // A change of screens drops the cache at once.
  const DockLayout before = DockLayout::current();
  desktop.addDisplay(platform::Size{1920, 1080});
  loop.runUntilIdle();
  EXPECT_NE(DockLayout::current(), before);
}

TEST_F(DockLayoutTest, DockElementTest) {
  auto strip = desktop.dockStripFrame();
  ASSERT_TRUE(strip);
  EXPECT_TRUE(DockLayout::containsDockElement(strip->center()));
  EXPECT_FALSE(DockLayout::containsDockElement({700, 300}));
}

}  // namespace
}  // namespace quillmere
