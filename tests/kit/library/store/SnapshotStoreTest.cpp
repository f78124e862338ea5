/*
 * Checks how a library snapshot travels from a writer to its readers. It goes in through publish;
 * when it differs from the stored one, the store notifies the fields that changed and puts the new
 * value in its box, and when it is equal nothing moves. Readers take the value with load, or
 * through current(), which prefers a box bound to the scope. The last test shares one box between
 * two threads, so each snapshot has to be complete before it is stored.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "kit/library/store/LibrarySnapshotStore.h"
#include "platform/runloop/Observable.h"

namespace quillmere {
namespace {

// Two entries under different ids make this differ from the empty snapshot and give map equality
// something to compare.
LibraryRuntimeSnapshot withLayouts() {
  LibraryRuntimeSnapshot s;
  s.customLayouts[ActionID("layout.place.custom.A")] = {"A", GridRect(0, 0, 6, 12), 1, 2};
  s.customLayouts[ActionID("layout.place.custom.B")] = {"B", GridRect(6, 0, 6, 12), 1, 2};
  return s;
}

TEST(LibraryRuntimeSnapshotTest, DefaultsAndEqualityRules) {
  EXPECT_EQ(LibraryRuntimeSnapshot(), LibraryRuntimeSnapshot::empty());
  const auto& e = LibraryRuntimeSnapshot::empty();
  ASSERT_EQ(e.gestureLevels.levels.size(), 2u);
  EXPECT_FALSE(e.gestureLevels.levels[0].aux.has_value());
  EXPECT_EQ(*e.gestureLevels.levels[1].aux, GestureTriggerModifier::control);
  EXPECT_EQ(e.triggerSettings.palettePresentation, TriggerPresentation::previewFirst);
  EXPECT_DOUBLE_EQ(e.behavior.dockPreviewShowDelay, 0.2);
  EXPECT_DOUBLE_EQ(e.paletteConfig.customRelativeX, 0.5);

  // Lists compare in order, maps whatever their insertion order.
  LibraryRuntimeSnapshot a, b;
  a.paletteConfig.orderedActionIDs = {ActionID("x"), ActionID("y")};
  b.paletteConfig.orderedActionIDs = {ActionID("y"), ActionID("x")};
  EXPECT_NE(a, b);
  LibraryRuntimeSnapshot m1 = withLayouts(), m2;
  m2.customLayouts[ActionID("layout.place.custom.B")] = {"B", GridRect(6, 0, 6, 12), 1, 2};
  m2.customLayouts[ActionID("layout.place.custom.A")] = {"A", GridRect(0, 0, 6, 12), 1, 2};
  EXPECT_EQ(m1, m2);
  m2.customLayouts[ActionID("layout.place.custom.A")].updatedAt = 3;
  EXPECT_NE(m1, m2);
  LibraryRuntimeSnapshot c1, c2;
  c1.cycles[ActionID("layout.cycle.user-1")] = {"C", {ActionID("p"), ActionID("q")}, false, 0};
  c2.cycles[ActionID("layout.cycle.user-1")] = {"C", {ActionID("q"), ActionID("p")}, false, 0};
  EXPECT_NE(c1, c2);
}

TEST(LibraryRuntimeSnapshotTest, HapticsReadOnlyTheirOwnSwitch) {
  LibraryRuntimeSnapshot::Behavior b;
  b.paletteHapticsEnabled = true;
  EXPECT_TRUE(b.isHapticsEnabled(HapticPlace::palette));
  EXPECT_FALSE(b.isHapticsEnabled(HapticPlace::windowGesture));
  EXPECT_FALSE(b.isHapticsEnabled(HapticPlace::dockGesture));
  EXPECT_FALSE(b.isHapticsEnabled(HapticPlace::dockPreview));
}

TEST(LibrarySnapshotStoreTest, PublishWritesOnlyChangedFieldsAndRefreshesTheBox) {
  // Seeded with two layouts so that the reset by the store's constructor can be seen; an empty box
  // would pass the next check anyway.
  SnapshotBox box(std::make_shared<const LibraryRuntimeSnapshot>(withLayouts()));
  LibrarySnapshotStore store(LibraryRuntimeSnapshot::empty(), box);
  EXPECT_EQ(*box.load(), LibraryRuntimeSnapshot::empty()) << "a new store resets its box";

  int shortcutChanges = 0, otherChanges = 0;
  auto s1 = store.shortcutBindings().observe([&](const auto&) { ++shortcutChanges; });
  auto s2 = store.customLayouts().observe([&](const auto&) { ++otherChanges; });
  auto s3 = store.triggerSettings().observe([&](const auto&) { ++otherChanges; });
  auto s4 = store.workspaces().observe([&](const auto&) { ++otherChanges; });

  // The comparison below is of pointers, not contents. Holding the old snapshot here keeps it
  // alive, so a replacement could not turn up at the same address.
  auto before = box.load();
  EXPECT_FALSE(store.publish(LibraryRuntimeSnapshot::empty()));
  EXPECT_EQ(box.load(), before) << "an equal publish leaves the box untouched";
  EXPECT_EQ(shortcutChanges + otherChanges, 0);

  LibraryRuntimeSnapshot next;
  next.shortcutBindings[ActionID("core.screen.left")] = KeyboardShortcut{123, 0x1C0000};
  EXPECT_TRUE(store.publish(next));
  EXPECT_EQ(shortcutChanges, 1);
  EXPECT_EQ(otherChanges, 0);
  EXPECT_EQ(*box.load(), next);
  EXPECT_EQ(store.snapshot(), next);
}

TEST(LibrarySnapshotStoreTest, TrackingOneFieldIgnoresTheOthers) {
  SnapshotBox box;
  LibrarySnapshotStore store(LibraryRuntimeSnapshot::empty(), box);
  int fired = 0;
  platform::Tracker tracker;
  tracker.track([&] { return store.paletteConfig().get(); }, [&] { ++fired; });
  LibraryRuntimeSnapshot next;
  next.behavior.switcherEnabled = true;
  store.publish(next);
  EXPECT_EQ(fired, 0);
  // The switch stays set in next, so this publish differs from the stored value in paletteConfig
  // alone.
  next.paletteConfig.followsMouse = true;
  store.publish(next);
  EXPECT_EQ(fired, 1);
}

TEST(SnapshotBoxTest, CurrentReadsTheBoundBoxElseTheSharedOne) {
  EXPECT_EQ(*LibraryRuntimeSnapshot::current(), *SnapshotBox::shared().load());
  SnapshotBox own(std::make_shared<const LibraryRuntimeSnapshot>(withLayouts()));
  {
    // The inner scope ends the binding before the last check, which compares pointers to show that
    // current() is back on the shared box.
    SnapshotBox::ScopedBinding bound(own);
    EXPECT_EQ(LibraryRuntimeSnapshot::current()->customLayouts.size(), 2u);
  }
  EXPECT_EQ(LibraryRuntimeSnapshot::current(), SnapshotBox::shared().load());
}

TEST(SnapshotBoxTest, ReadersOnOtherThreadsSeeWholeSnapshots) {
  SnapshotBox box;
  std::atomic<bool> stop{false};
  std::atomic<int> torn{0};
  std::thread reader([&] {
    while (!stop.load()) {
      auto s = box.load();
      // Every snapshot published below has as many layouts as its palette has cards.
      if (s->customLayouts.size() != s->paletteConfig.orderedActionIDs.size()) ++torn;
    }
  });
  for (int i = 0; i < 2000; ++i) {
    auto s = std::make_shared<LibraryRuntimeSnapshot>();
    // Both containers grow together, from 0 to 6 entries: i = 8 gives one of each, i = 13 gives
    // six. Neighbouring snapshots differ in size, so a mix of two would show as unequal counts.
    for (int k = 0; k < i % 7; ++k) {
      s->customLayouts[ActionID("layout.place.custom." + std::to_string(k))] = {};
      s->paletteConfig.orderedActionIDs.emplace_back("p" + std::to_string(k));
    }
    box.store(std::move(s));
  }
  // Set before the join, since the reader loops until it sees the flag and join would otherwise
  // not return.
  stop = true;
  reader.join();
  EXPECT_EQ(torn.load(), 0);
}

}  // namespace
}  // namespace quillmere
