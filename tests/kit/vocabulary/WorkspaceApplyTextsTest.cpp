// The texts of restore results and refusals, and the words analytics records for refusals.
#include <gtest/gtest.h>

#include "kit/vocabulary/WorkspaceApplyReport.h"
#include "kit/vocabulary/WorkspaceApplyRequest.h"

namespace quillmere {
namespace {

using Reason = WorkspaceApplyOutcome::Reason;
using Kind = Reason::Kind;

// The app's name is passed in when the text is made and is not part of the reason. The two
// permission texts leave it out, because the cause is not the app.
TEST(WorkspaceApplyTexts, FailureLinePerReason) {
  struct Case {
    Reason reason;
    std::string text;
  };
  // A plain kind converts to a reason by itself. The fewer-windows reason needs its factory,
  // because it carries two counts; the first also chooses between "1 window" and "2 windows".
  const std::vector<Case> cases{
      {Kind::appNotRunning, "Mail isn\u2019t running; Retry Failed opens it"},
      {Kind::appNotInstalled, "Mail isn\u2019t installed"},
      {Kind::launchTimedOut, "Mail took too long to launch"},
      {Kind::noWindowAfterLaunch, "Mail opened no window"},
      {Kind::noMatchingWindow, "Mail window not found"},
      {Reason::fewerWindowsThanEntries(2, 3), "Mail has 2 windows open, but the workspace saved 3"},
      {Reason::fewerWindowsThanEntries(1, 3), "Mail has 1 window open, but the workspace saved 3"},
      {Kind::displayMissing, "Mail\u2019s display not found"},
      {Kind::fullScreen, "Mail could not change full screen state"},
      {Kind::windowNotMovable, "Mail window can\u2019t be moved"},
      {Kind::windowNotResizable, "Mail window can\u2019t be resized"},
      {Kind::windowSizeLimit, "Mail doesn\u2019t allow this window size"},
      {Kind::frameNotReached, "Mail didn\u2019t reach its saved position"},
      {Kind::automationNotPermitted, "Automation permission is off"},
      {Kind::accessibilityNotPermitted, "Accessibility permission is off"},
      {Kind::cancelled, "Mail wasn\u2019t restored (cancelled)"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.reason.localizedDescription("Mail"), c.text);
  // Had the name been used as part of a format string, %@ and %d would have been taken for
  // arguments; the whole name must come back unchanged.
  EXPECT_EQ(Reason(Kind::noMatchingWindow).localizedDescription("100%@ %d"), "100%@ %d window not found")
      << "a name is data, never a format";
}

TEST(WorkspaceApplyTexts, SuccessNotes) {
  using Notes = WorkspaceApplyOutcome::SuccessNotes;
  // Counts of zero give no sentence, so default notes give an empty list and not a list of empty
  // texts.
  EXPECT_TRUE(Notes{}.messages().empty());
  // Without a display name the text falls back to the main display.
  Notes mapped;
  mapped.mappedWindowCount = 2;
  EXPECT_EQ(mapped.messages(), (std::vector<std::string>{"2 windows from a lost display were moved to the main display"}));
  // The fields are mapped count, display name, moved count and desktop ordinal. The mapped
  // sentence comes first, and each sentence picks singular or plural from its own count.
  Notes both{1, std::string("Studio"), 4, 2};
  EXPECT_EQ(both.messages(), (std::vector<std::string>{"1 window from a lost display was moved to Studio",
                                                      "4 windows were moved to Desktop 2"}));
  // A null ordinal is what a report gives when its slots went to different desktops, hence the
  // plural "other desktops".
  Notes several{0, std::nullopt, 4, std::nullopt};
  EXPECT_EQ(several.messages(), (std::vector<std::string>{"4 windows were moved to other desktops"}));
}

TEST(WorkspaceApplyTexts, EmptyWorkspaceAndLaunchedApps) {
  WorkspaceApplyOutcome outcome;
  outcome.workspaceName = "Desk";
  EXPECT_EQ(outcome.emptyWorkspaceMessage(), "\u201cDesk\u201d has no windows; add some in Settings");
  // An empty list gives null rather than a sentence that ends after the colon, so a caller can
  // leave the note out.
  EXPECT_EQ(launchedAppsStayOpenNote({}), std::nullopt);
  EXPECT_EQ(launchedAppsStayOpenNote({"Mail"}), "Apps opened by this restore stay open: Mail");
  EXPECT_EQ(launchedAppsStayOpenNote({"Mail", "Notes"}), "Apps opened by this restore stay open: Mail, Notes");
}

// The text is for people and the word is for analytics. They are checked apart, so rewording a
// message does not change what is recorded.
TEST(WorkspaceApplyTexts, RefusalsTheirTextsAndAnalyticsWords) {
  struct Case {
    WorkspaceApplyRefusal refusal;
    std::string text;
    std::string word;
  };
  // Without a platform the program's name is the fallback one.
  const std::vector<Case> cases{
      {WorkspaceApplyRefusal::featureUnavailable, "Workspaces aren\u2019t available", "feature_unavailable"},
      {WorkspaceApplyRefusal::disabled, "Quillix is off; turn it on in General", "execution_disabled"},
      {WorkspaceApplyRefusal::noAccessibility, "Quillix needs Accessibility access to move windows",
       "accessibility_not_granted"},
      {WorkspaceApplyRefusal::busy, "Another workspace is still being restored", "workspace_busy"},
      {WorkspaceApplyRefusal::notFound, "This workspace doesn\u2019t exist", "workspace_not_found"},
  };
  // This has to stop the test when it fails: the loop below uses one index for both lists and
  // could read past the end of allCases. A new refusal also fails here until it has a row.
  ASSERT_EQ(cases.size(), std::size(WorkspaceApplyRefusal::allCases));
  for (std::size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(cases[i].refusal, WorkspaceApplyRefusal(WorkspaceApplyRefusal::allCases[i])) << "cases in order";
    EXPECT_EQ(cases[i].refusal.localizedMessage(), cases[i].text);
    EXPECT_EQ(cases[i].refusal.analyticsReason(), cases[i].word);
  }
}

}  // namespace
}  // namespace quillmere
