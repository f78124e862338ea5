/*
 * Exercises the preference accessors against simulated defaults stores: registered fallbacks,
 * values of the wrong type, removal of optional values, a change of store, and the stream of
 * launch-at-login changes. The accessors share one current store, which setDefaults() replaces, so
 * the tests look at results both through the accessors and in the stores themselves. In the stream
 * tests a spawned task collects values, and the loop has to run before a write shows up in `seen`.
 */
#include "core/services/AppPreferences.h"

#include <gtest/gtest.h>

#include "ServicesFixture.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/runloop/Task.h"

namespace quillmere {
namespace {

using platform::DefaultsValue;

class AppPreferencesTest : public ServicesTest {
 protected:
  platform::UserDefaults& standard() { return sim.defaults().standard(); }
};

TEST_F(AppPreferencesTest, RegisteredDefaultsTurnTheSwitchesOnUntilFalseIsStored) {
  // Before registration there is no value at all, and the switches read as false.
  EXPECT_FALSE(AppPreferences::isEnabled());
  EXPECT_FALSE(AppPreferences::iCloudSyncEnabled());
  EXPECT_EQ(AppPreferences::selectedSettingsPrimaryTab(), "general");
  AppPreferences::registerDefaults();
  EXPECT_TRUE(AppPreferences::isEnabled());
  EXPECT_TRUE(AppPreferences::iCloudSyncEnabled());
  EXPECT_FALSE(AppPreferences::launchAtLogin());
  AppPreferences::setEnabled(false);
  EXPECT_FALSE(AppPreferences::isEnabled());
  // The stored false hides the registered true.
  EXPECT_EQ(standard().objectForKey("enabled"), DefaultsValue(false));
  // Registration is not persisted.
  EXPECT_EQ(standard().persistedValues().count("iCloudSyncEnabled"), 0u);
}

TEST_F(AppPreferencesTest, SwitcherOptionsFallBackToTheirDefaultsForNonBooleans) {
  // The texts are chosen against the defaults: "no" still reads as true and "yes" as false. A text
  // is thus not converted to a boolean but ignored, and the option's default applies.
  standard().set("switcherCardGestures", "no");
  standard().set("switcherWindowContents", "yes");
  EXPECT_TRUE(AppPreferences::switcherCardGestures());
  EXPECT_FALSE(AppPreferences::switcherWindowContents());
  AppPreferences::setSwitcherCardGestures(false);
  AppPreferences::setSwitcherWindowContents(true);
  EXPECT_FALSE(AppPreferences::switcherCardGestures());
  EXPECT_TRUE(AppPreferences::switcherWindowContents());
}

TEST_F(AppPreferencesTest, OptionalTextsAndLists) {
  AppPreferences::setDockLockDisplayUUID("ABC-1");
  EXPECT_EQ(AppPreferences::dockLockDisplayUUID(), "ABC-1");
  AppPreferences::setDockLockDisplayUUID(std::nullopt);
  EXPECT_EQ(AppPreferences::dockLockDisplayUUID(), std::nullopt);
  // Setting nullopt removes the key instead of storing an empty text.
  EXPECT_FALSE(standard().objectForKey("dockLockDisplayUUID").has_value());

  EXPECT_TRUE(AppPreferences::recentGestureActionIDs().empty());
  // A stored value that is not a list reads as an empty list, not as an error.
  standard().set("recentGestureActionIDs", 5);
  EXPECT_TRUE(AppPreferences::recentGestureActionIDs().empty());
  AppPreferences::setRecentGestureActionIDs({"layout.place.preset.leftHalf", "core.restore.undo"});
  EXPECT_EQ(AppPreferences::recentGestureActionIDs(),
            (std::vector<std::string>{"layout.place.preset.leftHalf", "core.restore.undo"}));

  EXPECT_EQ(AppPreferences::productAnalyticsDistinctID(), std::nullopt);
  AppPreferences::setProductAnalyticsDistinctID("d-1");
  EXPECT_EQ(AppPreferences::productAnalyticsDistinctID(), "d-1");
}

TEST_F(AppPreferencesTest, AReplacementStoreTakesOverEveryAccessor) {
  platform::UserDefaults* other = sim.defaults().suite("com.example.other");
  ASSERT_NE(other, nullptr);
  // shared_from_this() shares ownership with the simulator's suite, so both use the same object.
  AppPreferences::setDefaults(other->shared_from_this());
  AppPreferences::registerDefaults();
  AppPreferences::setDockLockEnabled(true);
  EXPECT_TRUE(other->boolForKey("dockLockEnabled"));
  EXPECT_TRUE(other->boolForKey("enabled"));
  EXPECT_FALSE(standard().boolForKey("dockLockEnabled"));
  // Registration follows the current store too: it reached `other` and left the standard store
  // without a default.
  EXPECT_FALSE(standard().boolForKey("enabled"));
  AppPreferences::setDefaults(nullptr);
  // `other` still holds true, so reading false shows that nullptr has ended its use.
  EXPECT_FALSE(AppPreferences::dockLockEnabled());
}

// Appends values to `into` until the stream ends. The stream is taken by value, so the coroutine
// keeps it alive, but `into` is a plain pointer and must outlive the task.
platform::Task<void> collect(std::shared_ptr<AsyncValueStream<bool>> stream, std::vector<bool>* into) {
  // Passing the task's own token to next() lets a cancel end the wait; next() then gives no value
  // and the loop breaks.
  platform::CancellationToken token = co_await platform::currentCancellation();
  while (true) {
    const auto value = co_await stream->next(token);
    if (!value) break;
    into->push_back(*value);
  }
}

TEST_F(AppPreferencesTest, LaunchAtLoginUpdatesDeliverRealChangesOfTheirStoreOnly) {
  std::vector<bool> seen;
  auto stream = AppPreferences::launchAtLoginUpdates();
  // Declared after `seen`, so the task is destroyed before the vector it writes to.
  platform::ScopedTask task = platform::spawn(loop, collect(stream, &seen));
  // Lets collect() reach its first wait before anything is written.
  loop.runUntilIdle();

  AppPreferences::setLaunchAtLogin(false);  // the value it already has
  loop.runUntilIdle();
  AppPreferences::setLaunchAtLogin(true);
  loop.runUntilIdle();
  AppPreferences::setLaunchAtLogin(true);
  loop.runUntilIdle();
  sim.defaults().suite("com.example.other")->set("launchAtLogin", false);
  loop.runUntilIdle();
  AppPreferences::setLaunchAtLogin(false);
  loop.runUntilIdle();
  // Five writes give two values. The first false and the second true change nothing, and the write
  // to the other suite does not concern this store, which leaves the change to true and the one
  // back to false.
  EXPECT_EQ(seen, (std::vector<bool>{true, false}));

  task.cancel();
  loop.runUntilIdle();
  EXPECT_TRUE(task.done());
  // Cancelling the reader finishes the stream as well, not just the task.
  EXPECT_TRUE(stream->isFinished());
}

TEST_F(AppPreferencesTest, TheStreamFollowsAReplacedStore) {
  std::vector<bool> seen;
  // Created while the standard store is still current; it has to move to the new store by itself.
  auto stream = AppPreferences::launchAtLoginUpdates();
  platform::ScopedTask task = platform::spawn(loop, collect(stream, &seen));
  platform::UserDefaults* other = sim.defaults().suite("com.example.other");
  AppPreferences::setDefaults(other->shared_from_this());
  standard().set("launchAtLogin", true);  // no longer the preferences' store
  loop.runUntilIdle();
  other->set("launchAtLogin", true);
  loop.runUntilIdle();
  // A single true: the write to the standard store is not delivered, and the one to `other` is.
  EXPECT_EQ(seen, (std::vector<bool>{true}));
}

}  // namespace
}  // namespace quillmere
