// The settings window moves by its sidebar's top strip as by a title bar; a press on a sidebar row
// selects the row and leaves the window where it is.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/services/AppPreferences.h"
#include "kit/analytics/ProductAnalytics.h"
#include "kit/app/AppEditMenu.h"
#include "kit/app/SettingsWindowController.h"
#include "kit/settings/SettingsSidebarView.h"
#include "platform/foundation/TemporaryDirectory.h"
#include "platform/runloop/VirtualMainLoop.h"
#include "platform/sim/Desktop.h"
#include "platform/sim/SimPlatform.h"
#include "platform/ui/Accessibility.h"
#include "platform/ui/NativeMenu.h"
#include "platform/ui/Views.h"
#include "platform/ui/Window.h"
#include "tests/kit/app/SettingsWindowFixture.h"
#include "tests/kit/app/TestAnalytics.h"

namespace quillmere {
namespace {

namespace ui = platform::ui;

class SettingsWindowDragTest : public ::testing::Test, protected testing::SettingsWindowFixture {
 protected:
  SettingsWindowDragTest() {
    analytics = testing::makeTestAnalytics([](const ProductAnalytics::Event&) {}, false);
    auto env = environment();
    env.makeSidebar = [] { return ui::View(SettingsSidebarView{}); };
    env.makeDetail = [] { return ui::View(ui::Text("Detail")); };
    env.releaseFreeMemory = [] {};
    controller = std::make_unique<SettingsWindowController>(std::move(env));
  }

  // A left press at `from` (window coordinates at the press), dragged by `by` and released.
  static void drag(ui::Window& w, platform::Point from, platform::Point by) {
    ui::MouseEvent e;
    e.type = ui::MouseEvent::Type::down;
    e.location = from;
    w.sendMouse(e);
    // Each later location is read against the window's frame as it is then.
    const platform::Rect start = w.globalFrame();
    for (double t : {0.5, 1.0}) {
      const platform::Rect now = w.globalFrame();
      e.type = ui::MouseEvent::Type::dragged;
      e.location = {from.x + by.x * t - (now.minX() - start.minX()), from.y + by.y * t - (now.minY() - start.minY())};
      w.sendMouse(e);
    }
    e.type = ui::MouseEvent::Type::up;
    w.sendMouse(e);
  }

};

TEST_F(SettingsWindowDragTest, TheSidebarsTopStripDragsTheWindowAndARowDoesNot) {
  controller->show();
  ui::Window* w = controller->window();
  ASSERT_NE(w, nullptr);
  loop.runUntilIdle();
  const platform::Rect start = w->globalFrame();

  // Clear of the window buttons, inside the strip.
  drag(*w, {150, SettingsSidebarView::dragStripHeight / 2}, {-80, 40});
  EXPECT_EQ(w->globalFrame(), start.offsetBy(-80, 40));
  EXPECT_EQ(desktop.ownWindow(w->windowNumber())->frame, start.offsetBy(-80, 40));

  // Not under the menu bar.
  const platform::Rect beforeUp = w->globalFrame();
  drag(*w, {150, 20}, {0, -500});
  EXPECT_EQ(w->globalFrame().minY(), sim::Desktop::kMenuBarHeight);
  EXPECT_EQ(w->globalFrame().minX(), beforeUp.minX());

  // A sidebar row: selected by the press, the window stays.
  const ui::AXElement tree = ui::accessibilityTree(*w);
  const ui::AXElement* row = tree.findByLabel("Gestures");
  ASSERT_NE(row, nullptr) << tree.dump();
  const platform::Rect moved = w->globalFrame();
  drag(*w, {row->frame.midX(), row->frame.midY()}, {60, 30});
  loop.runUntilIdle();
  EXPECT_EQ(w->globalFrame(), moved);
  EXPECT_EQ(AppPreferences::selectedSettingsPrimaryTab(), "windows") << "the row took the press";
}

}  // namespace
}  // namespace quillmere
