/*
 * Pins the default shortcut tables, the rule for global key combinations and the switcher's
 * bindings to exact values. Several lists are read by position, so reordering a sampled entry
 * fails here just as changing its keys does.
 */
#include <gtest/gtest.h>

#include "kit/vocabulary/DefaultPaletteActions.h"
#include "kit/vocabulary/DefaultShortcuts.h"
#include "kit/vocabulary/SwitcherShortcut.h"

namespace quillmere {
namespace {

TEST(DefaultShortcutsTest, TheTable) {
  const auto& bindings = DefaultShortcuts::defaultKeyBindings();
  ASSERT_EQ(bindings.size(), 32u);
  EXPECT_EQ(bindings.front(), (std::pair{ActionID("core.screen.left"), KeyboardShortcut{123, 1835008}}));
  EXPECT_EQ(bindings[4], (std::pair{ActionID("layout.resize.step.larger"), KeyboardShortcut{24, 786432}}));
  EXPECT_EQ(bindings.back(), (std::pair{ActionID("layout.move.position.center"), KeyboardShortcut{8, 1703936}}));
  // The list and the map both hold 32 entries, so no action id is bound twice. An action without a
  // default is absent from the map.
  const auto& map = DefaultShortcuts::defaultShortcuts();
  EXPECT_EQ(map.size(), 32u);
  EXPECT_EQ(map.count(ActionID("core.screen.topLeft")), 0u);
  // 0xC0000 is 786432 in decimal, the same modifiers as the entry at index 4 of the list.
  EXPECT_EQ(map.at(ActionID("layout.place.preset.fill")), platform::HotKeyShortcut(36, 0xC0000));
}

// Shift does not qualify an ordinary key: 0x20000 fails with key 0 but passes with F5, while
// control passes with key 0.
TEST(KeyboardShortcutTest, WhichCombinationsMayBeGlobal) {
  EXPECT_TRUE((KeyboardShortcut{96, 0x20000}).isGloballyBindable()) << "shift-F5";
  EXPECT_FALSE((KeyboardShortcut{0, 0x20000}).isGloballyBindable()) << "shift-A";
  EXPECT_TRUE((KeyboardShortcut{105, 0}).isGloballyBindable()) << "F13 alone";
  EXPECT_TRUE((KeyboardShortcut{0, 0x40000}).isGloballyBindable()) << "control-A";
  EXPECT_NE((KeyboardShortcut{1, 0x40000}), (KeyboardShortcut{1, 0x80000}));
}

TEST(DefaultPaletteActionsTest, TheSandboxedListSwapsTwoCards) {
  auto full = DefaultPaletteActions::defaultPaletteActionIDs(false);
  auto lite = DefaultPaletteActions::defaultPaletteActionIDs(true);
  ASSERT_EQ(full.size(), 12u);
  EXPECT_EQ(full[1], ActionID("layout.place.preset.centerSixtyPercent"));
  EXPECT_EQ(lite[1], ActionID("layout.place.preset.center"));
  EXPECT_EQ(full[10], ActionID("layout.resize.step.larger"));
  EXPECT_EQ(lite[10], ActionID("core.fullscreen.entireScreen"));
}

TEST(SwitcherShortcutTest, NamesAndDefaults) {
  EXPECT_EQ(SwitcherShortcut::fromRawValue("switcher.allWindows"), SwitcherShortcut(SwitcherShortcut::allWindows));
  // Raw names match by exact letter case.
  EXPECT_FALSE(SwitcherShortcut::fromRawValue("Switcher.allWindows"));
  const auto& d = SwitcherShortcut::defaultBindings();
  ASSERT_EQ(d.size(), 2u);
  EXPECT_EQ(d[0].keyCode, 48);
  EXPECT_EQ(d[1].name, "switcher.appWindows");
  EXPECT_EQ(d[1].modifierFlags, 0x100000u);
  EXPECT_EQ(SwitcherShortcut(SwitcherShortcut::appWindows).title(), "Windows of Current App");
}

}  // namespace
}  // namespace quillmere
