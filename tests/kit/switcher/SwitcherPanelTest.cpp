// The switcher panel and its controller: key focus while invisible, the reveal's fade and scale-up, the
// hide's fade and model reset, deferred steps voided by a newer call, reduce motion, running without
// windows, and the panel's keys, modifier changes and loss of key status reaching the closures.
#include "kit/switcher/SwitcherPanel.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/sim/DesktopRenderer.h"
#include "platform/ui/Input.h"
#include "tests/kit/switcher/SwitcherUIFixture.h"

namespace quillmere {
namespace {

namespace ui = platform::ui;
using platform::Rect;

class SwitcherPanelTest : public SwitcherUITest {
 protected:
  // The controller member is initialised before this body runs, so the controller already exists
  // when the three-item session is shown. The session is put in the model so that the tests can
  // tell when a hide resets it.
  SwitcherPanelTest() { show(session(3, 1), SwitcherPresentation::windowCards); }
  // The second argument turns on real windows; with false the controller keeps its state but makes
  // no panel.
  std::shared_ptr<SwitcherPanelController> controller{SwitcherPanelController::make(model, true)};
  // The model geometry's window frame as the window system places it (the display is 900 high).
  Rect appKitFrame() const {
    // The model measures y downwards from the top and the window system upwards from the bottom,
    // so the flipped origin comes from the bottom edge. A frame with y 462 and height 1 has maxY
    // 463 and lands at 900 - 463 = 437.
    const Rect& f = model->geometry.peek().windowFrame;
    return Rect{f.minX(), 900 - f.maxY(), f.width(), f.height()};
  }
};

// What the window server and the user see of the panel: in front of every other window (the program's
// status-level and pop-up windows, other applications' windows, the menu bar and the Dock), key without
// bringing the program forward, still there when the program has come forward and gone to the background
// again (a panel that hides with the program would be gone), and nothing drawn round its content (no
// shadow: beside it the desktop shows as it does without it). Made once.
TEST_F(SwitcherPanelTest, IsABorderlessKeyPanelAboveEverythingOnEveryDesktop) {
  SwitcherPanel* panel = controller->panel();
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(controller->panel(), panel) << "made once";
  ui::Window status(Rect{100, 100, 300, 200}, ui::kTitled);
  status.setLevel(25);
  status.orderFront();
  ui::Window popUp(Rect{500, 300, 300, 200}, ui::kTitled);
  popUp.setLevel(101);
  popUp.makeKeyAndOrderFront();
  // The program has to be in the background before the panel takes the keys, otherwise the later
  // check that it stayed inactive would prove nothing.
  sim.ownApplication().deactivate();
  loop.runUntilIdle();
  // The reference picture is taken with both other windows on screen and before the panel is
  // ordered in, so that the panel accounts for what differs later.
  const auto without = sim::renderDesktop(desktop, sim::DesktopRenderOptions(1, display));
  ASSERT_FALSE(sim.ownApplication().isActive());

  controller->takeKeyFocus(Rect{720, 462, 1, 1});
  controller->reveal(false);
  // One second outlasts the fade and the scale-up, so the picture below is of the settled panel.
  advance(1);
  const auto list = desktop.windowServerList();
  ASSERT_FALSE(list.empty());
  EXPECT_EQ(list.front().number, panel->windowNumber()) << "another window is in front of the panel";
  EXPECT_TRUE(panel->isKeyWindow());
  EXPECT_FALSE(popUp.isKeyWindow());
  EXPECT_FALSE(sim.ownApplication().isActive()) << "taking the keys brought the program forward";

  // Just outside its frame the desktop is as it was without the panel.
  const auto with = sim::renderDesktop(desktop, sim::DesktopRenderOptions(1, display));
  ASSERT_EQ(with.pixelWidth(), without.pixelWidth());
  // The picture is sampled in the model's top-down coordinates, so the frame is used unflipped and
  // maxY + 4 lies below the panel.
  const Rect f = model->geometry.peek().windowFrame;
  for (const platform::Point p : {platform::Point{f.minX() - 3, f.midY()}, platform::Point{f.maxX() + 3, f.midY()},
                                  platform::Point{f.midX(), f.maxY() + 4}}) {
    const ui::RGBA a = with.colorAt(p), b = without.colorAt(p);
    EXPECT_NEAR(a.red, b.red, 0.01) << p << ": a shadow or a frame round the panel";
    EXPECT_NEAR(a.blue, b.blue, 0.01) << p;
  }

  sim::AppSpec editor;
  editor.bundleIdentifier = "com.example.editor";
  editor.name = "Editor";
  editor.windows = {sim::WindowSpec{.title = "Doc", .frame = {300, 200, 400, 300}}};
  const pid_t editorPid = desktop.launchApplication(editor);
  // The program must really come forward first: only the change from active to inactive would take
  // away a panel that hides with its program.
  sim.ownApplication().activate(true);
  loop.runUntilIdle();
  ASSERT_TRUE(sim.ownApplication().isActive());
  desktop.activateApplication(editorPid);
  loop.runUntilIdle();
  ASSERT_FALSE(sim.ownApplication().isActive());
  EXPECT_TRUE(panel->isVisible());
  const auto after = desktop.windowServerList();
  ASSERT_FALSE(after.empty());
  EXPECT_EQ(after.front().number, panel->windowNumber()) << "the panel left with the program";
  controller->hide(false);
}

TEST_F(SwitcherPanelTest, KeyFocusThenRevealThenHide) {
  const Rect start{720, 462, 1, 1};
  controller->takeKeyFocus(start);
  SwitcherPanel* panel = controller->panel();
  EXPECT_TRUE(controller->hasKeyFocus());
  EXPECT_EQ(controller->generation(), 1u);
  EXPECT_TRUE(panel->isVisible());
  EXPECT_TRUE(panel->isKeyWindow());
  EXPECT_EQ(panel->alphaValue(), 0) << "key but invisible";
  EXPECT_EQ(panel->frame(), (Rect{720, 900 - 463, 1, 1}));

  controller->reveal(false);
  EXPECT_TRUE(controller->isRevealed());
  EXPECT_EQ(panel->frame(), appKitFrame());
  // Read before the loop has turned: the growth to 1.0 is a deferred step, so the starting scale
  // can still be seen here.
  EXPECT_EQ(model->scale.peek(), 0.97) << "starts at the appear scale";
  loop.runUntilIdle();
  advance(0.2);
  EXPECT_EQ(panel->alphaValue(), 1);
  EXPECT_EQ(model->scale.peek(), 1.0);

  // An unchanged generation shows that the second reveal returned early. Had it advanced the
  // number, it would have voided steps the first one had queued.
  const auto generation = controller->generation();
  controller->reveal(false);
  EXPECT_EQ(controller->generation(), generation) << "a second reveal does nothing";

  controller->hide(false);
  EXPECT_FALSE(controller->isRevealed());
  // Key focus and the revealed state end with the call itself, while the window and the session
  // last until the fade is over.
  EXPECT_FALSE(controller->hasKeyFocus());
  EXPECT_TRUE(panel->isVisible()) << "fading out";
  EXPECT_TRUE(model->session.peek().has_value()) << "the model is reset after the fade";
  advance(0.2);
  EXPECT_FALSE(panel->isVisible());
  EXPECT_FALSE(model->session.peek().has_value());
  EXPECT_EQ(model->geometry.peek().cells.columns, 3) << "the geometry stays";

  controller->reveal(false);
  EXPECT_TRUE(controller->isRevealed()) << "a hide allows the next reveal";
}

// Nothing was revealed, so the panel is still at alpha 0 and there is no fade to wait for. The
// checks follow without advancing the clock.
TEST_F(SwitcherPanelTest, HideBeforeRevealOrdersOutAtOnce) {
  controller->takeKeyFocus(Rect{10, 10, 1, 1});
  controller->hide(false);
  EXPECT_FALSE(controller->panel()->isVisible());
  EXPECT_FALSE(model->session.peek().has_value()) << "reset without a fade";
}

TEST_F(SwitcherPanelTest, KeyFocusDuringTheFadeOutKeepsThePanel) {
  controller->takeKeyFocus(Rect{10, 10, 1, 1});
  controller->reveal(false);
  advance(0.3);
  controller->hide(false);
  // Stops partway through the fade-out, with the order-out and the model reset still pending.
  advance(0.05);
  SwitcherPanel* panel = controller->panel();
  const double alpha = panel->alphaValue();
  ASSERT_GT(alpha, 0);
  ASSERT_LT(alpha, 1);
  const Rect frame = panel->frame();
  // The rectangle differs from the current frame on purpose, so that the frame check below would
  // notice a move. Taking the keys again leaves both the frame and the half-faded alpha as they
  // are.
  controller->takeKeyFocus(Rect{500, 500, 1, 1});
  // Far longer than the fade, so a pending order-out that was still valid would have run by now.
  advance(0.5);
  EXPECT_TRUE(panel->isVisible()) << "the pending order-out was dropped";
  EXPECT_TRUE(panel->isKeyWindow());
  EXPECT_EQ(panel->alphaValue(), alpha);
  EXPECT_EQ(panel->frame(), frame);
  EXPECT_TRUE(model->session.peek().has_value()) << "nor was the model reset";
}

TEST_F(SwitcherPanelTest, AHideVoidsThePendingScaleUp) {
  controller->takeKeyFocus(Rect{10, 10, 1, 1});
  controller->reveal(false);
  // Called in the same loop turn as the reveal, before its queued grow step can run. The hide
  // starts a newer generation, so the step finds its own out of date and leaves the scale at 0.97.
  controller->hide(false);
  loop.runUntilIdle();
  EXPECT_EQ(model->scale.peek(), 0.97) << "the grow step belonged to an older generation";
}

TEST_F(SwitcherPanelTest, ReduceMotionNeverScalesAndFadesIn012Seconds) {
  controller->takeKeyFocus(Rect{10, 10, 1, 1});
  controller->reveal(true);
  EXPECT_EQ(model->scale.peek(), 1.0);
  // The checks at 0.1 and 0.15 seconds bracket the 0.12 second fade, here and again for the hide.
  advance(0.1);
  EXPECT_LT(controller->panel()->alphaValue(), 1);
  advance(0.05);
  EXPECT_EQ(controller->panel()->alphaValue(), 1);
  controller->hide(true);
  advance(0.1);
  EXPECT_TRUE(controller->panel()->isVisible());
  advance(0.05);
  EXPECT_FALSE(controller->panel()->isVisible());
}

TEST_F(SwitcherPanelTest, WithoutRenderingThereIsNoWindow) {
  // Compared as a count before and after rather than with zero, so windows that already exist do
  // not matter.
  const auto windows = desktop.ownWindows().size();
  auto headless = SwitcherPanelController::make(model, false);
  headless->takeKeyFocus(Rect{10, 10, 1, 1});
  headless->reveal(false);
  EXPECT_EQ(headless->panel(), nullptr);
  EXPECT_TRUE(headless->isRevealed());
  EXPECT_EQ(desktop.ownWindows().size(), windows);
  headless->hide(false);
  EXPECT_FALSE(model->session.peek().has_value()) << "reset at once";
}

TEST_F(SwitcherPanelTest, KeysFlagsAndResignReachTheControllersClosures) {
  std::vector<ui::KeyEvent> keys;
  std::vector<std::uint64_t> flags;
  int resigned = 0;
  // Makes the panel while the closures are still unset. The panel must therefore look them up when
  // an event arrives, not copy them when it is made.
  controller->takeKeyFocus(Rect{10, 10, 1, 1});
  // Closures set after the panel exists still take effect.
  controller->onKeyDown = [&](const ui::KeyEvent& e) { keys.push_back(e); };
  controller->onFlagsChanged = [&](std::uint64_t f) { flags.push_back(f); };
  controller->onResignKey = [&] { ++resigned; };
  SwitcherPanel* panel = controller->panel();

  struct Case {
    const char* name;
    std::uint64_t modifiers;
  };
  // Keys with and without modifiers must all count as handled, Escape included.
  for (const Case& c : {Case{"w", ui::modifiers::command}, Case{"tab", ui::modifiers::command | ui::modifiers::shift},
                        Case{"x", 0}, Case{"escape", 0}}) {
    EXPECT_TRUE(panel->sendKey(ui::KeyEvent::named(c.name, c.modifiers))) << c.name << " is handled";
  }
  // A key-up takes the same sendKey route but must not reach onKeyDown, so the count stays at the
  // four presses above.
  ui::KeyEvent up = ui::KeyEvent::named("w", ui::modifiers::command);
  up.isDown = false;
  panel->sendKey(up);
  ASSERT_EQ(keys.size(), 4u) << "key downs only";
  EXPECT_EQ(keys[0].modifierFlags, ui::modifiers::command);
  EXPECT_EQ(keys[3].charactersIgnoringModifiers, "\x1b");

  // Zero stands for no modifier held, and it has to be passed on like other values.
  panel->sendFlagsChanged(0);
  EXPECT_EQ(flags, std::vector<std::uint64_t>{0});

  ui::Window other(Rect{0, 0, 200, 100}, ui::kTitled);
  // Another window becoming key takes that status from the panel, which must report the loss
  // exactly once.
  other.makeKeyAndOrderFront();
  EXPECT_EQ(resigned, 1);
  EXPECT_FALSE(panel->isKeyWindow());
}

TEST_F(SwitcherPanelTest, WithoutAScreenTheFrameIsMirroredAgainstZero) {
  // With no display there is no height to mirror against, so zero is used: y = 0 - (20 + 40) =
  // -60.
  ASSERT_TRUE(desktop.removeDisplay(display));
  loop.runUntilIdle();
  controller->takeKeyFocus(Rect{10, 20, 30, 40});
  EXPECT_EQ(controller->panel()->frame(), (Rect{10, -60, 30, 40}));
}

TEST_F(SwitcherPanelTest, AKeyNonactivatingPanelGetsKeysWhileAnotherApplicationIsFrontmost) {
  ui::Window titled(Rect{0, 0, 200, 100}, ui::kTitled);
  // Key within the program, this window is the target only while the program is active. The
  // argument of keyEventTarget says whether it is.
  titled.makeKeyAndOrderFront();
  EXPECT_EQ(ui::Window::keyEventTarget(true), &titled);
  EXPECT_EQ(ui::Window::keyEventTarget(false), nullptr) << "an ordinary window only while the program is active";
  controller->takeKeyFocus(Rect{10, 10, 1, 1});
  EXPECT_EQ(ui::Window::keyEventTarget(false), controller->panel());
  // The panel was never revealed, so it is ordered out at once and stops receiving keys without a
  // wait.
  controller->hide(false);
  EXPECT_EQ(ui::Window::keyEventTarget(false), nullptr);
}

}  // namespace
}  // namespace quillmere
