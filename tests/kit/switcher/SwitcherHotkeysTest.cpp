// The switcher's hot keys over the simulated registrar, and the pass-through rule for remote-desktop and
// virtual-machine applications.
#include "kit/switcher/SwitcherHotkeys.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "core/backends/WindowControlBackend.h"
#include "platform/foundation/TemporaryDirectory.h"
#include "platform/runloop/VirtualMainLoop.h"
#include "platform/sim/Desktop.h"
#include "platform/sim/SimPlatform.h"

namespace quillmere {
namespace {

using platform::HotKeyShortcut;
// Virtual key codes of macOS, which stand for a key's position and not for the character it types.
constexpr std::uint16_t kTab = 48, kGrave = 50;

// Runs the hot keys against a simulated registrar and collects what they deliver. The order of the
// members matters: the desktop needs the loop, the platform needs both, and `installed` comes last
// so that the simulated platform is withdrawn before anything it refers to is destroyed.
class SwitcherHotkeysTest : public ::testing::Test {
 protected:
  SwitcherHotkeysTest() {
    desktop.addDisplay({1440, 900});
    // Bindings are stored under these names, and the object under test finds them there; a
    // shortcut stored under another name would not reach it.
    sim.hotKeys().setShortcut(HotKeyShortcut(kTab, HotKeyShortcut::commandFlag), "switcher.allWindows");
    sim.hotKeys().setShortcut(HotKeyShortcut(kGrave, HotKeyShortcut::commandFlag), "switcher.appWindows");
    // The system's own switching keys off, as a takeover leaves them: else the system takes these keys.
    for (int number : {1, 2, 27}) sim.hotKeys().setSymbolicHotKeyEnabled(number, false);
  }
  void settle() { loop.runUntilIdle(); }
  // The callback keeps a pointer to the fixture, so the hot keys that hold it must not outlive it.
  // The tests keep them as local variables, which are gone before the fixture is.
  SwitcherHotkeySource::Deliver recorder() {
    return [this](SwitcherShortcut shortcut, bool isKeyDown) { events.emplace_back(shortcut, isKeyDown); };
  }
  // Sends a key down and a key up, then runs the loop, so that both deliveries have arrived when a
  // test compares `events`.
  void press(std::uint16_t key) {
    sim.hotKeys().press(key, HotKeyShortcut::commandFlag);
    settle();
  }

