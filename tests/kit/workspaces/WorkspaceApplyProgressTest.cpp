/*
 * Exercises the model of a running restore by itself, without a panel or a view. begin groups the
 * slots by application into an ordered list with pending and waiting sets; reassignSlot,
 * markPlacing, updateWaiting and slotDidFinish then change those together, and an application
 * leaves the list with its last pending slot. The tests check that the list, the sets and the
 * current application stay in step, and that observers hear only of real changes. They also cover
 * the texts built from this state and what remains possible after cancel and finish.
 */
#include "kit/workspaces/WorkspaceApplyProgress.h"

#include <gtest/gtest.h>

#include "../library/LibraryTestSupport.h"

namespace quillmere {
namespace {

using App = WorkspaceApplyProgress::Application;
using Step = WorkspaceApplyProgress::Step;

class ApplyProgressTest : public ::testing::Test {
 protected:
  WorkspaceApplyProgress progress{"Desk", true};
  UUID s1 = UUID::random(), s2 = UUID::random(), s3 = UUID::random();
  App mail{"com.mail", "Mail"}, notes{"com.notes", "Notes"}, web{"com.web", "Web"};
  std::vector<std::string> bundles() const {
    std::vector<std::string> out;
    for (const auto& a : progress.applications.peek()) out.push_back(a.bundleID);
    return out;
  }
};

TEST_F(ApplyProgressTest, BeginGroupsSlotsByApplicationAndWaitsOnlyForPendingOnes) {
  // Slots are grouped by bundle ID alone: s2 joins Mail although its name differs, and the first
  // name is kept. com.absent has no slot here, so it is dropped from the waiting set.
  progress.begin({{s1, mail}, {s2, App{"com.mail", "Other name"}}, {s3, notes}}, {"com.notes", "com.absent"});
  EXPECT_EQ(progress.applications.peek(), (std::vector<App>{mail, notes}));
  EXPECT_EQ(progress.pendingSlotIDs.peek().at("com.mail"), (std::set<UUID>{s1, s2}));
  EXPECT_EQ(progress.waitingBundleIDs.peek(), (std::set<std::string>{"com.notes"}));
  EXPECT_EQ(progress.currentBundleID.peek(), "com.mail");

  WorkspaceApplyProgress empty{"E", true};
  empty.begin({}, {"com.mail"});
  EXPECT_TRUE(empty.applications.peek().empty());
  EXPECT_EQ(empty.currentBundleID.peek(), std::nullopt);
  EXPECT_EQ(empty.currentApplication(), std::nullopt);
}

TEST_F(ApplyProgressTest, OneSlotUnderTwoApplications) {
  progress.begin({{s1, mail}, {s1, notes}, {s2, notes}}, {});
  progress.reassignSlot(s1, "com.web", "Web");
  // Only the first entry holding s1 (Mail) gave it up; Mail had nothing else, so Web takes its place.
  EXPECT_EQ(bundles(), (std::vector<std::string>{"com.web", "com.notes"}));
  EXPECT_EQ(progress.pendingSlotIDs.peek().at("com.notes"), (std::set<UUID>{s1, s2}));
  // Finishing a slot removes it wherever it is listed. Web held only s1 and leaves the list, while
  // Notes stays because of s2.
  progress.slotDidFinish(s1);
  EXPECT_EQ(bundles(), (std::vector<std::string>{"com.notes"}));
  EXPECT_EQ(progress.currentBundleID.peek(), "com.notes");
}

TEST_F(ApplyProgressTest, ReassignRenamesOrInsertsAtTheOldPlace) {
  progress.begin({{s1, mail}, {s2, mail}, {s3, notes}}, {"com.mail"});
  progress.reassignSlot(s3, "com.notes", "Notes 2");  // same app, new name
  EXPECT_EQ(progress.applications.peek()[1], (App{"com.notes", "Notes 2"}));
  progress.reassignSlot(s1, "com.web", "Web");  // Mail keeps s2: Web goes in ahead of it
  EXPECT_EQ(bundles(), (std::vector<std::string>{"com.web", "com.mail", "com.notes"}));
  EXPECT_TRUE(progress.waitingBundleIDs.peek().count("com.web")) << "a waiting application passes its wait on";
  // s3 was the only slot of Notes, so Notes disappears, while Mail keeps its place in the list and
  // takes the new name.
  progress.reassignSlot(s3, "com.mail", "Mail Renamed");  // to a listed application: renamed, Notes gone
  EXPECT_EQ(progress.applications.peek(), (std::vector<App>{{"com.web", "Web"}, {"com.mail", "Mail Renamed"}}));
}

TEST_F(ApplyProgressTest, CurrentApplicationFallsBackToTheFirstEntry) {
  progress.begin({{s1, mail}, {s2, notes}}, {});
  progress.markPlacing("com.notes");
  EXPECT_EQ(progress.currentApplication(), notes);
  // s2 was the only slot of Notes, so the application last marked as placing is no longer listed
  // and the first entry, Mail, stands in for it.
  progress.reassignSlot(s2, "com.web", "Web");
  EXPECT_EQ(progress.currentApplication(), mail) << "Notes left the list";
  // An unknown slot removes nothing, but the call still recomputes the stored current application.
  progress.slotDidFinish(UUID::random());  // any slot refreshes
  EXPECT_EQ(progress.currentBundleID.peek(), "com.mail");
  progress.slotDidFinish(s1);
  progress.slotDidFinish(s2);
  EXPECT_EQ(progress.currentBundleID.peek(), std::nullopt);
}

TEST_F(ApplyProgressTest, ChangesNotifyOnlyWhenTheyChangeSomething) {
  progress.begin({{s1, mail}, {s2, notes}}, {"com.mail"});
  int notified = 0;
  auto token = progress.waitingBundleIDs.observe([&](const auto&) { ++notified; });
  progress.updateWaiting({"com.mail"});
  EXPECT_EQ(notified, 0);
  // com.absent is filtered out and com.notes replaces com.mail, which makes one change and one
  // notification.
  progress.updateWaiting({"com.notes", "com.absent"});
  EXPECT_EQ(notified, 1);
  EXPECT_EQ(progress.waitingBundleIDs.peek(), (std::set<std::string>{"com.notes"}));
}

TEST_F(ApplyProgressTest, Texts) {
  EXPECT_EQ(progress.title(), "Restoring \u201cDesk\u201d");
  EXPECT_EQ(progress.stepText(), "Placing windows\u2026");
  struct Case {
    std::vector<std::string> names;
    std::string text;
  };
  // At most two names are spelled out and the rest are counted: four names give A, B and 2 more.
  for (const auto& c : std::vector<Case>{{{"A"}, "Opening A\u2026"},
                                         {{"A", "B"}, "Opening A, B\u2026"},
                                         {{"A", "B", "C", "D"}, "Opening A, B and 2 more\u2026"}}) {
    progress.step.set(Step::waitingForApps(c.names));
    EXPECT_EQ(progress.stepText(), c.text);
  }
  progress.begin({{s1, mail}, {s2, notes}}, {"com.mail"});
  // The text for one application follows its own waiting state: Mail is waited for and reads as
  // opening, while Notes is not and reads as placing, although the step was last set to waiting
  // for four other names.
  EXPECT_EQ(progress.stepText(mail), "Opening Mail\u2026");
  EXPECT_EQ(progress.stepText(notes), "Notes \u00B7 Placing windows\u2026");
}

TEST_F(ApplyProgressTest, CancelAndFinish) {
  testing_support::CapturedLog log;
  progress.begin({{s1, mail}}, {"com.mail"});
  progress.cancel();
  // The second request must not log again; the single message below proves it.
  progress.cancel();
  EXPECT_EQ(log.messages(LogLevel::info), (std::vector<std::string>{"[Workspace] Cancel requested for 'Desk'"}));
  progress.begin({{s2, notes}}, {});
  EXPECT_EQ(bundles(), (std::vector<std::string>{"com.mail"})) << "begin does nothing once cancelled";
  progress.markPlacing("com.mail");
  EXPECT_TRUE(progress.waitingBundleIDs.peek().empty()) << "a cancelled run still tracks";

  // Set just before finish to show that finish clears the lists but leaves the last step as it
  // was.
  progress.step.set(Step::waitingForApps({"Mail"}));
  int notified = 0;
  auto token = progress.pendingSlotIDs.observe([&](const auto&) { ++notified; });
  progress.finish();
  EXPECT_TRUE(progress.applications.peek().empty());
  EXPECT_TRUE(progress.pendingSlotIDs.peek().empty());
  EXPECT_EQ(progress.currentApplication(), std::nullopt);
  EXPECT_EQ(progress.step.peek(), Step::waitingForApps({"Mail"}));
  EXPECT_EQ(notified, 1);
  WorkspaceApplyProgress other{"Other", true};
  // Once a run has finished, cancel has no effect, so a late request cannot mark a completed
  // restore as cancelled.
  other.finish();
  other.cancel();
  EXPECT_FALSE(other.isCancelled.peek());
}

}  // namespace
}  // namespace quillmere
