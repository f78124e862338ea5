// The topology of the connected displays on the simulated desktop: the menu-bar screen first, global
// frames, persistent UUIDs; a display that comes back with its UUID is the same display.
#include <gtest/gtest.h>

#include "kit/workspaces/CurrentDisplayTopology.h"
#include "kit/workspaces/WorkspaceDisplayChange.h"
#include "kit/workspaces/WorkspaceDisplaySignature.h"
#include "platform/foundation/TemporaryDirectory.h"
#include "platform/runloop/VirtualMainLoop.h"
#include "platform/sim/Desktop.h"
#include "platform/sim/SimPlatform.h"

namespace quillmere {
namespace {

using platform::Rect;

// Members are built in declaration order, and the order matters: `desktop` needs `loop`, `sim`
// needs both and the path of `home`, and `installed` needs the record of `sim`. They are destroyed
// in reverse, so `installed` ends while everything it refers to still exists.
class CurrentDisplayTopologyTest : public ::testing::Test {
 protected:
  // Reads the topology anew at each call, so a signature taken before a display change can be
  // compared with one taken after it.
  WorkspaceDisplaySignature signature() const { return WorkspaceDisplaySignature(currentDisplayTopology().displays); }

  platform::TemporaryDirectory home{"quillmere-current-topology"};
  platform::VirtualMainLoop loop;
  sim::Desktop desktop{loop};
  sim::SimPlatform sim{loop, desktop, sim::SimPlatform::Options{home.path(), {"quillmere"}, std::nullopt, false}};
  platform::ScopedPlatform installed{sim.record()};
};

TEST_F(CurrentDisplayTopologyTest, ListsTheMenuBarScreenFirstWithGlobalFramesAndUUIDs) {
  EXPECT_TRUE(currentDisplayTopology().displays.empty());
  const std::string monitorUUID = "5A1D2C3B-0000-4000-8000-00000000BEEF";
  const uint32_t laptop = desktop.addDisplay({1728, 1117});
  // The origin is given, with negative coordinates: -2560 plus the width 2560 ends at 0, so the
  // monitor touches the left edge of the laptop screen, and -200 starts it above that screen's
  // top.
  desktop.addDisplay({2560, 1440}, platform::Point{-2560, -200}, 2.0, false, monitorUUID);
  const auto displays = currentDisplayTopology().displays;
  ASSERT_EQ(displays.size(), 2u);
  EXPECT_TRUE(displays[0].isPrimary);
  EXPECT_EQ(displays[0].frame, Rect(0, 0, 1728, 1117));
  EXPECT_EQ(displays[0].uuid, desktop.displayUUID(laptop));
  ASSERT_TRUE(displays[0].visibleFrame.has_value());
  // Coordinates count down from the top of the screen, so the menu bar shows as the smallest y of
  // the visible frame.
  EXPECT_EQ(displays[0].visibleFrame->minY(), sim::Desktop::kMenuBarHeight);
  EXPECT_FALSE(displays[1].isPrimary);
  EXPECT_EQ(displays[1].frame, Rect(-2560, -200, 2560, 1440));
  EXPECT_EQ(displays[1].uuid, monitorUUID);
}

TEST_F(CurrentDisplayTopologyTest, AMonitorThatComesBackWithItsUUIDIsTheSameDisplay) {
  const std::string monitorUUID = "5A1D2C3B-0000-4000-8000-00000000BEEF";
  desktop.addDisplay({1728, 1117});
  uint32_t monitor = desktop.addDisplay({2560, 1440}, std::nullopt, 2.0, false, monitorUUID);
  const DisplayTopology before = currentDisplayTopology();
  const WorkspaceDisplaySignature beforeSignature = signature();

  desktop.removeDisplay(monitor);
  EXPECT_EQ(classify(beforeSignature, signature()), WorkspaceDisplayChange::differentDisplays);
  monitor = desktop.addDisplay({2560, 1440}, std::nullopt, 2.0, false, monitorUUID);
  EXPECT_EQ(classify(beforeSignature, signature()), WorkspaceDisplayChange::unchanged) << "under a new display number";
  EXPECT_TRUE(currentDisplayTopology().hasSameDisplays(before));

  // Another monitor at the same place is other displays to the triggers, the same by geometry to a saved one.
  desktop.removeDisplay(monitor);
  // No UUID is passed, so this monitor does not carry `monitorUUID`, while its size and default
  // place match the one just removed.
  desktop.addDisplay({2560, 1440});
  EXPECT_EQ(classify(beforeSignature, signature()), WorkspaceDisplayChange::differentDisplays);
  EXPECT_TRUE(currentDisplayTopology().hasSameDisplays(before));
}

}  // namespace
}  // namespace quillmere
