// A seeded library on the simulated desktop: every default shortcut, pressed on a window, goes from the
// registrar through the shortcut manager and the dispatch service to the executor and moves the window.
#include <gtest/gtest.h>

#include "kit/actions/ActionDispatchService.h"
#include "kit/actions/ActionRegistry.h"
#include "kit/actions/ShortcutManager.h"
#include "kit/execution/WindowScreen.h"
#include "tests/kit/app/LibraryGraphFixture.h"
#include "tests/kit/library/LibraryTestSupport.h"

namespace quillmere::testing {
namespace {

// Puts a running ShortcutManager on top of the base fixture's simulated desktop and library graph.
// The tests drive it through simulated key presses, or by changing one of its providers, and judge
// the result by window frames, the beep count and the captured log.
class ShortcutScenarioTest : public LibraryGraphTest {
 protected:
  ShortcutScenarioTest() {
    auto providers = ShortcutManager::Providers::live();
    // These three answers are fixed so that a press does not depend on the state of the machine
    // that runs the test; the other live providers stay as they are.
    providers.isExecutionAvailable = [] { return true; };
    providers.isUserEnabled = [] { return true; };
    providers.hasOwnKeyboardFocus = [] { return false; };
    manager = std::make_unique<ShortcutManager>(providers);
    manager->start();
  }
  // The manager ends here, while the simulation and the graph of the base fixture still exist; C++
  // destroys the base part after this.
  ~ShortcutScenarioTest() override { manager.reset(); }

  void press(const platform::HotKeyShortcut& shortcut) {
    sim.hotKeys().press(shortcut.keyCode(), shortcut.modifierFlags());
    loop.runUntilIdle();
    // The condition never holds, so the loop advances through the full two seconds. That gives an
    // animated move time to finish before a test reads the frame.
    loop.advanceUntil([] { return false; }, platform::seconds(2));
  }

  // The usable area of the one display in global top-left coordinates (flipped against its height).
  Rect usableArea() {
    const auto screens = WindowScreen::screens();
    // Tests that compare with this area first assert that a screen exists; otherwise they would
    // measure against an empty rectangle.
    if (screens.empty()) return {};
    const Rect visible = screens.front().visibleFrame;
    // The visible frame counts y upwards from the bottom, so its top edge becomes the height minus
    // maxY. On a display 900 high with a visible frame from y 80 to 875, the result starts at y 25
    // and is still 795 high.
    return {visible.x(), screens.front().frame.height() - visible.maxY(), visible.width(), visible.height()};
  }

