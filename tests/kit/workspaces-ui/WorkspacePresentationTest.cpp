// The workspace presentation helpers: restore switches, the hand-over plan, desktop rows and their
// titles, names, the workspace write with its failure notice, and the automatic name.
#include "kit/workspaces-ui/WorkspacePresentation.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "tests/kit/workspaces-ui/WorkspaceSettingsFixture.h"

namespace quillmere::testing {
namespace {

using T = WorkspaceTrigger;
using Row = WorkspaceDesktopPresentation::Row;

// The displays switch follows autoApplyOnTopologyMatch alone, while wake and login are read from
// the trigger set, where an absent set means both are off.
TEST(WorkspacePresentationTest, SwitchesReadTheirKinds) {
  struct Case {
    bool autoApply;
    std::optional<std::set<T>> triggers;
    bool displays, wake, login;
  };
  // In the last row login turns on its own switch and appLaunch turns on none, so a trigger
  // without a switch must not leak into the three results.
  const Case cases[] = {
      {false, std::nullopt, false, false, false},
      {false, std::set{T::displayConfiguration}, false, false, false},  // displays reads the flag only
      {true, std::nullopt, true, false, false},
      {false, std::set{T::unlock}, false, true, false},
      {false, std::set{T::login, T::appLaunch}, false, false, true},
  };
  for (const auto& c : cases) {
    WorkspaceContent content;
    content.autoApplyOnTopologyMatch = c.autoApply;
    content.triggers = c.triggers;
    EXPECT_EQ(isRestoreSwitchOn(&content, WorkspaceRestoreSwitch::displays), c.displays);
    EXPECT_EQ(isRestoreSwitchOn(&content, WorkspaceRestoreSwitch::wake), c.wake);
    EXPECT_EQ(isRestoreSwitchOn(&content, WorkspaceRestoreSwitch::login), c.login);
  }
  // A null content pointer is a valid argument and reads as off. Raw values match by exact case,
  // so "Wake" gives no switch.
  EXPECT_FALSE(isRestoreSwitchOn(nullptr, WorkspaceRestoreSwitch::displays));
  EXPECT_EQ(WorkspaceRestoreSwitches::fromRawValue("wake"), WorkspaceRestoreSwitch::wake);
  EXPECT_EQ(WorkspaceRestoreSwitches::fromRawValue("Wake"), std::nullopt);
}

// Plans are compared as ordered lists, so every switch-off has to come before the switch-on of
// "W".
TEST(WorkspacePresentationTest, HandOverPlanTurnsTheOthersOffFirstOnlyWhenConfirmed) {
  using Plan = std::vector<std::pair<std::string, bool>>;
  struct Case {
    std::vector<std::string> others;
    std::optional<bool> confirmed;
    Plan plan;
  };
  // "W" among the others is skipped: {"A", "W", "B"} confirmed gives A off, B off, W on. With "W"
  // as the only other there is nobody to turn off, so even a refusal leaves the plan at W on. With
  // a real other, a refusal and a missing answer both give an empty plan, which leaves "W" off
  // too.
  const Case cases[] = {
      {{}, std::nullopt, {{"W", true}}},
      {{"W"}, false, {{"W", true}}},
      {{"A", "W", "B"}, true, {{"A", false}, {"B", false}, {"W", true}}},
      {{"A"}, false, {}},
      {{"A"}, std::nullopt, {}},
  };
  for (const auto& c : cases) EXPECT_EQ(restoreHandOverPlan("W", c.others, c.confirmed), c.plan);
}

// Builds a slot with a predictable id: n fills the last twelve digits, so slot(3, ...) ends in
// 000000000003. Each n within one content must differ, or the id sets compared below would
// collapse.
WorkspaceSlot slot(int n, std::optional<std::int64_t> desktop, std::int64_t display = 0, bool fullScreen = false,
                   std::optional<std::string> app = std::nullopt) {
  WorkspaceSlot s;
  char text[40];
  std::snprintf(text, sizeof text, "00000000-0000-4000-8000-%012d", n);
  s.id = UUID::parse(text).value();
  s.displayIndex = display;
  // The first field is the same for every slot, so only the ordinal tells desktops apart.
  if (desktop) s.desktop = WorkspaceDesktop{"d", *desktop};
  if (fullScreen) s.isFullScreen = true;
  s.app.fallbackName = std::move(app);
  return s;
}

TEST(WorkspacePresentationTest, DesktopRowsAndTheirTitles) {
  struct Case {
    const char* name;
    std::vector<WorkspaceSlot> slots;
    std::vector<std::string> titles;
  };
  // Rows appear when one display has several desktops or there is a full-screen window. Ordinals 1
  // and 2 on separate displays therefore give none. A lone desktop beside a full-screen window is
  // titled without its number. App names are trimmed, and a blank one leaves just "Full Screen".
  // In the display-order case slot 2 on display 0 comes first, then slots 1 and 3 in their content
  // order.
  const Case cases[] = {
      {"two desktops of one display, a slot without one", {slot(1, 2), slot(2, 3), slot(3, std::nullopt)}, {"Desktop 2", "Desktop 3"}},
      {"ordinals below 1 count as 1", {slot(1, 0), slot(2, 2)}, {"Desktop 1", "Desktop 2"}},
      {"one desktop on each of two displays", {slot(1, 1, 0), slot(2, 2, 1)}, {}},
      {"one desktop and a full-screen window", {slot(1, 1), slot(2, std::nullopt, 0, true, " Mail ")}, {"Desktop", "Mail \u00B7 Full Screen"}},
      {"only full-screen windows, by display then order",
       {slot(1, std::nullopt, 1, true, "B"), slot(2, std::nullopt, 0, true, "  "), slot(3, std::nullopt, 1, true, "C")},
       {"Full Screen", "B \u00B7 Full Screen", "C \u00B7 Full Screen"}},
      {"nothing", {}, {}},
  };
  for (const auto& c : cases) {
    WorkspaceContent content;
    content.slots = c.slots;
    std::vector<std::string> titles;
    for (const auto& row : WorkspaceDesktopPresentation::rows(content)) titles.push_back(row.title());
    EXPECT_EQ(titles, c.titles) << c.name;
  }

  // Desktop 3 is used on displays 0 and 1 but makes a single row, so the five slots give three
  // rows: desktop 2, desktop 3 and the full-screen window.
  WorkspaceContent content;
  content.slots = {slot(1, 2), slot(2, 3), slot(3, std::nullopt), slot(4, 3, 1), slot(5, std::nullopt, 0, true)};
  const auto rows = WorkspaceDesktopPresentation::rows(content);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_TRUE(rows[0].isFirst);
  EXPECT_FALSE(rows[1].isFirst);
  EXPECT_EQ(rows[2].id(), Row::ID::fullScreen(content.slots[4].id));
  // Slot 3 has no desktop and is counted with the first one, 2. Slot 5 has none either, but as a
  // full-screen window it stays out. Desktop 3 gathers its slots from both displays.
  EXPECT_EQ(WorkspaceDesktopPresentation::slotIDs(2, content), (std::set<UUID>{content.slots[0].id, content.slots[2].id}));
  EXPECT_EQ(WorkspaceDesktopPresentation::slotIDs(3, content), (std::set<UUID>{content.slots[1].id, content.slots[3].id}));
  EXPECT_TRUE(WorkspaceDesktopPresentation::slotIDs(7, content).empty());
  EXPECT_EQ(WorkspaceDesktopPresentation::desktopOrdinals(content), (std::vector<std::int64_t>{2, 3}));
  // One desktop yields no ordinals, even though the full-screen window beside it would make rows
  // appear.
  content.slots = {slot(1, 1), slot(2, std::nullopt, 0, true)};
  EXPECT_TRUE(WorkspaceDesktopPresentation::desktopOrdinals(content).empty());
}

// Only a truly empty name gets the placeholder; three spaces are shown as they are. A rename is
// trimmed first, and gives no value when the result is empty or equals the current name.
TEST(WorkspacePresentationTest, NamesAndRenames) {
  EXPECT_EQ(displayName(StoredWorkspace{"w", "", {}}), "Untitled Workspace");
  EXPECT_EQ(displayName(StoredWorkspace{"w", "   ", {}}), "   ");
  EXPECT_EQ(renamedWorkspaceName("  Work \n", "Work"), std::nullopt);
  EXPECT_EQ(renamedWorkspaceName(" \t", "Work"), std::nullopt);
  EXPECT_EQ(renamedWorkspaceName(" Studio ", "Work"), "Studio");
  EXPECT_EQ(workspaceNonMemberPolicyMenuGroups().size(), 2u);
  EXPECT_EQ(workspaceNonMemberPolicyMenuGroups()[1], std::vector<WorkspaceNonMemberPolicy>{WorkspaceNonMemberPolicy::quit});
}

class WorkspaceWriteTest : public WorkspaceSettingsTest {};

TEST_F(WorkspaceWriteTest, MutateWritesOnlyAChangedWorkspaceAndReportsAFailureOnce) {
  const std::string id = save("W", onMainDisplay(false));
  int writes = 0;
  // This write only counts its calls and stores nothing, so the library keeps its content for the
  // steps that follow.
  const WorkspaceContentWrite counting = [&](const ActionID&, const WorkspaceContent&) { ++writes; };
  // The flag is already false, so the edit leaves the content equal and no write follows. The next
  // call does ask for a change, but its action is a layout placement and holds no workspace to
  // edit.
  mutate(action(id), router, counting, [](WorkspaceContent& c) { c.autoApplyOnTopologyMatch = false; });
  mutate(CatalogAction{ActionID("layout.place.preset.leftHalf"), "Left", CatalogActionContent(), 0, 0}, router, counting,
         [](WorkspaceContent& c) { c.autoApplyOnTopologyMatch = true; });
  EXPECT_EQ(writes, 0);

  mutate(action(id), router, libraryWorkspaceWrite(), [](WorkspaceContent& c) { c.launchMissingApps = true; });
  loop.runUntilIdle();
  EXPECT_EQ(stored(id).launchMissingApps, true);
  // No notice may be pending here, otherwise the one checked after the failing write could be left
  // over from this successful one.
  EXPECT_EQ(router.pendingNotice(), std::nullopt);

  // The exception must not escape mutate: its text ends up in the log line and a failure notice
  // goes to the router. The edit never reaches the library, so the stored flag is still false at
  // the end.
  mutate(action(id), router, [](const ActionID&, const WorkspaceContent&) { throw std::runtime_error("disk full"); },
         [](WorkspaceContent& c) { c.autoApplyOnTopologyMatch = true; });
  EXPECT_EQ(loggedCount("updateWorkspace failed for " + id + ": disk full"), 1);
  for (const auto& e : logger.history()) {
    if (e.message.rfind("updateWorkspace failed for ", 0) == 0) {
      EXPECT_EQ(e.function, "mutate(_:router:write:_:)");
    }
  }
  ASSERT_TRUE(router.pendingNotice());
  EXPECT_EQ(router.pendingNotice()->kind, InlineToastMessage::Kind::failure);
  EXPECT_FALSE(stored(id).autoApplyOnTopologyMatch);
}

// "Editor" is already taken by the second workspace, so the first gets "Editor 2". Applying the
// name also clears the automaticName flag, which is why a second call returns nothing instead of
// renaming again. An unknown id returns nothing as well.
TEST_F(WorkspaceWriteTest, TheAutomaticNameIsGivenOnce) {
  WorkspaceContent content = onMainDisplay(false);
  content.automaticName = true;
  const std::string id = save("Untitled", content);
  save("Editor", onMainDisplay(false));
  EXPECT_EQ(applyAutomaticName(id), "Editor 2");
  loop.runUntilIdle();
  EXPECT_EQ(WorkspaceLibrary::storedWorkspaceSnapshot(id)->name, "Editor 2");
  EXPECT_EQ(stored(id).automaticName, std::nullopt);
  EXPECT_EQ(applyAutomaticName(id), std::nullopt);
  EXPECT_EQ(applyAutomaticName("workspace.place.missing"), std::nullopt);
}

}  // namespace
}  // namespace quillmere::testing
