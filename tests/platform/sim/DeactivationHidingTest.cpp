// The program's windows while another application is in front, as the simulated window server lists
// them: a panel leaves the screen when the program deactivates and comes back in front when it is active
// again; an ordinary window stays, and so does a panel set not to hide; one ordered out or shown meanwhile
// keeps what was last asked of it. A window that draws as key keeps that look while the program is
// inactive.
#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "SimPlatformFixture.h"
#include "platform/Platform.h"
#include "platform/ui/BodyContext.h"
#include "platform/ui/Environment.h"
#include "platform/sim/SimWindowBridge.h"
#include "platform/ui/PlatformView.h"
#include "platform/ui/Views.h"
#include "platform/ui/Window.h"

namespace quillmere::sim {
namespace {

namespace ui = platform::ui;

class DeactivationHidingTest : public SimPlatformTest {
 protected:
  DeactivationHidingTest() {
    desktop.addDisplay({1440, 900});
    editor = launchEditor();
    sim.ownApplication().activate(true);
    loop.runUntilIdle();
  }

  std::unique_ptr<ui::Window> window(bool panel) {
    auto w = std::make_unique<ui::Window>(Rect{100, 400, 300, 200}, panel ? ui::kNonactivatingPanel : ui::kTitled,
                                          panel, &bridge);
    w->orderFront();
    return w;
  }
  // Whether the window server lists the window as on screen.
  bool onScreen(const ui::Window& w) const {
    const OwnWindow* own = desktop.ownWindow(w.windowNumber());
    return own && own->visible;
  }
  // Whether the window lies in front of every window of the editor.
  bool inFrontOfTheEditor(const ui::Window& w) const {
    for (const ServerWindow& entry : desktop.windowServerList()) {
      if (entry.number == w.windowNumber()) return true;
      if (entry.pid == editor) return false;
    }
    return false;
  }
  void activateEditor() {
    desktop.activateApplication(editor);
    loop.runUntilIdle();
    ASSERT_FALSE(sim.ownApplication().isActive());
  }
  void activateProgram() {
    sim.ownApplication().activate(true);
    loop.runUntilIdle();
    ASSERT_TRUE(sim.ownApplication().isActive());
  }

  platform::ScopedPlatform installed{sim.record()};
  SimWindowBridge bridge{desktop, &sim.notifications()};
  pid_t editor{0};
};

TEST_F(DeactivationHidingTest, APanelLeavesWhileAnotherApplicationIsInFrontUnlessSetNotTo) {
  struct Case {
    const char* name;
    bool panel;
    std::optional<bool> hides;  // none: the window's own default
    bool staysWhileInactive;
  };
  const Case cases[] = {
      {"a panel", true, std::nullopt, false},
      {"a panel set not to hide", true, false, true},
      {"an ordinary window", false, std::nullopt, true},
      {"an ordinary window set to hide", false, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto w = window(c.panel);
    if (c.hides) w->setHidesOnDeactivate(*c.hides);
    loop.runUntilIdle();
    ASSERT_TRUE(onScreen(*w));
    activateEditor();
    EXPECT_EQ(onScreen(*w), c.staysWhileInactive);
    EXPECT_EQ(w->isVisible(), c.staysWhileInactive);
    activateProgram();
    EXPECT_TRUE(onScreen(*w)) << "not back when the program is active again";
    EXPECT_TRUE(w->isVisible());
    if (!c.staysWhileInactive) {
      EXPECT_TRUE(inFrontOfTheEditor(*w)) << "back, but behind";
    }
  }
}

TEST_F(DeactivationHidingTest, WhatIsAskedWhileHiddenWins) {
  // Ordered out while the program is inactive: it stays out when the program comes back.
  auto closed = window(true);
  activateEditor();
  closed->orderOut();
  activateProgram();
  EXPECT_FALSE(onScreen(*closed));
  // Shown while the program is inactive (as a toast is): it shows at once and stays.
  auto shown = window(true);
  activateEditor();
  ASSERT_FALSE(onScreen(*shown));
  shown->orderFrontRegardless();
  loop.runUntilIdle();
  EXPECT_TRUE(onScreen(*shown));
  // A window shown only after the program went to the background is not taken away by it.
  auto later = window(true);
  loop.runUntilIdle();
  EXPECT_TRUE(onScreen(*later));
  activateProgram();
  EXPECT_TRUE(onScreen(*shown));
  EXPECT_TRUE(onScreen(*later));
}

// What a declarative view in a window reads of its control-active state.
struct ActiveStateProbe {
  std::shared_ptr<std::optional<ui::ControlActiveState>> seen;
  ui::View body(ui::BodyContext& ctx) const {
    *seen = ctx.environment(ui::env::controlActiveState);
    return ui::Text("probe");
  }
};

TEST_F(DeactivationHidingTest, AWindowThatLooksKeyDrawsAsKeyWhileTheProgramIsInactive) {
  struct KeyLooking final : ui::Window {
    using ui::Window::Window;
    bool hasKeyAppearance() const override { return true; }
  };
  auto plainSeen = std::make_shared<std::optional<ui::ControlActiveState>>();
  auto keyLookingSeen = std::make_shared<std::optional<ui::ControlActiveState>>();
  ui::Window plain(Rect{100, 100, 200, 100}, ui::kTitled, false, &bridge);
  plain.setContentRootView(ui::View(ActiveStateProbe{plainSeen}));
  plain.makeKeyAndOrderFront();
  KeyLooking keyLooking(Rect{400, 100, 200, 100}, ui::kNonactivatingPanel, true, &bridge);
  keyLooking.setHidesOnDeactivate(false);
  keyLooking.setIgnoresMouseEvents(true);
  keyLooking.setContentRootView(ui::View(ActiveStateProbe{keyLookingSeen}));
  keyLooking.orderFront();
  for (ui::Window* w : {static_cast<ui::Window*>(&plain), static_cast<ui::Window*>(&keyLooking)})
    w->render(1);
  EXPECT_EQ(*plainSeen, ui::ControlActiveState::key);
  EXPECT_EQ(*keyLookingSeen, ui::ControlActiveState::key) << "not key, and the other window is";
  activateEditor();
  for (ui::Window* w : {static_cast<ui::Window*>(&plain), static_cast<ui::Window*>(&keyLooking)})
    w->render(1);
  EXPECT_EQ(*plainSeen, ui::ControlActiveState::inactive);
  EXPECT_EQ(*keyLookingSeen, ui::ControlActiveState::key);
}

}  // namespace
}  // namespace quillmere::sim