  std::unique_ptr<ShortcutManager> manager;
};

TEST_F(ShortcutScenarioTest, SeedingBindsTheThirtyTwoDefaultsInTheRegistrar) {
  for (const auto& [id, shortcut] : ActionRegistry::defaultShortcutTable()) {
    auto stored = sim.hotKeys().shortcut(id.rawValue());
    ASSERT_TRUE(stored) << id.rawValue();
    EXPECT_EQ(*stored, shortcut) << id.rawValue();
  }
  EXPECT_TRUE(sim.hotKeys().isEnabled());
}

TEST_F(ShortcutScenarioTest, EachDefaultShortcutLandsTheWindowWhereItsActionSays) {
  pid_t pid = launch("com.example.editor", {spec("Doc", Rect{200, 150, 600, 400})});
  const std::uint32_t number = firstWindow(pid);
  // The middle of the window: 200 + 600 / 2 = 500 and 150 + 400 / 2 = 350.
  desktop.movePointer(platform::Point{500, 350});
  loop.runUntilIdle();
  ASSERT_FALSE(WindowScreen::screens().empty());
  const Rect usable = usableArea();

  // The shortcuts act on one window in turn, and each starts from the frame the last one left.
  // That is why the frame before is read inside the loop, and why the order of the table matters
  // to the relative actions.
  for (const auto& [id, shortcut] : ActionRegistry::defaultShortcutTable()) {
    const Rect before = frameOf(number);
    press(shortcut);
    const Rect after = frameOf(number);
    const auto entry = graph->registry().registeredAction(id);
    ASSERT_TRUE(entry) << id.rawValue();
    const PlacementSpec* p = entry->action.placement();
    // Tested ahead of the other presets because only the midpoints can be predicted here, not the
    // size.
    if (p && p->preset() && *p->preset() == PresetLayout::center) {
      // Centred on the usable area, its size the planner's choice.
      EXPECT_NEAR(after.x() + after.width() / 2, usable.x() + usable.width() / 2, 1.0) << id.rawValue();
      EXPECT_NEAR(after.y() + after.height() / 2, usable.y() + usable.height() / 2, 1.0) << id.rawValue();
    } else if (p && p->preset()) {
      auto unit = p->preset()->unitRect();
      // Without a fixed rectangle (centre) the window keeps its size and is centred.
      const Rect expected = unit ? unit->frame(usable)
                                 : Rect(MovePosition(MovePosition::center).origin(before.size, usable, before.origin), before.size);
      EXPECT_NEAR(after.x(), expected.x(), 1.0) << id.rawValue();
      EXPECT_NEAR(after.y(), expected.y(), 1.0) << id.rawValue();
      EXPECT_NEAR(after.width(), expected.width(), 1.0) << id.rawValue();
      EXPECT_NEAR(after.height(), expected.height(), 1.0) << id.rawValue();
    } else if (entry->action.screen()) {
      // Compared exactly, without the tolerance of one point, because the window must not be
      // touched at all.
      EXPECT_EQ(after, before) << id.rawValue() << ": one display, nowhere to go";
    } else if (const LayoutAction* layout = entry->action.layout(); layout && layout->move()) {
      const auto* position = layout->move()->movePosition();
      ASSERT_TRUE(position);
      EXPECT_EQ(after.size.width, before.size.width) << id.rawValue();
      // The target is worked out from the frame before the press, since a position may depend on
      // where the window was and how large it was.
      const platform::Point origin = position->origin(before.size, usable, before.origin);
      EXPECT_NEAR(after.x(), origin.x, 1.0) << id.rawValue();
      EXPECT_NEAR(after.y(), origin.y, 1.0) << id.rawValue();
    } else if (const LayoutAction* layout = entry->action.layout(); layout && layout->resize()) {
      // Only the area is compared, so the step size can change without breaking the test as long
      // as the direction is right.
      if (*layout->resize() == ResizeAction::larger)
        EXPECT_GT(after.width() * after.height(), before.width() * before.height()) << id.rawValue();
      else
        EXPECT_LT(after.width() * after.height(), before.width() * before.height()) << id.rawValue();
    } else if (entry->action.restore()) {
      // Needs an earlier entry of the table to have moved the window; without one there would be
      // no different frame to go back to.
      EXPECT_NE(after, before) << id.rawValue() << ": undo goes back to the frame before the last action";
    }
  }
}

TEST_F(ShortcutScenarioTest, HotKeysOffWhileKeyboardTriggerIsOffAndAnUnboundComboReachesNoAction) {
  pid_t pid = launch("com.example.editor", {spec("Doc", Rect{200, 150, 600, 400})});
  const std::uint32_t number = firstWindow(pid);
  const Rect before = frameOf(number);
  // The provider is changed before the update is asked for, so that the update sees the trigger as
  // off.
  manager->providers().isKeyboardTriggerEnabled = [] { return false; };
  manager->updateHotkeyRegistration();
  EXPECT_FALSE(sim.hotKeys().isEnabled());
  // This is the default combination for the left half, so a frame that stays put shows that the
  // press went nowhere.
  press(ActionRegistry::defaultShortcuts().at(ActionID("layout.place.preset.leftHalf")));
  EXPECT_EQ(frameOf(number), before);
}

// With no window to act on, the run fails; no toast is up to say so, so the system beeps once.
TEST_F(ShortcutScenarioTest, AShortcutThatFailsWithoutAToastSoundsTheSystemBeep) {
  // No window is launched in this test. The zero here makes sure that the one beep counted below
  // comes from the press.
  ASSERT_EQ(sim.sound().beepCount(), 0);
  press(ActionRegistry::defaultShortcuts().at(ActionID("layout.place.preset.leftHalf")));
  EXPECT_EQ(sim.sound().beepCount(), 1);
}

// Placement shortcuts typed 50 ms apart, each arriving while the one before still animates the window:
// the newer run supersedes the older, which ends cancelled and is not reported (no beep, no error line),
// and the window ends where the last one puts it.
TEST_F(ShortcutScenarioTest, AShortcutReplacedByTheNextWhileItAnimatesIsNotReported) {
  pid_t pid = launch("com.example.editor", {spec("Doc", Rect{200, 150, 600, 400})});
  const std::uint32_t number = firstWindow(pid);
  desktop.movePointer(platform::Point{500, 350});
  loop.runUntilIdle();
  ASSERT_FALSE(WindowScreen::screens().empty());
  const Rect usable = usableArea();
  // Both runs use the same window. The first leaves it on the right half, so the second begins by
  // asking for the place already held, then turns to the left half and back again.
  const std::vector<std::vector<const char*>> runs = {
      {"layout.place.preset.leftHalf", "layout.place.preset.rightHalf"},
      {"layout.place.preset.rightHalf", "layout.place.preset.leftHalf", "layout.place.preset.rightHalf"},
  };
  for (const auto& ids : runs) {
    SCOPED_TRACE(::testing::PrintToString(ids));
    // A new log for each run keeps the errors of one out of the next. The beep counter is not
    // reset, so its value at the start is remembered instead.
    testing_support::CapturedLog log;
    const int beepsBefore = sim.sound().beepCount();
    for (const char* id : ids) {
      const auto& shortcut = ActionRegistry::defaultShortcuts().at(ActionID(id));
      // Sent as a key event and not with press(), which would advance the loop by two seconds and
      // let each animation end before the next shortcut arrives.
      ASSERT_TRUE(sim.events().pressKey(shortcut.keyCode(), shortcut.modifierFlags()));
      loop.advance(platform::seconds(0.05));
    }
    loop.advanceUntil([] { return false; }, platform::seconds(2));
    EXPECT_EQ(sim.sound().beepCount(), beepsBefore);
    EXPECT_TRUE(log.errors().empty()) << ::testing::PrintToString(log.errors());
    const auto entry = graph->registry().registeredAction(ActionID(ids.back()));
    ASSERT_TRUE(entry);
    const PlacementSpec* last = entry->action.placement();
    // Checked before the dereferences below; the last id of a run must be a preset with a fixed
    // rectangle.
    ASSERT_TRUE(last && last->preset() && last->preset()->unitRect());
    const Rect expected = last->preset()->unitRect()->frame(usable);
    const Rect after = frameOf(number);
    EXPECT_NEAR(after.x(), expected.x(), 1.0);
    EXPECT_NEAR(after.y(), expected.y(), 1.0);
    EXPECT_NEAR(after.width(), expected.width(), 1.0);
    EXPECT_NEAR(after.height(), expected.height(), 1.0);
  }
}

}  // namespace
}  // namespace quillmere::testing
