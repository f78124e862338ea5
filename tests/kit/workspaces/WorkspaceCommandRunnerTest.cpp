// The workspace command runner on the simulated desktop with a real library: the refusal rule and the
// pre-emption of an automatic restore, save, the undo of a restore and of content changes, the commands
// that rewrite a workspace from the current windows, and the edits of stored workspaces.
#include <gtest/gtest.h>

#include "WorkspaceCommandsFixture.h"

namespace quillmere {
namespace {

using Refusal = WorkspaceApplyRefusal;
using Kind = WorkspacePositionUpdate::Kind;

// The two frames overlap, since the notes end at x 740 and the shell starts at x 600. Both fit the
// 1440 x 900 display, so nothing has to be clamped on a restore.
constexpr Rect kNotes{40, 60, 700, 500};
constexpr Rect kShell{600, 200, 600, 400};

class RunnerTest : public WorkspaceCommandsTest {
 protected:
  // Two applications with a window each, saved as "Desk".
  std::string desk() {
    // The launch order matters. The terminal starts last and so is in front, and a save stores the
    // front-most window first: slot 0 is the terminal's and slot 1 the editor's. Several tests
    // index the slots or name the front window on this ground.
    editor = app("com.example.editor", {{"Notes", kNotes}});
    terminal = app("com.example.terminal", {{"Shell", kShell}});
    return saveAll("Desk");
  }
  // A slot of an application that takes 30 s to launch, so that a restore of the workspace goes on.
  void addSlowSlot(const std::string& id) {
    // The application is installed but not launched, so a restore finds no window for the slot and
    // has to start it. With launchMissingApps set, that holds the run open for 30 simulated
    // seconds, time enough for a second command to meet it.
    sim::AppSpec slow;
    slow.bundleIdentifier = "com.example.slow";
    slow.launchDelay = platform::seconds(30);
    slow.windows.push_back(spec("Slow", {0, 24, 500, 400}));
    slow.activateOnLaunch = false;
    desktop.installApplication(slow);
    WorkspaceContent content = stored(id).content;
    content.slots.push_back(workspace_test::slot("com.example.slow"));
    content.launchMissingApps = true;
    // A failed ASSERT leaves this helper only, and the calling test goes on. The ASSERT macros
    // also need a function that returns void, which is why the helper hands nothing back.
    ASSERT_TRUE(WorkspaceLibrary::write(content, id));
    loop.runUntilIdle();
  }
  pid_t editor{0};
  pid_t terminal{0};
};

// Each row removes one more obstacle and leaves the later ones in place, so the expected value
// shows which check comes first. In the second row the switch is off, access is missing and a run
// is going on, yet the answer is "disabled".
TEST_F(RunnerTest, RefusalRuleTestsFeatureSwitchAccessibilityAndBusyInOrder) {
  struct Case {
    bool feature, on, ax, applying;
    std::optional<Refusal> expected;
  };
  const Case cases[] = {
      {false, false, false, true, Refusal::featureUnavailable},
      {true, false, false, true, Refusal::disabled},
      {true, true, false, true, Refusal::noAccessibility},
      {true, true, true, true, Refusal::busy},
      {true, true, true, false, std::nullopt},
  };
  for (const auto& c : cases) {
    featureAvailable = c.feature;
    enabled = c.on;
    trusted = c.ax;
    // The flag is set on the session directly, so "busy" is tested without a real run.
    // applyRefusal reads the session's state as well as the three gates.
    session.setIsApplying(c.applying);
    EXPECT_EQ(runner().applyRefusal(), c.expected) << c.feature << c.on << c.ax << c.applying;
  }
  // Left set, the flag would turn the "not found" below into "busy". Resetting it here keeps the
  // rest of the test independent of the order of the table.
  session.setIsApplying(false);

  // The rule comes before the lookup: a missing workspace with the switch off is "disabled".
  enabled = false;
  auto refused = apply("workspace.place.missing");
  EXPECT_EQ(std::get<Refusal>(refused), Refusal::disabled);
  enabled = true;
  refused = apply("workspace.place.missing");
  EXPECT_EQ(std::get<Refusal>(refused), Refusal::notFound);
  // The exact list also shows that the five direct calls of applyRefusal above logged no such
  // line: asking for the rule is silent, and a refused apply writes one line.
  EXPECT_EQ(infoLines("[Workspace] Apply"), (std::vector<std::string>{"[Workspace] Apply of workspace.place.missing refused: disabled",
                                                                      "[Workspace] Apply of workspace.place.missing refused: not found"}));
  // Each line names the runner's commands file and the apply operation, not the source that carries them.
  for (const auto& e : logger.history()) {
    // rfind with position 0 can match at the start of the message only, so this is a test for the
    // prefix.
    if (e.message.rfind("[Workspace] Apply", 0) != 0) continue;
    EXPECT_EQ(e.file, "WorkspaceCommands") << e.message;
    EXPECT_EQ(e.function, "apply(workspaceID:slotIDs:onlyWindowIDs:source:waitsForAppWindows:launchSlotIDs:)") << e.message;
  }
}

TEST_F(RunnerTest, UserApplyCancelsAnAutomaticRestoreAndWaitsForIt) {
  const std::string id = desk();
  addSlowSlot(id);

  platform::Promise<WorkspaceApplyCommandResult> automatic;
  auto automaticDone = automatic.future();
  // spawn starts the command and returns, and the result arrives through the promise. The two
  // empty optionals restrict neither slots nor windows. The source decides how the run is treated:
  // a display change counts as automatic and may be pre-empted.
  platform::spawn(loop, runner().apply(id, std::nullopt, std::nullopt, TriggerSource::displayTopologyChange, false), automatic);
  // One second takes the run past its start but far from the end of the 30 s launch, so the engine
  // still has an active run for the commands below to collide with.
  loop.advance(platform::seconds(1));
  ASSERT_TRUE(engine().active());

  // Another automatic restore is refused at once and cancels nothing.
  auto second = apply(id, TriggerSource::workspaceAutomation);
  EXPECT_EQ(std::get<Refusal>(second), Refusal::busy);
  EXPECT_FALSE(engine().active()->progress->isCancelled.peek());

  // Time is the loop's simulated uptime, so the limits below do not depend on the speed of the
  // machine.
  const double before = platform::toSeconds(loop.uptime());
  platform::Promise<WorkspaceApplyCommandResult> userPromise;
  auto userDone = userPromise.future();
  platform::spawn(loop, runner().apply(id, std::nullopt, std::nullopt, TriggerSource::menuBar, false), userPromise);
  // The user's command waits until the cancelled run has ended, so the automatic future must be
  // ready first. About 29 s of the launch were left; an end within 2 s can come only from the
  // cancellation.
  loop.advanceUntil([&] { return automaticDone.ready(); }, platform::seconds(5));
  ASSERT_TRUE(automaticDone.ready()) << "the automatic run ended first";
  EXPECT_LT(platform::toSeconds(loop.uptime()) - before, 2.0);
  // The user's own restore launches the slow application too, and 60 s leaves room for its 30 s.
  loop.advanceUntil([&] { return userDone.ready(); }, platform::seconds(60));
  ASSERT_TRUE(userDone.ready());
  const auto user = userDone.get();
  EXPECT_TRUE(std::get<WorkspaceApplyReport>(automaticDone.get()).wasCancelled);
  ASSERT_TRUE(std::holds_alternative<WorkspaceApplyReport>(user));
  EXPECT_FALSE(std::get<WorkspaceApplyReport>(user).wasCancelled);
  // Three restores were asked for: one automatic and cancelled, one automatic and refused, one
  // from the menu bar. The callback ran for the last only.
  EXPECT_EQ(explicitRestores, 1) << "only the user's restore tells the triggers";
}

TEST_F(RunnerTest, UserRestoreIsNeverCancelledByAnotherCommand) {
  const std::string id = desk();
  addSlowSlot(id);
  // The editor is moved off its saved place so that the restore has a visible effect. Without it
  // the final frame check would hold even if nothing had run.
  move(editor, {500, 400, 700, 500});
  platform::Promise<WorkspaceApplyCommandResult> first;
  auto firstDone = first.future();
  platform::spawn(loop, runner().apply(id, std::nullopt, std::nullopt, TriggerSource::menuBar, false), first);
  // The loop below goes on in steps of 1 ms and stops soon after the engine has a run, well before
  // the launch ends. Testing firstDone as well keeps it from spinning for ever if the run ends
  // without being seen.
  loop.runUntilIdle();
  while (!engine().active() && !firstDone.ready()) loop.advance(std::chrono::milliseconds(1));
  ASSERT_TRUE(engine().active());
  auto second = apply(id, TriggerSource::externalURL);
  EXPECT_EQ(std::get<Refusal>(second), Refusal::busy);
  // The optional that run returns is empty when the command did not finish, so this asserts only
  // that the undo answers while the restore is under way. That it took nothing back shows in the
  // last line: the notes are at kNotes, not at the 500, 400 they were moved to.
  auto undone = run(runner().undoLastOperation());
  ASSERT_TRUE(undone);
  loop.advanceUntil([&] { return firstDone.ready(); }, platform::seconds(60));
  ASSERT_TRUE(firstDone.ready());
  EXPECT_FALSE(std::get<WorkspaceApplyReport>(firstDone.get()).wasCancelled);
  EXPECT_EQ(frameOf(editor), kNotes);
}

// Follows one save after another in the same library, because the default name and the suggested
// shortcut both depend on what earlier saves have taken.
TEST_F(RunnerTest, SaveNamesTheWorkspaceBindsTheSuggestedShortcutAndMakesItCurrent) {
  editor = app("com.example.editor", {{"Notes", kNotes}});
  terminal = app("com.example.terminal", {{"Shell", kShell}, {"Hidden", {0, 24, 300, 300}}});
  // The second terminal window is minimized before the save, so three windows are open, two are
  // captured and one is counted under its reason.
  desktop.requestMinimized(windowNumber(terminal, 1), true);
  loop.runUntilIdle();
  // Another id is made current first, so that the check below proves the save replaces it and does
  // not merely fill an empty value.
  session.setCurrentWorkspaceID("workspace.place.other");

  auto saved = run(runner().save(WorkspaceCaptureScope::allApps(), std::nullopt));
  ASSERT_TRUE(saved);
  ASSERT_EQ(saved->kind, WorkspaceSaveResult::Kind::created);
  EXPECT_EQ(saved->capture.includedCount, 2);
  EXPECT_EQ(saved->capture.excludedByReason, (std::map<WorkspaceCaptureExclusionReason, std::int64_t>{{WorkspaceCaptureExclusionReason::minimized, 1}}));
  EXPECT_EQ(saved->capture.shortcut, (KeyboardShortcut{18, 0x1C0000})) << "control-option-command-1";
  EXPECT_EQ(saved->capture.desktopCount, 1);
  EXPECT_EQ(session.currentWorkspaceID().peek(), saved->workspaceID);
  const auto first = stored(saved->workspaceID);
  EXPECT_EQ(first.name, "Terminal + Editor") << "front-most first";
  EXPECT_EQ(first.content.slots.size(), 2u);

  // The default name is unique; a typed name is trimmed and kept even when taken.
  auto again = run(runner().save(WorkspaceCaptureScope::allApps(), std::string("   ")));
  // A name of blanks is empty after trimming and is treated like no name. The default "Terminal +
  // Editor" is taken by the first save, so a number is added.
  EXPECT_EQ(stored(again->workspaceID).name, "Terminal + Editor 2");
  // The first save bound key code 18, so the suggestion moves on to 19 with the same modifiers.
  EXPECT_EQ(again->capture.shortcut, (KeyboardShortcut{19, 0x1C0000}));
  // The application scope keeps the terminal's window out, which gives one included window. Unlike
  // a default name, a typed one gets no number when it exists already: workspaces are told apart
  // by id, not by name.
  auto typed = run(runner().save(WorkspaceCaptureScope::application("com.example.editor"), std::string("  Terminal + Editor \n")));
  EXPECT_EQ(stored(typed->workspaceID).name, "Terminal + Editor");
  EXPECT_EQ(typed->capture.includedCount, 1);
  // White space and newlines beyond ASCII go too: a no-break space, a line separator.
  auto unicode = run(runner().save(WorkspaceCaptureScope::application("com.example.editor"), std::string("\u00a0Desk\u2028")));
  // In UTF-8 both characters take more than one byte, so a trim that looks at single bytes would
  // leave them in the name.
  EXPECT_EQ(stored(unicode->workspaceID).name, "Desk");

  // Nothing to keep: the reasons in capture order, nothing written.
  desktop.requestMinimized(windowNumber(terminal, 0), true);
  loop.runUntilIdle();
  const auto names = WorkspaceLibrary::savedWorkspaceNames();
  auto empty = run(runner().save(WorkspaceCaptureScope::application("com.example.terminal"), std::nullopt));
  EXPECT_EQ(empty->kind, WorkspaceSaveResult::Kind::empty);
  // The list has an entry for each window left out, so the same reason appears twice. The map of a
  // successful save counts by reason instead.
  EXPECT_EQ(empty->excluded, (std::vector<WorkspaceCaptureExclusionReason>{WorkspaceCaptureExclusionReason::minimized,
                                                                           WorkspaceCaptureExclusionReason::minimized}));
  // The set of names is compared with the one read before the call, which shows that an empty
  // capture adds no workspace.
  EXPECT_EQ(WorkspaceLibrary::savedWorkspaceNames(), names);
}

TEST_F(RunnerTest, UndoOfARestorePutsWindowsBackAndSkipsThoseMovedSince) {
  const std::string id = desk();
  const Rect movedNotes{300, 300, 700, 500}, movedShell{100, 150, 600, 400};
  // Both windows leave their saved places, so the restore has two frames to write and its batch
  // holds two windows to put back.
  move(editor, movedNotes);
  move(terminal, movedShell);
  ASSERT_TRUE(std::holds_alternative<WorkspaceApplyReport>(apply(id)));
  EXPECT_EQ(frameOf(editor), kNotes);
  ASSERT_TRUE(runner().validUndoableOperation() && runner().validUndoableOperation()->restoreBatch());

  // The user moves the shell by 3 points after the restore: it is left where it is.
  move(terminal, {kShell.x() + 3, kShell.y(), kShell.width(), kShell.height()});
  auto undone = run(runner().undoLastOperation());
  ASSERT_TRUE(undone);
  const auto& outcome = std::get<WorkspaceUndoOutcome>(*undone);
  ASSERT_EQ(outcome.kind, WorkspaceUndoOutcome::Kind::restore);
  EXPECT_EQ(outcome.result.restoredCount, 1);
  // A skipped window is reported by application and title. It counts neither as restored nor as a
  // failed write, so the write result stays a success and no batch remains for another attempt.
  EXPECT_EQ(outcome.result.skipped, (std::vector<std::string>{"Terminal \u2014 Shell"}));
  EXPECT_EQ(outcome.result.windowWriteResult, WindowWriteResult::success);
  EXPECT_FALSE(outcome.result.remainingBatch);
  EXPECT_EQ(frameOf(editor), movedNotes);
  // With no remaining batch the session drops the operation, and the second undo below finds
  // nothing.
  EXPECT_FALSE(session.lastUndoable().peek());
  EXPECT_FALSE(session.isApplying().peek());

  auto nothing = run(runner().undoLastOperation());
  EXPECT_EQ(std::get<WorkspaceUndoRefusal>(*nothing), WorkspaceUndoRefusal::nothingToUndo());
  // The outer optional tells whether the command finished, the inner one is its answer.
  // undoLastRestore answers "nothing to undo" with an empty value, where undoLastOperation returns
  // a refusal.
  EXPECT_EQ(*run(runner().undoLastRestore()), std::nullopt);
}

TEST_F(RunnerTest, UndoOfARestoreIsRefusedLikeARestoreButAContentChangeIsNot) {
  const std::string id = desk();
  move(editor, {300, 300, 700, 500});
  apply(id);
  const auto held = session.lastUndoable().peek();
  // Two gates are closed at once; the reported reason is "disabled" because the undo of a restore
  // goes through the same ordered rule as a restore.
  enabled = false;
  trusted = false;
  auto refused = run(runner().undoLastOperation());
  EXPECT_EQ(std::get<WorkspaceUndoRefusal>(*refused), WorkspaceUndoRefusal::refusedBy(Refusal::disabled));
  EXPECT_EQ(session.lastUndoable().peek(), held) << "a refused undo keeps the batch";
  EXPECT_EQ(infoLines("[Workspace] Undo refused"), (std::vector<std::string>{"[Workspace] Undo refused: disabled"}));
  // The same refusal leaves this command as an exception, while undoLastOperation returns it as a
  // value. A caller of both has to handle both ways.
  EXPECT_THROW(run(runner().undoLastRestore()), WorkspaceUndoRefusal);

  // Update Positions replaces the batch; its undo only writes the library.
  enabled = true;
  trusted = true;
  // The terminal is still where the restore put it, so only the editor's slot differs from the
  // stored content and one slot is updated.
  move(editor, {200, 200, 700, 500});
  auto updated = run(runner().updateWorkspace(id, WorkspaceContentEditKind::updatePositions()));
  ASSERT_TRUE(updated && *updated);
  EXPECT_EQ((*updated)->updatedSlotCount, 1);
  EXPECT_FALSE((*updated)->change) << "the change is held by the session only";
  // The switch goes off again on purpose. The undo of the content change must succeed all the
  // same, because it moves no window and so does not pass the gate.
  enabled = false;
  // The content to return to is copied now, since a successful undo clears the operation that
  // holds it.
  const auto before = session.lastUndoable().peek()->positionsChange()->before;
  // The call gives an empty answer here even with the switch off: as no restore batch is held,
  // there is nothing to refuse. The next line checks that the content change was left in the
  // session.
  EXPECT_EQ(*run(runner().undoLastRestore()), std::nullopt) << "the link never undoes a content change";
  ASSERT_TRUE(session.lastUndoable().peek());
  auto undone = run(runner().undoLastOperation());
  EXPECT_EQ(std::get<WorkspaceUndoOutcome>(*undone), WorkspaceUndoOutcome::positions(id));
  EXPECT_EQ(stored(id).content, before);
  EXPECT_FALSE(session.lastUndoable().peek());
}

TEST_F(RunnerTest, AStaleContentChangeIsNotOfferedAndIsClearedByTheNextUndo) {
  const std::string id = desk();
  move(editor, {200, 200, 700, 500});
  run(runner().updateWorkspace(id, WorkspaceContentEditKind::updatePositions()));
  ASSERT_TRUE(runner().validUndoableOperation());
  // Edited again since: the change no longer describes the stored content.
  ASSERT_TRUE(runner().duplicate(id));
  WorkspaceContent content = stored(id).content;
  // Only a flag changes and no position does, yet the held change becomes invalid. Undoing it
  // would write back the whole earlier content and lose this edit.
  content.autoApplyOnTopologyMatch = true;
  ASSERT_TRUE(WorkspaceLibrary::write(content, id));
  loop.runUntilIdle();
  EXPECT_FALSE(runner().validUndoableOperation());
  auto refused = run(runner().undoLastOperation());
  EXPECT_EQ(std::get<WorkspaceUndoRefusal>(*refused), WorkspaceUndoRefusal::nothingToUndo());
  EXPECT_FALSE(session.lastUndoable().peek());
}

TEST_F(RunnerTest, UpdateOfOneWindowPosition) {
  const std::string id = desk();
  // The dereference takes the finished result and assumes the command ended in time. Each call
  // reads the windows anew, so the same lambda serves as the front window changes.
  auto front = [&] { return *run(runner().updateFrontWindowPosition(id)); };
  // The terminal is in front and where it was saved.
  EXPECT_EQ(front(), WorkspacePositionUpdate::alreadyInPlace("Terminal \u2014 Shell"));
  // A newly launched application comes to the front, so the command now looks at a window that no
  // slot describes. It reports the name and writes nothing.
  const pid_t other = app("com.example.viewer", {{"Photo", {10, 30, 300, 300}}});
  EXPECT_EQ(front(), WorkspacePositionUpdate::notInWorkspace("Viewer \u2014 Photo"));
  // Minimizing the viewer lets the terminal be the front window again without launching or
  // activating anything.
  desktop.requestMinimized(windowNumber(other), true);
  loop.runUntilIdle();
  move(terminal, {700, 300, 600, 400});
  const auto before = stored(id).content;
  // The second value says whether a display was added to the workspace. It is false here, as the
  // window stayed on the saved display.
  EXPECT_EQ(front(), WorkspacePositionUpdate::updated("Terminal \u2014 Shell", false)) << "a minimized window is not in front";
  EXPECT_NE(stored(id).content, before);
  ASSERT_TRUE(session.lastUndoable().peek()->positionsChange());
  EXPECT_EQ(session.lastUndoable().peek()->positionsChange()->kind, WorkspaceContentEditKind::updatePositions());

  // By slot: a slot without a running window, and the undo of the update.
  const UUID editorSlot = stored(id).content.slots.at(1).id;
  EXPECT_EQ(*run(runner().updateSlotPosition(id, UUID::random())), WorkspacePositionUpdate::noWindow());
  EXPECT_EQ(*run(runner().updateSlotPosition(id, editorSlot)), WorkspacePositionUpdate::alreadyInPlace("Editor \u2014 Notes"));
  // The two slot commands above wrote nothing, so the session still holds the terminal's update
  // and this undo takes back exactly that one.
  run(runner().undoLastOperation());
  EXPECT_EQ(stored(id).content, before);
  EXPECT_EQ(*run(runner().updateFrontWindowPosition("workspace.place.gone")), WorkspacePositionUpdate::failed());
}

TEST_F(RunnerTest, ANewDisplayIsAddedByTheUpdateOfOneWindow) {
  const std::string id = desk();
  desktop.addDisplay(Size{1920, 1080});
  loop.runUntilIdle();
  // An x of 1600 lies beyond the 1440 points of the first display, so the window is on the new
  // one, which the saved topology does not know yet.
  move(terminal, {1600, 200, 600, 400});
  EXPECT_EQ(*run(runner().updateFrontWindowPosition(id)), WorkspacePositionUpdate::updated("Terminal \u2014 Shell", true));
  EXPECT_EQ(stored(id).content.displayTopology->displays.size(), 2u);
}

TEST_F(RunnerTest, ReplaceWithCurrentWindowsKeepsTheWorkspaceAndIsUndone) {
  const std::string id = desk();
  WorkspaceContent content = stored(id).content;
  // The policy and the trigger are set to show that a replacement exchanges the slots and keeps
  // the settings around them.
  content.nonMemberPolicy = WorkspaceNonMemberPolicy::hide;
  content.triggers = std::set<WorkspaceTrigger>{WorkspaceTrigger::login};
  ASSERT_TRUE(WorkspaceLibrary::write(content, id));
  const auto before = stored(id).content;
  // Two more windows, one of them without a title, bring the number of capturable windows to four;
  // a missing title does not keep a window out.
  app("com.example.viewer", {{"Photo", {10, 30, 300, 300}}, {"", {400, 30, 300, 300}}});

  auto preview = run(runner().replacePreview(id));
  ASSERT_TRUE(preview && *preview);
  // The preview lists the slots that would go, front-most first, and the number that would come.
  // It writes nothing.
  EXPECT_EQ(**preview, (WorkspaceReplacePreview{{"Terminal \u2014 Shell", "Editor \u2014 Notes"}, 4}));
  auto replaced = run(runner().replaceWithCurrentWindows(id));
  ASSERT_TRUE(replaced && *replaced);
  WorkspaceUpdateResult expected;
  // Old slots are not matched with windows: Notes and Shell are open and were saved before, yet
  // the counts are two removed and four added, not two added.
  expected.addedSlotCount = 4;
  expected.removedSlotCount = 2;
  EXPECT_EQ(**replaced, expected);
  const auto after = stored(id);
  EXPECT_EQ(after.name, "Desk");
  EXPECT_EQ(after.content.slots.size(), 4u);
  EXPECT_EQ(after.content.nonMemberPolicy, WorkspaceNonMemberPolicy::hide);
  EXPECT_EQ(after.content.triggers, content.triggers);
  EXPECT_EQ(session.lastUndoable().peek()->positionsChange()->kind, WorkspaceContentEditKind::replaceAll());
  run(runner().undoLastOperation());
  EXPECT_EQ(stored(id).content, before);

  // Nothing to capture: the workspace is never emptied.
  for (const auto* w : desktop.windows()) desktop.requestMinimized(w->number, true);
  loop.runUntilIdle();
  EXPECT_EQ((*run(runner().replacePreview(id)))->addedCount, 0);
  // An empty answer means that nothing was written. The preview still answers in this state, with
  // a count of 0, so a caller can tell beforehand.
  EXPECT_EQ(*run(runner().replaceWithCurrentWindows(id)), std::nullopt);
  EXPECT_EQ(stored(id).content, before);
}

TEST_F(RunnerTest, CommandsThatNeedTheWindowsWriteNothingWhenTheyCannotBeRead) {
  const std::string id = desk();
  // The editor has really moved, so an update that accepted a partial reading would have something
  // to write. Without this move the unchanged content would prove nothing.
  move(editor, {200, 200, 700, 500});
  const auto before = stored(id).content;
  // One application does not answer within the read's time limit.
  desktop.setApplicationFaults(terminal, sim::AppFaults{.answersAccessibility = false});
  loop.runUntilIdle();
  EXPECT_EQ(*run(runner().updateWorkspace(id, WorkspaceContentEditKind::updatePositions())), std::nullopt);
  EXPECT_EQ(*run(runner().updateFrontWindowPosition(id)), WorkspacePositionUpdate::failed());
  EXPECT_EQ(*run(runner().replaceWithCurrentWindows(id)), std::nullopt);
  // The result is "failed" and not "empty": windows that could not be read are kept apart from a
  // desktop with nothing to save.
  EXPECT_EQ(run(runner().save(WorkspaceCaptureScope::allApps(), std::nullopt))->kind, WorkspaceSaveResult::Kind::failed);
  EXPECT_EQ(stored(id).content, before);
  EXPECT_FALSE(session.lastUndoable().peek());
}

TEST_F(RunnerTest, EditCommands) {
  const std::string id = desk();
  const auto slots = stored(id).content.slots;

  // One slot removed and put back by its record's inverse.
  auto record = runner().removeSlot(id, slots[1].id);
  ASSERT_TRUE(record);
  // The inverse carries the whole slot and its old index, so inserting it restores the order as
  // well as the slot.
  EXPECT_EQ(record->inverse, WorkspaceSlotEdit::insert(slots[1], 1));
  EXPECT_TRUE(runner().applySlotEdits(id, {record->inverse}));
  EXPECT_EQ(stored(id).content.slots, slots);
  EXPECT_FALSE(runner().applySlotEdits(id, {record->inverse})) << "the slot is back: nothing changes";
  EXPECT_FALSE(runner().removeSlot(id, UUID::random()));

  // Placement clamped to the unit square; the same placement again writes nothing.
  auto placed = runner().placeSlot(id, slots[0].id, std::nullopt, std::nullopt, NormalizedRect(-0.2, 0.1, 0.5, 0.5));
  ASSERT_TRUE(placed);
  // The rectangle is cut at the edge, not shifted: it ran from -0.2 to 0.3, so x becomes 0 and the
  // width 0.3. The height of 0.5 fits and stays.
  EXPECT_EQ(stored(id).content.slots[0].frameFraction, NormalizedRect(0, 0.1, 0.3, 0.5));
  // The recorded frame described the old placement and is dropped with it. The inverse brings it
  // back, as the comparison of all slots below shows.
  EXPECT_FALSE(stored(id).content.slots[0].recordedFrame);
  EXPECT_FALSE(runner().placeSlot(id, slots[0].id, std::nullopt, std::nullopt, NormalizedRect(0, 0.1, 0.3, 0.5)));
  // A rectangle that starts at 1.2 lies wholly outside the unit square. Nothing is left of it
  // after the cut, so the placement is refused.
  EXPECT_FALSE(runner().placeSlot(id, slots[0].id, std::nullopt, std::nullopt, NormalizedRect(1.2, 0, 0.5, 0.5)));
  EXPECT_FALSE(runner().placeSlot(id, slots[0].id, 1, std::nullopt, NormalizedRect(0, 0, 0.5, 0.5))) << "one saved display";
  EXPECT_TRUE(runner().applySlotEdits(id, {placed->inverse}));
  EXPECT_EQ(stored(id).content.slots, slots);

  // A desktop's slots removed, then reverted once.
  auto removed = runner().removeSlots(id, {slots[0].id, slots[1].id}, 2);
  ASSERT_TRUE(removed);
  EXPECT_EQ(removed->removedSlotCount, 2);
  ASSERT_TRUE(removed->change);
  // The 2 is the desktop number passed to removeSlots, not the number of slots, which happens to
  // be 2 as well.
  EXPECT_EQ(removed->change->kind, WorkspaceContentEditKind::removeDesktopWindows(2));
  // The change is both returned and held by the session, so it can be undone by revert or by the
  // general undo. The result of updateWorkspace leaves its own change empty.
  EXPECT_EQ(session.lastUndoable().peek(), WorkspaceUndoableOperation::positions(*removed->change));
  EXPECT_FALSE(runner().removeSlots(id, {}, 2));
  EXPECT_TRUE(runner().revert(*removed->change));
  EXPECT_FALSE(session.lastUndoable().peek());
  // A second revert finds the stored content already as wanted and reports success. applySlotEdits
  // differs: it returns false when nothing changes.
  EXPECT_TRUE(runner().revert(*removed->change)) << "already undone";
  EXPECT_EQ(stored(id).content.slots, slots);

  // New and copied workspaces.
  auto empty = runner().createEmptyWorkspace(std::string("  "));
  ASSERT_TRUE(empty);
  EXPECT_EQ(stored(*empty).name, "Untitled Workspace");
  EXPECT_TRUE(stored(*empty).content.slots.empty());
  // An empty workspace still records the displays present when it is created, so slots placed
  // later have a display to refer to.
  EXPECT_EQ(stored(*empty).content.displayTopology->displays.size(), 1u);
  EXPECT_EQ(stored(*runner().createEmptyWorkspace(std::string("Desk"))).name, "Desk");
  WorkspaceContent content = stored(id).content;
  // Both ways of automatic restoring are switched on in the original, so that their absence in the
  // copy is a result and not a default.
  content.autoApplyOnTopologyMatch = true;
  content.triggers = std::set<WorkspaceTrigger>{WorkspaceTrigger::login};
  ASSERT_TRUE(WorkspaceLibrary::write(content, id));
  auto copy = runner().duplicate(id);
  ASSERT_TRUE(copy);
  const auto copied = stored(*copy);
  EXPECT_EQ(copied.name, "Desk copy");
  EXPECT_FALSE(copied.content.autoApplyOnTopologyMatch);
  EXPECT_FALSE(copied.content.triggers);
  ASSERT_EQ(copied.content.slots.size(), 2u);
  // The copied slots get ids of their own, so an edit addressed by slot id cannot mean a slot of
  // both workspaces.
  EXPECT_NE(copied.content.slots[0].id, slots[0].id);
  EXPECT_EQ(copied.content.slots[0].app, slots[0].app);
  EXPECT_FALSE(runner().duplicate("workspace.place.gone"));
}

// With no earlier report there are no failed slots to repeat. The command answers with an empty
// report for the workspace, not with a refusal, and it does not count as a restore by the user.
TEST_F(RunnerTest, RetryWithoutAReportRunsNothing) {
  const std::string id = desk();
  auto retried = run(runner().retryFailed(id, TriggerSource::settingsPane));
  ASSERT_TRUE(retried);
  const auto& report = std::get<WorkspaceApplyReport>(*retried);
  EXPECT_EQ(report.workspaceID, id);
  EXPECT_TRUE(report.slots.empty());
  EXPECT_FALSE(session.isApplying().peek());
  EXPECT_EQ(explicitRestores, 0);
}

}  // namespace
}  // namespace quillmere
