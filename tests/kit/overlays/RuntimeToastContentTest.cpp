// The toast texts of window actions and permissions, and the content's accessibility label.
#include <gtest/gtest.h>

#include "kit/overlays/RuntimeToastContent.h"

namespace quillmere {
namespace {

using Kind = RuntimeToastContent::Kind;
using Target = RuntimeToastContent::OpenTarget;

// Compares the toast contents built for missing permissions, script problems and window action
// results with their exact texts, kinds and open targets. fromWindowActionResult turns an
// ActionResult into content or into none, and the fixed contents serve as the expected values for
// its permission cases. Everything here is a plain value, so no desktop, loop or shared presenter
// is involved.
TEST(RuntimeToastContent, FixedContentsSayWhatIsMissingAndWhereToFixIt) {
  struct Case {
    RuntimeToastContent content;
    const char* second;
    Target target;
    const char* hint;
  };
  const Case cases[] = {
      {RuntimeToastContent::windowControlScriptNotInstalled(), "Window control script isn\u2019t installed",
       Target::installWindowControlScript(), "Install Window Control Script"},
      {RuntimeToastContent::windowControlScriptOutOfDate(), "Window control script is out of date",
       Target::installWindowControlScript(), "Update Window Control Script"},
      {RuntimeToastContent::automationOff(), "Automation permission is off", Target::automationSettings(),
       "Open Automation Settings"},
      {RuntimeToastContent::accessibilityOff(), "Accessibility permission is off", Target::accessibilitySettings(),
       "Open Accessibility Settings"},
  };
  for (const Case& c : cases) {
    // Puts the case's second line into any failure message, since all cases share the same checks.
    SCOPED_TRACE(c.second);
    EXPECT_EQ(c.content.kind, Kind::failed);
    EXPECT_EQ(c.content.primaryMessage, "Action couldn\u2019t be completed");
    EXPECT_EQ(c.content.secondaryMessage, c.second);
    EXPECT_EQ(c.content.openTarget, c.target);
    EXPECT_EQ(c.content.actionHint, c.hint);
  }
}

TEST(RuntimeToastContent, WindowActionResultsPickPermissionsFirstThenTheOutcome) {
  ActionResult both = ActionResult::of(ActionResult::Outcome::failed);
  both.automationNotPermitted = true;
  both.accessibilityNotPermitted = true;
  // With both permissions missing only one toast can be shown, and automation comes first.
  EXPECT_EQ(RuntimeToastContent::fromWindowActionResult(both), RuntimeToastContent::automationOff());

  // A partial outcome has a toast of its own, but the missing permission takes precedence over it.
  ActionResult noAX = ActionResult::of(ActionResult::Outcome::partial);
  noAX.accessibilityNotPermitted = true;
  EXPECT_EQ(RuntimeToastContent::fromWindowActionResult(noAX), RuntimeToastContent::accessibilityOff());

  // With no permission flag set, the outcome itself decides the text, and there is no second line
  // and nothing to open.
  auto partial = RuntimeToastContent::fromWindowActionResult(ActionResult::of(ActionResult::Outcome::partial));
  ASSERT_TRUE(partial);
  EXPECT_EQ(partial->kind, Kind::partial);
  EXPECT_EQ(partial->primaryMessage, "Window didn\u2019t reach its target");
  EXPECT_EQ(partial->secondaryMessage, std::nullopt);
  EXPECT_EQ(partial->openTarget, std::nullopt);

  ActionResult failed = ActionResult::of(ActionResult::Outcome::failed);
  // The percent sign and the characters after it look like a format placeholder. The name must
  // come through unchanged, so it may not be treated as a format string.
  failed.failure = WindowFailure{WindowFailureReason::notMovable, std::string("Editor 100%@")};
  auto content = RuntimeToastContent::fromWindowActionResult(failed);
  ASSERT_TRUE(content);
  EXPECT_EQ(content->kind, Kind::failed);
  EXPECT_EQ(content->primaryMessage, "Action couldn\u2019t be completed");
  EXPECT_EQ(content->secondaryMessage, "Editor 100%@ can\u2019t be moved");
  EXPECT_EQ(content->actionHint, std::nullopt);

  // A reason that names an application, with none known, leaves the second line out.
  failed.failure = WindowFailure{WindowFailureReason::sizeLimit, std::nullopt};
  EXPECT_EQ(RuntimeToastContent::fromWindowActionResult(failed)->secondaryMessage, std::nullopt);

  // These outcomes give no content at all, so the caller has nothing to show.
  for (auto outcome : {ActionResult::Outcome::success, ActionResult::Outcome::noOp,
                       ActionResult::Outcome::refusedOwnWindow}) {
    EXPECT_EQ(RuntimeToastContent::fromWindowActionResult(ActionResult::of(outcome)), std::nullopt);
  }
}

TEST(RuntimeToastContent, AccessibilityLabelJoinsTheLinesWithoutATrailingFeed) {
  // With no second line the label is the first line alone; the line feed appears only between two
  // lines.
  EXPECT_EQ(RuntimeToastContent(Kind::info, "One").accessibilityLabel(), "One");
  EXPECT_EQ(RuntimeToastContent(Kind::info, "One", "Two").accessibilityLabel(), "One\nTwo");
}

TEST(RuntimeToastContent, WorkspaceTargetsCompareIdAndSlot) {
  // One random slot is used on both sides, so the equality below rests on the value and not on a
  // fresh identifier.
  const UUID slot = UUID::random();
  EXPECT_EQ(Target::workspace("w", slot), Target::workspace("w", slot));
  // A target with a slot differs from one without, even for the same workspace id.
  EXPECT_NE(Target::workspace("w", slot), Target::workspace("w"));
  EXPECT_NE(Target::workspace("w"), Target::workspace("v"));
  EXPECT_NE(Target::automationSettings(), Target::accessibilitySettings());
}

}  // namespace
}  // namespace quillmere