  std::vector<std::pair<SwitcherShortcut::Value, bool>> events;
  ScopedWindowControlBackend backend{WindowControlBackend::accessibility};
  platform::TemporaryDirectory home{"quillmere-switcher-hotkeys"};
  platform::VirtualMainLoop loop;
  sim::Desktop desktop{loop};
  sim::SimPlatform sim{loop, desktop, sim::SimPlatform::Options{home.path(), {"quillmere"}, std::nullopt, false}};
  platform::ScopedPlatform installed{sim.record()};
};

using Events = std::vector<std::pair<SwitcherShortcut::Value, bool>>;

// One press must give exactly one down and one up, under the shortcut it belongs to. A second set
// of listeners after the repeated start would give four entries instead of two.
TEST_F(SwitcherHotkeysTest, DeliversEachPressOnceToItsOwnShortcut) {
  LiveSwitcherHotkeys hotkeys;
  hotkeys.start(recorder());
  hotkeys.start(recorder());  // already listening: no second pair of listeners
  press(kTab);
  EXPECT_EQ(events, (Events{{SwitcherShortcut::allWindows, true}, {SwitcherShortcut::allWindows, false}}));

  events.clear();
  press(kGrave);
  EXPECT_EQ(events, (Events{{SwitcherShortcut::appWindows, true}, {SwitcherShortcut::appWindows, false}}));

  // A held key repeats its key-down; the release comes once.
  events.clear();
  // Two key-downs without a key-up between them stand for the repeat of a held key. Both are
  // delivered and not merged, so a receiver must expect several downs before one up.
  sim.hotKeys().keyDown(kTab, HotKeyShortcut::commandFlag);
  sim.hotKeys().keyDown(kTab, HotKeyShortcut::commandFlag);
  sim.hotKeys().keyUp(kTab);
  settle();
  EXPECT_EQ(events, (Events{{SwitcherShortcut::allWindows, true},
                            {SwitcherShortcut::allWindows, true},
                            {SwitcherShortcut::allWindows, false}}));
}

// Stopping is not final: the same object can be started again. The size of 2 afterwards is the
// down and the up of a single press, so nothing from the silent time is delivered late.
TEST_F(SwitcherHotkeysTest, StopSilencesAndANewStartDeliversAgain) {
  LiveSwitcherHotkeys hotkeys;
  hotkeys.start(recorder());
  hotkeys.stop();
  EXPECT_FALSE(hotkeys.isListening());
  press(kTab);
  EXPECT_TRUE(events.empty());

  hotkeys.start(recorder());
  press(kTab);
  EXPECT_EQ(events.size(), 2u);
}

// The binding is looked up at each call and needs no `start()`. Removing it from the registrar
// after the object was built is therefore seen at once, as nullopt.
TEST_F(SwitcherHotkeysTest, AnswersTheRegistrarsCurrentBinding) {
  LiveSwitcherHotkeys hotkeys;
  EXPECT_EQ(hotkeys.shortcut(SwitcherShortcut::allWindows), HotKeyShortcut(kTab, HotKeyShortcut::commandFlag));
  sim.hotKeys().setShortcut(std::nullopt, "switcher.appWindows");
  EXPECT_EQ(hotkeys.shortcut(SwitcherShortcut::appWindows), std::nullopt);
}

// Listed identifiers match whole and by case, so an added ".helper" or another capitalisation
// fails. The one prefix includes its final dot: with the dot alone it matches, without it it does
// not. An application with no identifier never matches.
TEST(SwitcherPassThrough, MatchesTheListedIdentifiersExactlyAndThePrefix) {
  const std::pair<std::optional<std::string_view>, bool> cases[] = {
      {"com.apple.ScreenSharing", true},
      {"com.microsoft.rdc.macos", true},
      {"com.teamviewer.TeamViewer", true},
      {"org.virtualbox.app.VirtualBoxVM", true},
      {"com.citrix.XenAppViewer", true},
      {"com.citrix.receiver.icaviewer.mac", true},
      {"com.nicesoftware.dcvviewer", true},
      {"com.vmware.fusion", true},
      {"com.utmapp.UTM", true},
      {"com.parallels.desktop.console", true},
      {"com.parallels.", true},
      {"com.parallels", false},
      {"com.apple.screensharing", false},
      {"COM.VMWARE.FUSION", false},
      {"com.vmware.fusion.helper", false},
      {"com.example.editor", false},
      {std::nullopt, false},
  };
  for (const auto& [identifier, expected] : cases) {
    EXPECT_EQ(SwitcherPassThrough::matches(identifier), expected) << identifier.value_or("(none)");
    // Full screen is a second condition on top of the match: without it even a listed identifier
    // keeps the switcher's keys working.
    EXPECT_FALSE(SwitcherPassThrough::shouldPassThrough(identifier, false)) << identifier.value_or("(none)");
    EXPECT_EQ(SwitcherPassThrough::shouldPassThrough(identifier, true), expected) << identifier.value_or("(none)");
  }
}

// Needs both conditions for the application in front: first a listed one in a normal window, then
// the same one in full screen, then an unlisted one in full screen.
TEST_F(SwitcherHotkeysTest, TheFrontApplicationPassesThroughOnlyWhileListedAndInFullScreen) {
  // The application is activated after its window is open, so it is in front with a window that
  // can be put into full screen.
  auto launch = [&](std::string bundleID) {
    sim::AppSpec spec;
    spec.bundleIdentifier = std::move(bundleID);
    const pid_t pid = desktop.launchApplication(spec);
    settle();
    sim::WindowSpec window;
    window.title = "Session";
    window.frame = platform::Rect(100, 100, 800, 600);
    const auto number = desktop.openWindow(pid, window);
    desktop.activateApplication(pid);
    settle();
    return std::pair{pid, number};
  };
  EXPECT_FALSE(SwitcherPassThrough::frontApplicationPassesThrough());  // nothing of note in front

  const auto [vm, vmWindow] = launch("com.vmware.fusion");
  EXPECT_FALSE(SwitcherPassThrough::frontApplicationPassesThrough());  // a window of normal size
  ASSERT_TRUE(desktop.setFullScreen(vmWindow, true));
  // Entering full screen takes simulated time, so the loop advances before the state is asked for.
  loop.advance(platform::seconds(1));
  EXPECT_TRUE(SwitcherPassThrough::frontApplicationPassesThrough());

  // The first application's window is still in full screen behind this one. The answer must turn
  // false all the same, because only the application in front counts.
  const auto [editor, editorWindow] = launch("com.example.editor");
  ASSERT_TRUE(desktop.setFullScreen(editorWindow, true));
  loop.advance(platform::seconds(1));
  EXPECT_FALSE(SwitcherPassThrough::frontApplicationPassesThrough());
  (void)vm;
  (void)editor;
}

}  // namespace
}  // namespace quillmere
