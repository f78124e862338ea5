// The floating panel base: fitting to a canvas, placement below the menu bar, fades whose completion a
// newer show voids, capsule width changes (growth at once, shrinks after the settle wait), and Escape.
#include <gtest/gtest.h>

#include "core/appearance/MotionPreference.h"
#include "kit/overlays/RuntimeSurfacePanel.h"
#include "platform/ui/EventMonitor.h"
#include "platform/ui/Views.h"
#include "tests/kit/overlays/OverlaysFixture.h"

namespace quillmere {
namespace {

namespace ui = platform::ui;

// Exercises RuntimeFloatingPanel and RuntimeEscapeKeyMonitor on the simulated desktop. A panel
// needs a RuntimeSurfaceCanvasView as its content before fitContent can size, place and show it;
// after that setCapsuleWidth resizes it and dismiss fades it out. Fades and delayed shrinks finish
// on the virtual loop, so the tests advance time between a request and its result. The later tests
// send keys and clicks to see who receives them and which window is key.
class FloatingPanelTest : public OverlaysTest {
 protected:
  FloatingPanelTest() { panel = RuntimeFloatingPanel::make(false); }
  platform::Screen screen() { return sim.screens().screens().front(); }
  void giveCanvas(double width, double height) {
    auto hosting = std::make_unique<ui::HostingView>(ui::ColorView(ui::Color::black()).frame(width, height));
    panel->window().setContentView(std::make_unique<RuntimeSurfaceCanvasView>(std::move(hosting), 488, height));
  }
  std::shared_ptr<RuntimeFloatingPanel> panel;
};

TEST_F(FloatingPanelTest, FitsOnlyACanvasAndSitsBelowTheMenuBar) {
  // Without a canvas there is nothing to measure: the call reports false and leaves the panel off
  // screen.
  EXPECT_FALSE(panel->fitContent(16, screen()));
  EXPECT_FALSE(panel->isVisible());
  giveCanvas(300, 100);
  ASSERT_TRUE(panel->fitContent(16, screen()));
  EXPECT_TRUE(panel->isVisible());
  const platform::Rect f = panel->window().frame();
  // The gap between the tops of the full and the visible frame is the menu bar, 24 points on this
  // display.
  const double menuBar = screen().frame.maxY() - screen().visibleFrame.maxY();
  EXPECT_EQ(f.size, (platform::Size{300, 100}));
  EXPECT_EQ(f.midX(), screen().frame.midX());
  // The top edge: menu bar + top inset - E (24 with the standard appearance).
  EXPECT_EQ(screen().frame.maxY() - f.maxY(), menuBar + 16 - 24);
  EXPECT_EQ(panel->window().collectionBehavior(), kRuntimeSurfaceCollectionBehavior);
  EXPECT_EQ(panel->window().level(), ui::kFloatingWindowLevel);
}

TEST_F(FloatingPanelTest, AShowDuringTheFadeKeepsThePanelUp) {
  giveCanvas(300, 100);
  panel->fitContent(16, screen());
  advance(1);
  panel->dismiss();
  advance(0.05);
  // Comes 0.05 s into the fade. The completion of that fade is still due, and if it were not
  // voided it would hide the panel that has just been shown again.
  panel->fitContent(16, screen());
  advance(1);
  EXPECT_TRUE(panel->isVisible());
  EXPECT_EQ(panel->window().alphaValue(), 1);
  // A dismiss that nothing interrupts does take the panel down.
  panel->dismiss();
  advance(1);
  EXPECT_FALSE(panel->isVisible());
}

TEST_F(FloatingPanelTest, GrowthIsAtOnceAndOnlyTheLastShrinkIsApplied) {
  giveCanvas(300, 100);
  panel->fitContent(16, screen());
  // The window is wider than its capsule by this much on each side, so a 300 point window holds a
  // capsule of 252.
  const double e = 24;
  const double centre = panel->window().frame().midX();
  panel->setCapsuleWidth(300 - 2 * e + 0.4);  // within half a point: nothing
  EXPECT_EQ(panel->window().frame().width(), 300);
  panel->setCapsuleWidth(400);
  EXPECT_EQ(panel->window().frame().width(), 400 + 2 * e);
  // The width changes evenly on both sides, so the panel stays centred.
  EXPECT_EQ(panel->window().frame().midX(), centre);
  panel->setCapsuleWidth(300);
  panel->setCapsuleWidth(250);
  // Both requests are narrower than 400, so each waits and the width is still 448. After the wait
  // only the newer one counts: 250 + 48 = 298.
  EXPECT_EQ(panel->window().frame().width(), 400 + 2 * e);
  advance(2);
  EXPECT_EQ(panel->window().frame().width(), 250 + 2 * e);
  // A grow during the wait wins and voids the pending shrink.
  panel->setCapsuleWidth(200);
  // Wider than the current 250, so it applies at once. Were the waiting shrink to 200 not voided,
  // it would narrow the panel again within the next 2 s.
  panel->setCapsuleWidth(350);
  advance(2);
  EXPECT_EQ(panel->window().frame().width(), 350 + 2 * e);
  {
    ScopedMotionPreferenceReader reduce([] { return true; });
    // With reduced motion a shrink does not wait: the width is checked before any time passes.
    panel->setCapsuleWidth(100);
    EXPECT_EQ(panel->window().frame().width(), 100 + 2 * e);
  }
}

TEST_F(FloatingPanelTest, EscapeClosesUnlessAnotherWindowOfTheProgramIsKey) {
  int closed = 0;
  RuntimeEscapeKeyMonitor monitor;
  monitor.start(panel, [](std::uint64_t) { return false; }, [&] { ++closed; });
  ui::KeyEvent escape;
  escape.keyCode = RuntimeEscapeKeyMonitor::kEscapeKeyCode;
  // False means that the monitor took the event; true means that it goes on to the program's own
  // windows.
  EXPECT_FALSE(ui::LocalEventMonitors::shared().dispatchKey(escape));
  EXPECT_EQ(closed, 1);
  escape.modifierFlags = 0x100000;  // with Command: not for the surface
  EXPECT_TRUE(ui::LocalEventMonitors::shared().dispatchKey(escape));
  escape.modifierFlags = 0x20000;  // Shift does not count
  EXPECT_FALSE(ui::LocalEventMonitors::shared().dispatchKey(escape));
  EXPECT_EQ(closed, 2);
  ui::Window settings(platform::Rect{100, 100, 400, 300}, ui::kTitled);
  // From here another window of the program is key, so a plain Escape belongs to that window: it
  // passes through and the count stays at 2.
  settings.makeKeyAndOrderFront();
  escape.modifierFlags = 0;
  EXPECT_TRUE(ui::LocalEventMonitors::shared().dispatchKey(escape));
  EXPECT_EQ(closed, 2);
  monitor.stop();
  EXPECT_FALSE(monitor.isRunning());
}

TEST_F(FloatingPanelTest, APanelBecomesKeyOnlyWithKeyboardFocusAndThenFromTheFirstClick) {
  ui::Window settings(platform::Rect{100, 100, 400, 300}, ui::kTitled);
  settings.makeKeyAndOrderFront();
  auto click = [](RuntimeFloatingPanel& p, ui::MouseButton button) {
    ui::MouseEvent down;
    down.type = ui::MouseEvent::Type::down;
    down.button = button;
    // Lies inside the 300 by 100 panel. Press and release share the point, so together they make a
    // click.
    down.location = platform::Point{150, 50};
    ui::MouseEvent up = down;
    up.type = ui::MouseEvent::Type::up;
    p.window().sendMouse(down);
    p.window().sendMouse(up);
  };
  // A panel that becomes key only if needed asks its content, a first-click hosting view, whether it
  // wants keys.
  enum class Content { plain, wantsKeys, wantsNoKeys };
  struct Case {
    bool allowsKeyboardFocus;
    ui::MouseButton button;
    bool becomesKeyOnlyIfNeeded;
    Content content;
    bool becomesKey;
  };
  // Without keyboard focus neither button makes the panel key. With it, a click does, unless the
  // panel becomes key only if needed and its content wants no keys; without that flag the
  // content's wish is ignored.
  for (const Case c : {Case{false, ui::MouseButton::left, false, Content::plain, false},
                       Case{false, ui::MouseButton::right, false, Content::plain, false},
                       Case{true, ui::MouseButton::left, false, Content::plain, true},
                       Case{true, ui::MouseButton::left, false, Content::wantsNoKeys, true},
                       Case{true, ui::MouseButton::left, true, Content::wantsKeys, true},
                       Case{true, ui::MouseButton::left, true, Content::wantsNoKeys, false}}) {
    // An earlier case may have left its panel key, so the settings window takes the status back
    // before each case.
    settings.makeKey();
    panel = RuntimeFloatingPanel::make(c.allowsKeyboardFocus);
    panel->window().setBecomesKeyOnlyIfNeeded(c.becomesKeyOnlyIfNeeded);
    if (c.content == Content::plain) {
      giveCanvas(300, 100);
    } else {
      auto hosting = std::make_unique<RuntimeFirstMouseHostingView>(ui::ColorView(ui::Color::black()).frame(300, 100));
      hosting->allowsKeyboardFocus = c.content == Content::wantsKeys;
      panel->window().setContentView(std::make_unique<RuntimeSurfaceCanvasView>(std::move(hosting), 488, 100));
    }
    panel->fitContent(16, screen());
    EXPECT_EQ(panel->window().canBecomeKeyWindow(), c.becomesKey);
    click(*panel, c.button);
    EXPECT_EQ(panel->window().isKeyWindow(), c.becomesKey) << c.allowsKeyboardFocus << c.becomesKeyOnlyIfNeeded;
    // One window is key at a time, so the settings window loses the status exactly when the panel
    // gains it.
    EXPECT_EQ(settings.isKeyWindow(), !c.becomesKey);
  }
}

TEST_F(FloatingPanelTest, EscapeSentToAnotherApplicationIsHeardButNotTaken) {
  sim::AppSpec editor;
  editor.bundleIdentifier = "com.example.editor";
  editor.name = "Editor";
  const pid_t pid = desktop.launchApplication(std::move(editor));
  loop.runUntilIdle();
  int closed = 0;
  RuntimeEscapeKeyMonitor monitor;
  monitor.start(panel, [](std::uint64_t) { return false; }, [&] { ++closed; });
  // Drops whatever was delivered before, so the count below covers only the presses of this test.
  sim.events().clearDelivered();
  sim.events().pressKey(RuntimeEscapeKeyMonitor::kEscapeKeyCode, 0x100000);  // Command-Escape: not for the surface
  EXPECT_EQ(closed, 0);
  // The key goes to the editor, not to this program, yet the monitor hears it and closes the
  // surface.
  sim.events().pressKey(RuntimeEscapeKeyMonitor::kEscapeKeyCode, 0);
  EXPECT_EQ(closed, 1);
  // The editor still got both presses.
  int toEditor = 0;
  for (const auto& d : sim.events().delivered())
    if (d.pid == pid && d.event.type == platform::EventType::keyDown) ++toEditor;
  // Command-Escape and Escape both arrived: the monitor listens to keys meant for other
  // applications without swallowing them.
  EXPECT_EQ(toEditor, 2);
  monitor.stop();
  sim.events().pressKey(RuntimeEscapeKeyMonitor::kEscapeKeyCode, 0);
  // After stop a further Escape no longer reaches the callback.
  EXPECT_EQ(closed, 1);
}

}  // namespace
}  // namespace quillmere
