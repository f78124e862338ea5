/*
 * Checks how the system's own hot keys become the list of shortcuts treated as reserved, and how
 * modifier bits convert between the Carbon and the event form. One test feeds hand-made entries
 * through a stub, to reach the failed and incomplete cases; another installs a simulated platform
 * and calls the reader without an argument.
 */
#include <gtest/gtest.h>

#include "kit/ui/SystemHotKeys.h"
#include "platform/foundation/TemporaryDirectory.h"
#include "platform/runloop/VirtualMainLoop.h"
#include "platform/sim/SimPlatform.h"

namespace quillmere {
namespace {

using platform::HotKeyShortcut;

// A system whose copy of its hot keys is given by the test.
class CopiedHotKeys final : public platform::HotKeys {
 public:
  // Null, the initial value, stands for a system call that failed. The other overrides give fixed
  // answers and drop their arguments, so this is what a test varies.
  std::optional<std::vector<platform::SymbolicHotKey>> copy;
  bool isEnabled() const override { return true; }
  void setEnabled(bool) override {}
  void declare(const std::string&) override {}
  std::optional<HotKeyShortcut> shortcut(const std::string&) const override { return std::nullopt; }
  void setShortcut(const std::optional<HotKeyShortcut>&, const std::string&) override {}
  std::vector<std::string> storedNames() const override { return {}; }
  platform::Subscription observe(const std::string&, std::function<void(platform::HotKeyEventKind)>) override { return {}; }
  std::optional<bool> isSymbolicHotKeyEnabled(int) const override { return std::nullopt; }
  bool setSymbolicHotKeyEnabled(int, bool) override { return false; }
  std::optional<std::vector<platform::SymbolicHotKey>> copySymbolicHotKeys() const override { return copy; }
};

TEST(SystemHotKeysTest, ModifierConversions) {
  // Command is 256 and option 2048 in the Carbon form, together 2304.
  EXPECT_EQ(carbonModifiers(HotKeyShortcut::commandFlag | HotKeyShortcut::optionFlag), 2304u);
  // The 0x10000 bit and the function flag leave no trace in the result; only control and shift
  // come through.
  EXPECT_EQ(carbonModifiers(HotKeyShortcut::controlFlag | HotKeyShortcut::shiftFlag | 0x10000 | HotKeyShortcut::functionFlag), 4096u | 512u);
  // The lowest bit is set in the input and has no counterpart in the result.
  EXPECT_EQ(eventModifierFlags(4096 | 2048 | 256 | 1), HotKeyShortcut::controlFlag | HotKeyShortcut::optionFlag | HotKeyShortcut::commandFlag);
}

TEST(SystemHotKeysTest, OnlyEnabledEntriesWithIntegers) {
  CopiedHotKeys keys;
  EXPECT_TRUE(systemReservedShortcuts(keys).empty()) << "the system call failed";
  // Entries 1 and 6 survive, in their order. Entry 2 is disabled, 3 lacks a key code, 4 lacks
  // modifiers and 5 does not say whether it is enabled. Modifiers of 0 are a value, unlike missing
  // ones, so 6 counts.
  keys.copy = std::vector<platform::SymbolicHotKey>{
      {1, 48, 256, true}, {2, 48, 768, false}, {3, std::nullopt, 256, true}, {4, 50, std::nullopt, true}, {5, 122, 0, std::nullopt}, {6, 122, 0, true}};
  EXPECT_EQ(systemReservedShortcuts(keys), (std::vector<HotKeyShortcut>{HotKeyShortcut(48, HotKeyShortcut::commandFlag), HotKeyShortcut(122, 0)}));
}

TEST(SystemHotKeysTest, TheSimulatedSystemsSwitchingKeys) {
  platform::TemporaryDirectory home{"quillmere-hotkeys"};
  platform::VirtualMainLoop loop;
  sim::Desktop desktop{loop};
  sim::SimPlatform sim{loop, desktop, sim::SimPlatform::Options{home.path(), {"quillmere"}, std::nullopt, false}};
  // Declared last, so it is destroyed first, while the simulated platform, its desktop and the
  // loop still exist.
  platform::ScopedPlatform installed{sim.record()};
  const auto command = HotKeyShortcut::commandFlag;
  EXPECT_EQ(systemReservedShortcuts(), (std::vector<HotKeyShortcut>{HotKeyShortcut(48, command), HotKeyShortcut(48, command | HotKeyShortcut::shiftFlag),
                                                                    HotKeyShortcut(50, command)}));
  sim.hotKeys().setSymbolicHotKeyEnabled(27, false);
  // Three became two without reinstalling anything: the list is read afresh on each call.
  EXPECT_EQ(systemReservedShortcuts().size(), 2u);
}

}  // namespace
}  // namespace quillmere
