/*
 * Checks how key bindings are projected into a registrar's shortcut store, here one held in
 * memory. The bindings, the switcher flag and a feature check go into reconcile(), and tests then
 * read the store and the last info line. The projection lives across calls, so repeated reconciles
 * show what is skipped, changed or repaired. Names outside the registry are left to
 * clearOrphanShortcuts().
 */
#include <gtest/gtest.h>

#include "StoreTestSupport.h"

namespace quillmere::testing_support {
namespace {

class ShortcutProjectionTest : public ::testing::Test {
 protected:
  void reconcile(bool switcher = true) {
    // The check reads the unavailable set when called, so a test can change the set between two
    // reconciles.
    projection.reconcile(bindings, switcher, [this](Feature f) { return !unavailable.count(f); });
  }
  std::optional<platform::HotKeyShortcut> stored(const std::string& name) { return store.storedShortcut(name); }
  std::string lastInfo() {
    auto infos = log.messages(LogLevel::info);
    return infos.empty() ? "" : infos.back();
  }

  CapturedLog log;
  StaticActionRegistry registry{{ActionID("layout.place.preset.leftHalf"), ActionID("layout.place.preset.rightHalf"),
                                 ActionID("core.focus.left"), ActionID("core.screen.left")}};
  MemoryShortcutStore store;
  LibraryShortcutProjection projection{registry, store};
  LibraryShortcutProjection::Bindings bindings;
  std::set<Feature::Value> unavailable;
};

TEST_F(ShortcutProjectionTest, TheFirstIdInTextOrderClaimsASharedCombination) {
  // Inserted in reverse on purpose: leftHalf wins because its text sorts first, not because it was
  // bound first.
  bindings[ActionID("layout.place.preset.rightHalf")] = {123, 0xC0000};
  bindings[ActionID("layout.place.preset.leftHalf")] = {123, 0xC0000};
  reconcile();
  EXPECT_TRUE(stored("layout.place.preset.leftHalf"));
  EXPECT_FALSE(stored("layout.place.preset.rightHalf"));
  // Six is the registry's four ids plus the two switcher names. A first visit counts as applied
  // even for an id that ends up with no shortcut.
  EXPECT_NE(lastInfo().find("knownIDs=6 applied=6 (firstApply=6 changed=0) skipped=0"), std::string::npos) << lastInfo();

  const int writes = store.writes;
  reconcile();
  EXPECT_EQ(store.writes, writes) << "the same snapshot again writes nothing";
  EXPECT_NE(lastInfo().find("applied=0 (firstApply=0 changed=0) skipped=6 samples=[]"), std::string::npos) << lastInfo();
}

TEST_F(ShortcutProjectionTest, IneligibleCombinationsGetNoRegistrarShortcut) {
  bindings[ActionID("layout.place.preset.leftHalf")] = {0, 0x20000};  // shift-A
  bindings[ActionID("core.screen.left")] = {96, 0};                   // F5 alone
  reconcile();
  EXPECT_FALSE(stored("layout.place.preset.leftHalf"));
  EXPECT_EQ(stored("core.screen.left"), platform::HotKeyShortcut(96, 0));
}

TEST_F(ShortcutProjectionTest, TheSwitcherNamesFollowTheSwitchAndTheFeature) {
  bindings[ActionID("switcher.allWindows")] = {48, 0x100000};
  reconcile(true);
  EXPECT_TRUE(stored("switcher.allWindows"));
  reconcile(false);
  EXPECT_FALSE(stored("switcher.allWindows"));
  unavailable.insert(Feature::switcher);
  // The flag is on again, so only the missing feature can keep the shortcut out.
  reconcile(true);
  EXPECT_FALSE(stored("switcher.allWindows"));
}

TEST_F(ShortcutProjectionTest, AnUnavailableFeatureWithdrawsItsShortcutUntilItReturns) {
  bindings[ActionID("core.focus.left")] = {123, 0x1C0000};
  unavailable.insert(Feature::directionalFocus);
  reconcile();
  EXPECT_FALSE(stored("core.focus.left"));
  unavailable.clear();
  reconcile();
  EXPECT_TRUE(stored("core.focus.left"));
  // The binding itself was never edited. The id was already visited while unavailable, so its
  // return counts as changed, not as firstApply.
  EXPECT_NE(lastInfo().find("changed=1"), std::string::npos);
}

TEST_F(ShortcutProjectionTest, DriftInTheRegistrarIsRepaired) {
  bindings[ActionID("core.screen.left")] = {123, 0x1C0000};
  reconcile();
  // Cleared behind the projection's back with the bindings untouched, so the next reconcile must
  // notice the store's state, not just compare bindings.
  store.setStoredShortcut(std::nullopt, "core.screen.left");
  reconcile();
  EXPECT_TRUE(stored("core.screen.left"));
}

TEST_F(ShortcutProjectionTest, OrphansAreClearedButTemporaryAndBoundNamesStay) {
  store.setStoredShortcut(platform::HotKeyShortcut(1, 0x100000), "old.action");
  store.setStoredShortcut(platform::HotKeyShortcut(2, 0x100000), "temp_layout_editor_1");
  store.setStoredShortcut(platform::HotKeyShortcut(3, 0x100000), "not.registered");
  bindings[ActionID("not.registered")] = {3, 0x100000};
  reconcile();
  EXPECT_TRUE(stored("not.registered")) << "reconcile does not visit names the registry lacks";
  // The argument lists names to keep. The temp_layout_editor_1 entry is not in it and still stays,
  // so old.action is the one name cleared.
  projection.clearOrphanShortcuts({"not.registered"});
  EXPECT_FALSE(stored("old.action"));
  EXPECT_TRUE(stored("temp_layout_editor_1"));
  EXPECT_TRUE(stored("not.registered"));
  EXPECT_EQ(lastInfo(), "[LibraryShortcutProjection] clearOrphanShortcuts cleared=1 samples=[\"old.action\"]");
  const auto lines = log.messages(LogLevel::info).size();
  projection.clearOrphanShortcuts({"not.registered"});
  EXPECT_EQ(log.messages(LogLevel::info).size(), lines) << "nothing to clear, nothing logged";
}

}  // namespace
}  // namespace quillmere::testing_support
