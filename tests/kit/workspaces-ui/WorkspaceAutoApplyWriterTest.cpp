// The automatic-restore writer over a real library: the switch table, a switch already on, both answers
// of the take-over alert, and a hand-over whose one write fails, which changes no workspace.
#include "kit/workspaces-ui/WorkspaceAutoApplyWriter.h"

#include <gtest/gtest.h>

#include "kit/library/sqlite/DatabaseConnection.h"
#include "tests/kit/workspaces-ui/WorkspaceSettingsFixture.h"

namespace quillmere::testing {
namespace {

using T = WorkspaceTrigger;
using Switch = WorkspaceRestoreSwitch;
using Triggers = std::optional<std::set<T>>;

// Shared steps for the hand-over tests. answer() decides what the alert returns and must be called
// before restoreOnDisplays(), which runs the writer to its end, so stored() afterwards reads the
// settled state.
class AutoApplyWriterTest : public WorkspaceSettingsTest {
 protected:
  // The user answers the next alerts with the button at `index`.
  void answer(std::size_t index) {
    ModalAlert::runner() = [this, index](ModalAlert::Request alert) {
      alerts.push_back(alert);
      platform::Promise<std::size_t> chosen;
      // The promise is fulfilled before its future is handed out, so the writer goes on without
      // waiting for a real click.
      chosen.set(index);
      return chosen.future();
    };
  }
  // A failed ASSERT here leaves only this helper, not the calling test, so the caller's own checks
  // still run.
  void restoreOnDisplays(const std::string& id, bool on) {
    ASSERT_TRUE(run(WorkspaceAutoApplyWriter::setRestoresOnDisplays(action(id), on, catalogue(), &router, {})));
    loop.runUntilIdle();
  }
  // Grows over the whole test, one entry for each alert asked; a test that counts again clears it
  // first.
  std::vector<ModalAlert::Request> alerts;
};

TEST_F(AutoApplyWriterTest, EachSwitchWritesItsTriggerKindsAndNothingElse) {
  struct Case {
    // The state saved before the switch is set; the two expected fields hold the same pair
    // afterwards.
    bool autoApply;
    Triggers triggers;
    Switch restoreSwitch;
    bool on;
    bool expectedAutoApply;
    Triggers expected;
  };
  // The displays switch touches only the flag, and the other two only the trigger kinds. Wake
  // stands for wake and unlock together. Turning it on drops displayConfiguration from the set,
  // and a set that would end up empty is stored as nullopt.
  const Case cases[] = {
      {true, std::set{T::wake, T::unlock, T::login}, Switch::displays, false, false, std::set{T::wake, T::unlock, T::login}},
      {false, std::set{T::wake}, Switch::displays, true, true, std::set{T::wake}},
      {false, std::set{T::displayConfiguration}, Switch::wake, true, false, std::set{T::wake, T::unlock}},
      {false, std::set{T::wake, T::unlock}, Switch::wake, false, false, std::nullopt},
      {false, std::nullopt, Switch::login, true, false, std::set{T::login}},
      {true, std::set{T::login}, Switch::login, false, true, std::nullopt},
  };
  for (const auto& c : cases) {
    // A new workspace for each case, so no case starts from what the one before wrote.
    const std::string id = save("W", onMainDisplay(c.autoApply, c.triggers));
    WorkspaceAutoApplyWriter::setRestoreSwitch(action(id), c.restoreSwitch, c.on, router);
    loop.runUntilIdle();
    EXPECT_EQ(stored(id).autoApplyOnTopologyMatch, c.expectedAutoApply) << WorkspaceRestoreSwitches::rawValue(c.restoreSwitch) << c.on;
    EXPECT_EQ(stored(id).triggers, c.expected) << WorkspaceRestoreSwitches::rawValue(c.restoreSwitch) << c.on;
  }
  EXPECT_EQ(router.pendingNotice(), std::nullopt);

  // A switch that is already on writes nothing.
  const std::string id = save("On", onMainDisplay(true));
  int writes = 0;
  // The counting callback takes the place of the library write, so a call to it would show that an
  // unchanged workspace was still written.
  mutate(action(id), router, [&](const ActionID&, const WorkspaceContent&) { ++writes; },
         WorkspaceAutoApplyWriter::restoreSwitchChange(Switch::displays, true));
  EXPECT_EQ(writes, 0);
  EXPECT_EQ(router.pendingNotice(), std::nullopt);
}

TEST_F(AutoApplyWriterTest, KeepingTheOtherChangesNothingAndSwitchingHandsRestoreOver) {
  const std::string a = save("A", onMainDisplay(true, std::set{T::wake, T::unlock, T::login}));
  const std::string b = save("B", onMainDisplay(false));
  answer(0);
  restoreOnDisplays(b, true);
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(alerts[0].messageText, "\u201cA\u201d already restores automatically on these displays");
  // The order fixes what answer() means: index 0 keeps A, index 1 hands over to B.
  EXPECT_EQ(alerts[0].buttons, (std::vector<std::string>{"Keep \u201cA\u201d", "Use \u201cB\u201d Instead"}));
  EXPECT_TRUE(stored(a).autoApplyOnTopologyMatch);
  EXPECT_FALSE(stored(b).autoApplyOnTopologyMatch);

  answer(1);
  restoreOnDisplays(b, true);
  EXPECT_FALSE(stored(a).autoApplyOnTopologyMatch);
  EXPECT_EQ(stored(a).triggers, (Triggers{std::set{T::login}}));  // wake and unlock went with it
  EXPECT_TRUE(stored(b).autoApplyOnTopologyMatch);
  // B gains the flag alone. The wake and unlock that A lost are not passed on to it.
  EXPECT_EQ(stored(b).triggers, std::nullopt);

  // Several others are named together and all give way; with none left nobody is asked.
  const std::string c = save("C", onMainDisplay(false, std::set{T::wake}));
  alerts.clear();
  // The runner still answers with index 1, set before the first hand-over.
  restoreOnDisplays(a, true);
  ASSERT_EQ(alerts.size(), 1u);
  // C is named although its flag is off: its wake trigger alone counts as restoring automatically.
  EXPECT_EQ(alerts[0].messageText, "\u201cB, C\u201d already restores automatically on these displays");
  EXPECT_TRUE(stored(a).autoApplyOnTopologyMatch);
  EXPECT_FALSE(stored(b).autoApplyOnTopologyMatch);
  EXPECT_EQ(stored(c).triggers, std::nullopt);
  restoreOnDisplays(a, true);
  EXPECT_EQ(alerts.size(), 1u);

  // Off clears only the flag.
  WorkspaceAutoApplyWriter::setRestoreSwitch(action(a), Switch::wake, true, router);
  loop.runUntilIdle();
  restoreOnDisplays(a, false);
  EXPECT_FALSE(stored(a).autoApplyOnTopologyMatch);
  // Login is what A kept at the hand-over; wake and unlock came back with the switch just set.
  EXPECT_EQ(stored(a).triggers, (Triggers{std::set{T::wake, T::unlock, T::login}}));
}

// A gives way and B takes over as one unit, so when the write of B fails, the change to A must not
// stay either.
TEST_F(AutoApplyWriterTest, AFailedHandOverChangesNoWorkspace) {
  const std::string a = save("A", onMainDisplay(true, std::set{T::wake, T::unlock}));
  const std::string b = save("B", onMainDisplay(false));
  // The database refuses B's row, the last of the plan's writes.
  database->write([&](DatabaseConnection& db) {
    // RAISE(ABORT) makes SQLite fail the update of B's row, while an update of A's row would still
    // be accepted.
    db.execute("CREATE TRIGGER refuseB BEFORE UPDATE ON workspaceRecord WHEN NEW.actionID = '" + b +
               "' BEGIN SELECT RAISE(ABORT, 'refused'); END");
  });
  answer(1);
  restoreOnDisplays(b, true);
  // A still restores on the display set: it did not give way to a workspace that never took over.
  EXPECT_TRUE(stored(a).autoApplyOnTopologyMatch);
  EXPECT_EQ(stored(a).triggers, (Triggers{std::set{T::wake, T::unlock}}));
  EXPECT_FALSE(stored(b).autoApplyOnTopologyMatch);
  ASSERT_TRUE(router.pendingNotice());
  EXPECT_EQ(router.pendingNotice()->kind, InlineToastMessage::Kind::failure);
  EXPECT_EQ(router.pendingNotice()->text, "Couldn\u2019t update this workspace; try again");
  EXPECT_EQ(router.pendingNotice()->host, std::nullopt);
  // One log line names both workspaces of the plan, not one line for each.
  EXPECT_EQ(loggedCount("updateWorkspace failed for " + a + ", " + b + ": "), 1);
}

TEST_F(AutoApplyWriterTest, APlanEntryMissingFromTheListIsNotWritten) {
  const std::string a = save("A", onMainDisplay(false));
  int writes = 0;
  // The plan names A, but the list it is applied to is empty, so there is no content to change.
  // The entry is passed over without a write or a notice.
  applyRestoreHandOverPlan(restoreHandOverPlan(a, {}, std::nullopt), {}, router,
                           [&](const std::vector<std::pair<ActionID, WorkspaceContent>>&) { ++writes; });
  EXPECT_EQ(writes, 0);
  EXPECT_FALSE(stored(a).autoApplyOnTopologyMatch);
  EXPECT_EQ(router.pendingNotice(), std::nullopt);
}

}  // namespace
}  // namespace quillmere::testing
