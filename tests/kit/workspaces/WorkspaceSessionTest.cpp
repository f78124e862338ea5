/*
 * Checks what a WorkspaceSession remembers (the workspace in use, the recent restores, the last
 * undoable operation and the reports) and which of it reaches the user defaults. Stores made by
 * the fixture sit on one defaults system in a temporary directory, so a second session over a new
 * store stands for a relaunch. Such a session gets its state back through restorePersistedState,
 * which is told the ids that still exist. Forgetting a workspace and having it returned are a
 * pair: the session keeps enough after the first to undo it in the second.
 */
#include "kit/workspaces/WorkspaceSession.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <vector>

#include "platform/foundation/TemporaryDirectory.h"

namespace quillmere {
namespace {

using platform::DefaultsValue;

class WorkspaceSessionTest : public ::testing::Test {
 protected:
  WorkspaceSessionStore store() {
    // shared_from_this shares the one defaults object with each store, so what one session writes
    // the next can read.
    return WorkspaceSessionStore{system.standard().shared_from_this()};
  }
  // Declared before `system`, which takes its path, and so also removed after it.
  platform::TemporaryDirectory home{"quillmere-session"};
  platform::UserDefaultsSystem system{platform::UserDefaultsSystem::Options{home.path()}};
  platform::UserDefaults& defaults() { return system.standard(); }
};

// The list is newest first with one entry per workspace. The second restore of A replaces the
// first, leaving B, A; C then pushes A out, leaving C, B. previousWorkspaceMembers gives the
// newest entry that is not the workspace asked about, so B gets A's latest members and A gets B's.
TEST_F(WorkspaceSessionTest, RecentRestoresKeepTheNewestTwoAndTheOneBefore) {
  WorkspaceSession session(store());
  session.recordRestore("A", {"com.a"}, {1});
  session.recordRestore("A", {"com.a", "com.b"}, {1, 2});
  session.recordRestore("B", {"com.b"}, {2});
  ASSERT_EQ(session.recentRestores().peek().size(), 2u);
  EXPECT_EQ(session.recentRestores().peek()[0].workspaceID, "B");
  EXPECT_EQ(session.previousWorkspaceMembers("B")->bundleIDs, (std::set<std::string>{"com.a", "com.b"}));
  EXPECT_EQ(session.previousWorkspaceMembers("A")->workspaceID, "B");
  session.recordRestore("C", {}, {});
  EXPECT_EQ(session.recentRestores().peek()[1].workspaceID, "B") << "A is no longer remembered";
}

TEST_F(WorkspaceSessionTest, KeysSurviveARestartWithoutProcessIDs) {
  {
    WorkspaceSession session(store());
    session.setCurrentWorkspaceID("workspace.place.A");
    session.recordRestore("workspace.place.A", {"com.z", "com.a"}, {10, 11});
    session.recordRestore("workspace.place.gone", {"com.g"}, {12});
  }
  const auto stored = defaults().arrayForKey(WorkspaceSessionStore::recentRestoresKey);
  ASSERT_TRUE(stored);
  // Index 1 is workspace.place.A, as the later restore of workspace.place.gone comes first.
  const auto& first = *(*stored)[1].getDictionary();
  EXPECT_EQ(first.at("bundleIDs"), DefaultsValue(std::vector<std::string>{"com.a", "com.z"}));
  // Just workspaceID and bundleIDs are stored. Process ids mean nothing after a restart, so the
  // reloaded entry below has an empty set.
  EXPECT_EQ(first.size(), 2u);

  WorkspaceSession relaunched(store());
  // The argument lists the workspaces that still exist. Restoring also rewrites the stored list,
  // so the entry for workspace.place.gone leaves the defaults and not just memory.
  relaunched.restorePersistedState({"workspace.place.A"});
  EXPECT_EQ(relaunched.currentWorkspaceID().peek(), "workspace.place.A");
  ASSERT_EQ(relaunched.recentRestores().peek().size(), 1u);
  EXPECT_EQ(relaunched.recentRestores().peek()[0],
            (WorkspaceRestoreMembers{"workspace.place.A", {"com.a", "com.z"}, {}}));
  EXPECT_EQ(defaults().arrayForKey(WorkspaceSessionStore::recentRestoresKey)->size(), 1u) << "the unknown entry is dropped";

  WorkspaceSession afterDelete(store());
  // No workspace exists any more, so the current id is dropped too and both keys are removed.
  afterDelete.restorePersistedState({});
  EXPECT_EQ(afterDelete.currentWorkspaceID().peek(), std::nullopt);
  EXPECT_FALSE(defaults().stringForKey(WorkspaceSessionStore::currentWorkspaceIDKey));
  EXPECT_FALSE(defaults().objectForKey(WorkspaceSessionStore::recentRestoresKey)) << "an empty list removes the key";
}

// Damage is handled at two levels: a dictionary without bundleIDs is skipped and its neighbours
// kept, while one element that is not a dictionary makes the whole list read as empty.
TEST_F(WorkspaceSessionTest, DamagedStoredListsReadAsLittleAsPossible) {
  DefaultsValue::Dictionary good{{"workspaceID", "A"}, {"bundleIDs", std::vector<std::string>{"com.a"}}};
  DefaultsValue::Dictionary noBundles{{"workspaceID", "B"}};
  defaults().set(WorkspaceSessionStore::recentRestoresKey, DefaultsValue::Array{noBundles, good});
  EXPECT_EQ(store().loadRecentRestores(), (std::vector<WorkspaceRestoreMembers>{{"A", {"com.a"}, {}}}));
  defaults().set(WorkspaceSessionStore::recentRestoresKey, DefaultsValue::Array{good, DefaultsValue("text")});
  EXPECT_TRUE(store().loadRecentRestores().empty());
}

TEST_F(WorkspaceSessionTest, DormancyAndForgetting) {
  WorkspaceSession session(store());
  bool match = false;
  session.displaysMatchInUse = [&](const std::string&) { return match; };
  session.setCurrentWorkspaceID("A");
  session.refreshInUseDormancy();
  EXPECT_TRUE(session.isInUseDormant().peek());
  int writes = 0;
  // Observing starts after the first assignment, so `writes` counts just what follows. Assigning A
  // again must clear dormancy without storing the unchanged id.
  auto token = defaults().observe(WorkspaceSessionStore::currentWorkspaceIDKey, [&](const std::string&) { ++writes; });
  session.setCurrentWorkspaceID("A");
  EXPECT_FALSE(session.isInUseDormant().peek()) << "assigning the same id ends dormancy";
  EXPECT_EQ(writes, 0);

  WorkspacePositionsChange change;
  change.workspaceID = "A";
  session.setLastUndoable(WorkspaceUndoableOperation::positions(change));
  session.setLastReport("A", WorkspaceApplyReport{});
  // An empty set forgets nothing. Naming A then clears the current id, its report and the
  // positions change made for it.
  session.forgetWorkspaces({});
  EXPECT_EQ(session.currentWorkspaceID().peek(), "A");
  session.forgetWorkspaces({"A"});
  EXPECT_EQ(session.currentWorkspaceID().peek(), std::nullopt);
  EXPECT_TRUE(session.lastReports().peek().empty());
  EXPECT_EQ(session.lastUndoable().peek(), std::nullopt);

  // Unlike a positions change, a restore batch outlives its workspace and can still be undone.
  WorkspaceUndoBatch batch;
  batch.workspaceID = "B";
  session.setLastUndoable(WorkspaceUndoableOperation::restore(batch));
  session.forgetWorkspaces({"B"});
  EXPECT_TRUE(session.lastUndoable().peek()) << "a held restore batch stays";
}

TEST_F(WorkspaceSessionTest, AWorkspaceBackUnderItsIdIsInUseAgainUnlessAnotherWasSince) {
  WorkspaceSession session(store());
  bool match = true;
  session.displaysMatchInUse = [&](const std::string&) { return match; };
  struct Case {
    const char* name;
    std::function<void()> meanwhile;
    std::set<std::string> returned;
    std::optional<std::string> expected;
  };
  // Each case starts with A in use and then forgotten. A returns to use only if nothing else was
  // in use in between: in the last case B is used and forgotten too, so A coming back changes
  // nothing.
  const std::vector<Case> cases = {
      {"back: in use again", [] {}, {"A"}, "A"},
      {"another came back", [] {}, {"B"}, std::nullopt},
      {"another in use since", [&] { session.setCurrentWorkspaceID("B"); }, {"A"}, "B"},
      {"another used and left", [&] {
         session.setCurrentWorkspaceID("B");
         session.forgetWorkspaces({"B"});
       }, {"A"}, std::nullopt},
  };
  for (const auto& c : cases) {
    session.setCurrentWorkspaceID("A");
    session.forgetWorkspaces({"A"});
    ASSERT_EQ(session.currentWorkspaceID().peek(), std::nullopt) << c.name;
    c.meanwhile();
    session.workspacesReturned(c.returned);
    EXPECT_EQ(session.currentWorkspaceID().peek(), c.expected) << c.name;
    // The session is shared by the cases, so what one leaves behind is cleared before the next.
    session.setCurrentWorkspaceID(std::nullopt);
  }
  // Stored again, and dormant when its displays went while it was away; a second return does nothing.
  session.setCurrentWorkspaceID("A");
  session.forgetWorkspaces({"A"});
  // The displays stop matching while A is away, so its return must work out dormancy afresh.
  match = false;
  session.workspacesReturned({"A"});
  EXPECT_EQ(defaults().stringForKey(WorkspaceSessionStore::currentWorkspaceIDKey), std::optional<std::string>("A"));
  EXPECT_TRUE(session.isInUseDormant().peek());
  session.setCurrentWorkspaceID(std::nullopt);
  session.workspacesReturned({"A"});
  EXPECT_EQ(session.currentWorkspaceID().peek(), std::nullopt);
}

TEST_F(WorkspaceSessionTest, WithoutAStoreNothingIsWritten) {
  WorkspaceSession session;
  session.setCurrentWorkspaceID("A");
  session.recordRestore("A", {"com.a"}, {});
  // With a store, an empty set of known ids would clear A, as in the restart test above.
  session.restorePersistedState({});
  EXPECT_EQ(session.currentWorkspaceID().peek(), "A") << "without a store the restore does nothing";
  EXPECT_FALSE(defaults().objectForKey(WorkspaceSessionStore::currentWorkspaceIDKey));
}

}  // namespace
}  // namespace quillmere
