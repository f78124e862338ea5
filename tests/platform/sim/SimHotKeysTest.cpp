/*
 * Follows a key press through the simulated hot keys: the system's own switching keys get it
 * first, then the shortcuts stored by name in the user defaults, then the listeners observing that
 * name. press and keyUp return the names they matched at once, but listeners are called only when
 * the virtual loop runs, so tests run the loop before they look at what was seen. A shortcut on a
 * combination the system acts on is reached only after that symbolic hot key is switched off.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "SimPlatformFixture.h"

namespace quillmere::sim {
namespace {

class SimHotKeysTest : public SimPlatformTest {};

// The stored value is normalized: the 0x10000 bit is stripped, so the shortcut reads back as
// 0xC0000 alone. Setting nullopt removes the defaults entry itself, and doing so for a name that
// was never stored leaves the list empty too.
TEST_F(SimHotKeysTest, ShortcutsLiveInTheUserDefaultsByName) {
  auto& keys = sim.hotKeys();
  keys.setShortcut(platform::HotKeyShortcut(36, 0xC0000 | 0x10000), "layout.place.preset.fill");
  EXPECT_EQ(keys.shortcut("layout.place.preset.fill"), platform::HotKeyShortcut(36, 0xC0000)) << "caps lock is no modifier";
  EXPECT_TRUE(sim.defaults().standard().objectForKey("KeyboardShortcuts_layout.place.preset.fill"));
  EXPECT_EQ(keys.storedNames(), (std::vector<std::string>{"layout.place.preset.fill"}));
  keys.setShortcut(std::nullopt, "layout.place.preset.fill");
  keys.setShortcut(std::nullopt, "never.stored");
  EXPECT_TRUE(keys.storedNames().empty());
  EXPECT_FALSE(sim.defaults().standard().objectForKey("KeyboardShortcuts_layout.place.preset.fill"));
}

TEST_F(SimHotKeysTest, APressReachesTheNamesListenersOnTheLoopWhileEnabled) {
  auto& keys = sim.hotKeys();
  keys.setShortcut(platform::HotKeyShortcut(48, 0x100000), "switcher.allWindows");
  keys.setSymbolicHotKeyEnabled(1, false);  // the system's own Command-Tab off, as a takeover leaves it
  std::vector<platform::HotKeyEventKind> seen;
  auto subscription = keys.observe("switcher.allWindows", [&](platform::HotKeyEventKind k) { seen.push_back(k); });
  EXPECT_EQ(keys.press(48, 0x100000), (std::vector<std::string>{"switcher.allWindows"}));
  // press has already returned the name here, yet the listener has heard nothing. Both halves of
  // the press wait for the loop.
  EXPECT_TRUE(seen.empty());
  loop.runUntilIdle();
  EXPECT_EQ(seen, (std::vector{platform::HotKeyEventKind::keyDown, platform::HotKeyEventKind::keyUp}));
  keys.setEnabled(false);
  EXPECT_TRUE(keys.press(48, 0x100000).empty());
  keys.setEnabled(true);
  EXPECT_TRUE(keys.press(48, 0x100000 | 0x20000).empty()) << "another modifier set is another shortcut";
}

// keyUp takes only the key code and matches it against the key being held, so modifiers released
// earlier make no difference. A second keyDown without a release in between counts as a repeat and
// reaches the listener again, giving two downs and one up.
TEST_F(SimHotKeysTest, AHeldKeyRepeatsItsKeyDownAndItsReleaseIgnoresTheModifiersLeft) {
  using K = platform::HotKeyEventKind;
  auto& keys = sim.hotKeys();
  keys.setShortcut(platform::HotKeyShortcut(123, 0xC0000), "layout.place.preset.leftHalf");
  std::vector<K> seen;
  auto subscription = keys.observe("layout.place.preset.leftHalf", [&](K k) { seen.push_back(k); });
  keys.keyDown(123, 0xC0000);
  keys.keyDown(123, 0xC0000);
  EXPECT_TRUE(keys.keyUp(124).empty()) << "another key held nothing";
  EXPECT_EQ(keys.keyUp(123), (std::vector<std::string>{"layout.place.preset.leftHalf"})) << "control let go first";
  EXPECT_TRUE(keys.keyUp(123).empty()) << "released once";
  loop.runUntilIdle();
  EXPECT_EQ(seen, (std::vector{K::keyDown, K::keyDown, K::keyUp}));

  seen.clear();
  // The down queued before the switch went off is still delivered, but the held key is forgotten.
  // A listener can therefore get a keyDown with no keyUp to follow.
  keys.keyDown(123, 0xC0000);
  keys.setEnabled(false);
  keys.setEnabled(true);
  EXPECT_TRUE(keys.keyUp(123).empty()) << "turning the switch off forgets the held key";
  loop.runUntilIdle();
  EXPECT_EQ(seen, (std::vector{K::keyDown}));
}

// A known number can be read and switched, whereas 9999 is not known: the query yields nothing
// true and the attempt to set it reports failure.
TEST_F(SimHotKeysTest, SymbolicHotKeys) {
  auto& keys = sim.hotKeys();
  EXPECT_EQ(keys.isSymbolicHotKeyEnabled(1), true);
  EXPECT_TRUE(keys.setSymbolicHotKeyEnabled(1, false));
  EXPECT_EQ(keys.isSymbolicHotKeyEnabled(1), false);
  EXPECT_FALSE(keys.isSymbolicHotKeyEnabled(9999));
  EXPECT_FALSE(keys.setSymbolicHotKeyEnabled(9999, false));
}

// While the system's switching keys are on they take Command-Tab, Command-Shift-Tab and Command-grave
// before the registrar: the system brings another application (or window) forward.
TEST_F(SimHotKeysTest, TheSystemsSwitchingKeysComeFirstWhileTheyAreOn) {
  // The loop runs after each launch so that the applications come forward one after another. This
  // leaves three in front, then two, then one, the order the switching steps below depend on.
  auto launch = [&](const std::string& id, platform::Rect frame) {
    AppSpec spec;
    spec.bundleIdentifier = id;
    WindowSpec window;
    window.title = id;
    window.frame = frame;
    spec.windows = {window};
    pid_t pid = desktop.launchApplication(spec);
    loop.runUntilIdle();
    return pid;
  };
  const pid_t one = launch("com.example.one", {100, 100, 400, 300});
  const pid_t two = launch("com.example.two", {200, 200, 400, 300});
  const pid_t three = launch("com.example.three", {300, 300, 400, 300});
  auto& keys = sim.hotKeys();
  keys.setShortcut(platform::HotKeyShortcut(48, 0x100000), "switcher.allWindows");
  EXPECT_EQ(keys.systemHotKey(48, 0x100000), std::optional<int>(1));
  EXPECT_EQ(keys.systemHotKey(48, 0x100000 | 0x20000), std::optional<int>(2));
  EXPECT_EQ(keys.systemHotKey(50, 0x100000), std::optional<int>(27));
  EXPECT_FALSE(keys.systemHotKey(48, 0x80000));

  // Command-Tab brings up the second most recent application, so the order three, two, one becomes
  // two, three, one. Command-Shift-Tab then takes the last in that order, which is one.
  EXPECT_TRUE(keys.press(48, 0x100000).empty()) << "the system took Command-Tab";
  loop.runUntilIdle();
  EXPECT_EQ(desktop.frontmostPid(), two);  // the application used last before the front one
  keys.press(48, 0x100000 | 0x20000);
  loop.runUntilIdle();
  EXPECT_EQ(desktop.frontmostPid(), one);  // the one used longest ago

  // With the symbolic key off, the same press goes to the registrar and the front application
  // stays as it was.
  keys.setSymbolicHotKeyEnabled(1, false);
  EXPECT_FALSE(keys.systemHotKey(48, 0x100000));
  EXPECT_EQ(keys.press(48, 0x100000), (std::vector<std::string>{"switcher.allWindows"}));
  loop.runUntilIdle();
  EXPECT_EQ(desktop.frontmostPid(), one);
  (void)three;
}

// A symbolic hot key the simulated system does nothing with (a script defines it, as the user's Mission
// Control key) is listed and counts as reserved, but its key is not eaten: the registrar gets it.
TEST_F(SimHotKeysTest, ASymbolicHotKeyTheSystemDoesNotActOnReachesTheRegistrar) {
  auto& keys = sim.hotKeys();
  std::vector<int> acted;
  // The hook records the number of a system hot key when the system acts on it, so an empty list
  // shows that key 32 was passed over.
  keys.systemHotKeyAction = [&](int hotKey) { acted.push_back(hotKey); };
  keys.defineSymbolicHotKey(32, 46, 256 | 2048 | 4096, true);
  keys.setShortcut(platform::HotKeyShortcut(46, 0x1c0000), "layout.place.preset.center");
  EXPECT_FALSE(keys.systemHotKey(46, 0x1c0000));
  EXPECT_EQ(keys.press(46, 0x1c0000), (std::vector<std::string>{"layout.place.preset.center"}));
  EXPECT_TRUE(acted.empty());
  const auto listed = keys.copySymbolicHotKeys();
  ASSERT_TRUE(listed);
  EXPECT_TRUE(std::any_of(listed->begin(), listed->end(), [](const platform::SymbolicHotKey& k) { return k.number == 32; }));
  // Key 1 is still on and does reach the hook, which shows that the hook works and that the empty
  // list above was no accident.
  keys.press(48, 0x100000);
  EXPECT_EQ(acted, (std::vector<int>{1}));
}

}  // namespace
}  // namespace quillmere::sim
