// The toasts of the workspace commands: a save from the menu bar, Update Positions, the update of one window, and the undo of the
// last workspace operation.
#include <gtest/gtest.h>

#include "kit/overlays/RuntimeToastContent.h"

namespace quillmere {
namespace {

using Kind = RuntimeToastContent::Kind;
using Content = RuntimeToastContent;
using Undo = std::optional<std::variant<WorkspaceUndoRefusal, WorkspaceUndoResult>>;

// Expected values are whole contents, so a stray second line, target or hint fails a case just as
// a wrong kind does. An absent result stands for an update that failed, and then the name is used
// for the message.
TEST(RuntimeToastWorkspaceCommands, UpdatePositions) {
  EXPECT_EQ(Content::updatePositionsResult(std::nullopt, "Desk"), Content(Kind::failed, "Couldn\u2019t update \u201CDesk\u201D; try again"));
  WorkspaceUpdateResult r;
  r.updatedSlotCount = 2;
  r.addedSlotCount = 5;  // never shown
  EXPECT_EQ(Content::updatePositionsResult(r, "Desk"), Content(Kind::done, "Updated 2 positions"));
  r.updatedSlotCount = 0;
  // The same result is reused, so addedSlotCount is still 5 and must still not appear. Each count
  // becomes one note, in a fixed order and joined by middle dots, with singular and plural by its
  // number: 3 windows, 1 open window, 2 layouts. With these notes the toast turns partial and
  // still states the 0 updates.
  r.unmatchedSlotCount = 3;
  r.unaddedWindowCount = 1;
  r.replacedPlacementCount = 2;
  EXPECT_EQ(Content::updatePositionsResult(r, "Desk"),
            Content(Kind::partial, "Updated 0 positions",
                    "3 windows not open; saved positions kept \u00B7 1 open window not in this workspace was not added \u00B7 "
                    "2 layouts replaced by saved positions"));
}

TEST(RuntimeToastWorkspaceCommands, UpdateOfOneWindow) {
  using U = WorkspacePositionUpdate;
  // Only an update that was made is done. A window already in place or outside the workspace is
  // partial, while no window and a failed update are failed. The flag given to updated() tells
  // that the display was added to the workspace, which earns a second line.
  const std::pair<U, Content> cases[] = {
      {U::updated("Mail \u2014 Inbox", false), Content(Kind::done, "Updated the position of \u201CMail \u2014 Inbox\u201D")},
      {U::updated("Mail", true), Content(Kind::done, "Updated the position of \u201CMail\u201D", "Added this display to \u201CDesk\u201D")},
      {U::alreadyInPlace("Mail"), Content(Kind::partial, "\u201CMail\u201D is already at its saved position")},
      {U::notInWorkspace("Notes"), Content(Kind::partial, "\u201CNotes\u201D isn\u2019t in \u201CDesk\u201D; use Add Current Windows")},
      {U::noWindow(), Content(Kind::failed, "No window to update")},
      {U::failed(), Content(Kind::failed, "Couldn\u2019t update \u201CDesk\u201D; try again")},
  };
  // The kind's name is printed on failure, since the loop alone would not tell which case it was.
  for (const auto& [update, expected] : cases) EXPECT_EQ(Content::updateOnePositionResult(update, "Desk"), expected) << rawName(update.kind);
}

TEST(RuntimeToastWorkspaceCommands, UndoOfTheLastOperation) {
  // No outcome at all gives no toast, whereas having nothing to undo is a refusal that the user is
  // told about.
  EXPECT_EQ(Content::workspaceUndoResult(std::nullopt), std::nullopt);
  EXPECT_EQ(Content::workspaceUndoResult(Undo(WorkspaceUndoRefusal::nothingToUndo())), Content(Kind::failed, "Nothing to undo"));
  // The text of such a refusal belongs to the refusal itself, so the expected line is asked from
  // it and not written out again.
  EXPECT_EQ(Content::workspaceUndoResult(Undo(WorkspaceUndoRefusal::refusedBy(WorkspaceApplyRefusal::noAccessibility))),
            Content(Kind::failed, WorkspaceApplyRefusal(WorkspaceApplyRefusal::noAccessibility).localizedMessage()));

  // Each result from here on is a copy of the one before with one more thing set, so a changed
  // toast comes from that one thing.
  WorkspaceUndoResult clean;
  clean.restoredCount = 3;
  EXPECT_EQ(Content::workspaceUndoResult(Undo(clean)), std::nullopt) << "a clean undo says nothing";
  auto launched = clean;
  launched.launchedAppNames = {"Mail"};
  EXPECT_EQ(Content::workspaceUndoResult(Undo(launched)), Content(Kind::done, "Apps opened by this restore stay open: Mail"));
  auto skipped = launched;
  // Skipped windows take over the first line and make the toast partial, and the note on opened
  // apps moves to the second. Only two of the skipped are named there: "Terminal" is left out,
  // though the first line still counts all 3.
  skipped.skipped = {"Notes \u2014 A", "Notes \u2014 B", "Terminal"};
  EXPECT_EQ(Content::workspaceUndoResult(Undo(skipped)),
            Content(Kind::partial, "3 windows were left where you moved them",
                    "Apps opened by this restore stay open: Mail \u00B7 Notes \u2014 A \u00B7 Notes \u2014 B"));

  // A write refusal reports as a window action's would: permissions first, nothing for a missing script.
  struct Case {
    WindowWriteResult write;
    std::optional<Content> expected;
  };
  const Case cases[] = {
      {WindowWriteResult::automationNotPermitted, Content::automationOff()},
      {WindowWriteResult::accessibilityNotPermitted, Content::accessibilityOff()},
      {WindowWriteResult::failed, Content(Kind::failed, Content::windowFailedLine())},
      {WindowWriteResult::sessionUnavailable, Content(Kind::failed, Content::windowFailedLine())},
      {WindowWriteResult::scriptMissing, std::nullopt},
      {WindowWriteResult::superseded, std::nullopt},
  };
  for (const auto& c : cases) {
    // Starts from the result with skipped windows and an opened app, to show that the write result
    // is decided first: even the two silent refusals suppress those notes.
    auto refused = skipped;
    refused.windowWriteResult = c.write;
    EXPECT_EQ(Content::workspaceUndoResult(Undo(refused)), c.expected) << c.write.name();
  }
}

TEST(RuntimeToastWorkspaceCommands, SaveFromTheMenuBar) {
  using Reason = WorkspaceCaptureExclusionReason;
  using Target = Content::OpenTarget;
  WorkspaceSaveResult created;
  created.kind = WorkspaceSaveResult::Kind::created;
  created.workspaceID = "ws-1";
  created.capture.includedCount = 1;
  auto onDesktops = created;
  onDesktops.capture.includedCount = 4;
  onDesktops.capture.desktopCount = 2;
  onDesktops.capture.spansDesktops = true;
  // Only the minimized windows are reported. The 3 of the other reason appear neither in the list
  // nor in the count, so the toast says 2 and not 5.
  onDesktops.capture.excludedByReason = {{Reason::minimized, 2}, {Reason::notStandard, 3}};
  WorkspaceSaveResult empty;
  empty.kind = WorkspaceSaveResult::Kind::empty;
  // Here each entry stands for a window, unlike the counts by reason above: one entry reads as "1
  // window not included: 1 minimized".
  empty.excluded = {Reason::minimized};
  // The kind is left as it was made, which must already read as a failure.
  WorkspaceSaveResult failed;
  failed.message = "disk full";
  struct Case {
    const char* name;
    WorkspaceSaveResult result;
    std::optional<std::string> shortcut;
    Content expected;
  };
  // A shortcut is appended to the first line, after the name. Both saved cases lead to the new
  // workspace by its id; the empty and the failed save have nothing to open and so carry no target
  // or hint.
  const Case cases[] = {
      {"created", created, std::nullopt,
       Content(Kind::done, "Saved \u201CDesk\u201D", "Saved 1 window", Target::workspace("ws-1"), "Click to view")},
      {"with shortcut and left-out windows", onDesktops, "\u2325\u2318D",
       Content(Kind::done, "Saved \u201CDesk\u201D \u00B7 \u2325\u2318D",
               "Saved 4 windows on 2 desktops \u00B7 2 windows not included: 2 minimized", Target::workspace("ws-1"),
               "Click to view")},
      {"empty", empty, std::nullopt, Content(Kind::partial, "No windows to save. 1 window not included: 1 minimized")},
      {"failed: its message stays out", failed, std::nullopt, Content(Kind::failed, "Couldn\u2019t save the workspace; try again")},
  };
  for (const auto& c : cases) EXPECT_EQ(Content::workspaceSaved(c.result, "Desk", c.shortcut), c.expected) << c.name;
}

}  // namespace
}  // namespace quillmere
