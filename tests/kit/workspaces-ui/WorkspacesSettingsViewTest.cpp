// The Workspaces pane's rules: the inline toast of a finished restore by its surface and outcome, the
// card order with the workspace in use first, the window count text, and a save without Accessibility,
// which warns and stores nothing.
#include "kit/workspaces-ui/WorkspacesSettingsView.h"

#include <gtest/gtest.h>

#include "kit/workspaces-ui/WorkspaceListSection.h"
#include "platform/ui/Node.h"
#include "tests/kit/workspaces-ui/WorkspaceSettingsFixture.h"

namespace quillmere::testing {
namespace {

using Kind = InlineToastMessage::Kind;

WorkspaceApplyOutcome outcome(std::int64_t placed, std::int64_t total) {
  WorkspaceApplyOutcome o;
  o.workspaceName = "Desk";
  o.placedCount = placed;
  o.totalCount = total;
  return o;
}

TEST(WorkspacesSettingsViewTest, InlineToastKindsOfRestores) {
  struct Case {
    const char* what;
    WorkspaceApplyOutcome outcome;
    Kind kind;
  };
  auto empty = outcome(0, 0);
  empty.isEmptyWorkspace = true;
  auto cancelled = outcome(2, 2);
  cancelled.wasCancelled = true;
  auto failedSlot = outcome(1, 2);
  WorkspaceApplyOutcome::SlotFailure failure;
  failure.appDisplayName = "Editor";
  failedSlot.failures.push_back(failure);
  auto noneWritten = outcome(2, 2);
  noneWritten.windowWriteResult = WindowWriteResult::failed;
  const Case cases[] = {
      {"empty workspace", empty, Kind::warning},
      {"clean", outcome(2, 2), Kind::info},
      {"nothing placed", outcome(0, 2), Kind::failure},
      {"one of two", failedSlot, Kind::warning},
      {"cancelled", cancelled, Kind::warning},
      {"write failed", noneWritten, Kind::warning},
  };
  for (const auto& c : cases) EXPECT_EQ(inlineToastKind(c.outcome), c.kind) << c.what;
}

TEST(WorkspacesSettingsViewTest, OnlyAnInlineRequestWithSomethingToSayBecomesAToast) {
  EXPECT_FALSE(inlineToastMessage(nullptr));
  auto info = [](std::any surface, std::optional<WorkspaceApplyOutcome> o) {
    platform::Notification::UserInfo userInfo;
    userInfo.emplace("feedbackSurface", std::move(surface));
    if (o) userInfo.emplace("outcome", *o);
    return userInfo;
  };
  const auto partial = outcome(0, 2);
  for (const auto& userInfo : {info(std::string("runtime"), partial), info(std::string("none"), partial), info(7, partial),
                               info(std::string("inline"), std::nullopt)}) {
    EXPECT_FALSE(inlineToastMessage(&userInfo));
  }
  platform::Notification::UserInfo wrongType = info(std::string("inline"), std::nullopt);
  wrongType.emplace("outcome", std::string("partial"));
  EXPECT_FALSE(inlineToastMessage(&wrongType));
  const auto shown = info(std::string("inline"), partial);
  auto message = inlineToastMessage(&shown);
  ASSERT_TRUE(message);
  EXPECT_EQ(message->kind, Kind::failure);
  EXPECT_FALSE(message->title.empty());
}

TEST(WorkspacesSettingsViewTest, TheWorkspaceInUseComesFirst) {
  auto a = [](const char* id) {
    CatalogAction action;
    action.id = ActionID(id);
    return action;
  };
  const std::vector<CatalogAction> list{a("w.1"), a("w.2"), a("w.3")};
  auto ids = [](const std::vector<CatalogAction>& l) {
    std::vector<std::string> out;
    for (const auto& x : l) out.push_back(x.id.rawValue());
    return out;
  };
  EXPECT_EQ(ids(WorkspaceListSection::orderedWorkspaces(list, "w.3")), (std::vector<std::string>{"w.3", "w.1", "w.2"}));
  EXPECT_EQ(ids(WorkspaceListSection::orderedWorkspaces(list, "w.1")), (std::vector<std::string>{"w.1", "w.2", "w.3"}));
  EXPECT_EQ(ids(WorkspaceListSection::orderedWorkspaces(list, std::nullopt)), (std::vector<std::string>{"w.1", "w.2", "w.3"}));
  EXPECT_EQ(ids(WorkspaceListSection::orderedWorkspaces(list, "w.9")), (std::vector<std::string>{"w.1", "w.2", "w.3"}));
  EXPECT_EQ(WorkspaceListSection::windowCountText(1), "1 window");
  EXPECT_EQ(WorkspaceListSection::windowCountText(0), "0 windows");
  EXPECT_EQ(WorkspaceListSection::windowCountText(12), "12 windows");
}

class WorkspacesPaneSaveTest : public WorkspaceSettingsTest {};

TEST_F(WorkspacesPaneSaveTest, SavingWithoutAccessibilityWarnsAndStoresNothing) {
  desktop.setAccessibilityTrusted(false);
  const auto before = catalogue().size();
  platform::spawn(loop, saveCurrentWindowsAsWorkspace(&router));
  loop.runUntilIdle();
  EXPECT_EQ(catalogue().size(), before);
  ASSERT_TRUE(router.pendingNotice());
  EXPECT_EQ(router.pendingNotice()->kind, Kind::warning);
  EXPECT_EQ(router.pendingNotice()->text, "Saving needs Accessibility access to read windows");
  EXPECT_EQ(router.pendingNotice()->host, std::nullopt);
}

}  // namespace
}  // namespace quillmere::testing
