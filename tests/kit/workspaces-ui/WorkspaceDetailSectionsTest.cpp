// The detail pane's last-restore and arrangement sections over a real library and command runner: when the
// last-restore section shows, its counts, its retry and its refusal, the other-apps row; the arrangement
// header's badge, the edit button's enabling and the editor it opens; a desktop's windows removed with one
// undo through the toast and the window's undo stack, and the undo refused once the workspace changed again.
#include <gtest/gtest.h>

#include "kit/workspaces-ui/WorkspaceArrangementSection.h"
#include "kit/workspaces-ui/WorkspaceLastRestoreSection.h"
#include "kit/workspaces-ui/WorkspaceOnScreenEditor.h"
#include "kit/workspaces/WorkspaceSpacesService.h"
#include "platform/ui/Node.h"
#include "platform/ui/Views.h"
#include "tests/kit/workspaces-ui/WorkspaceDetailFixture.h"

namespace quillmere::testing {
namespace {

namespace ui = platform::ui;
using Report = WorkspaceApplyReport;
using Last = WorkspaceLastRestoreSection;
using Arrangement = WorkspaceArrangementSection;

// Builds the result for the slot numbered n. The id comes from WorkspaceDetailTest::slot, which
// derives it from n alone, so the display and frame passed here do not matter and the result
// matches a saved slot(n, ...) wherever that one lies.
Report::SlotResult result(std::uint8_t n, Report::Status status, std::int64_t placed, std::int64_t target) {
  Report::SlotResult r;
  r.slotID = WorkspaceDetailTest::slot(n, 0, {}).id;
  r.status = status;
  r.placedWindowCount = placed;
  r.targetWindowCount = target;
  return r;
}

// Without the second argument the report has no summary of other apps, which the sections below
// must treat as nothing to tell about them.
Report report(std::vector<Report::SlotResult> slots, std::optional<Report::NonMemberSummary> nonMembers = std::nullopt) {
  Report r;
  r.slots = std::move(slots);
  r.nonMembers = std::move(nonMembers);
  return r;
}

// Compares the whole hint, not a part of it, over every element of the tree, so a changed wording
// of a help text fails the tests that look for it.
bool hasHint(const ui::AXElement& tree, const std::string& hint) {
  for (const auto* e : tree.all())
    if (e->hint == hint) return true;
  return false;
}

class DetailSectionsTest : public WorkspaceDetailTest {
 protected:
  ui::View form(std::vector<ui::View> sections) { return ui::Form(std::move(sections)); }
  // Reading leaves the notice pending: the tests call this several times after one action and
  // expect the same notice each time.
  std::optional<WorkspaceSettingsRouter::Notice> notice() { return router.pendingNotice(); }
  // Only the workspace and the router are filled in; a test that wants the width callback sets it
  // on the result. The router is the fixture's own and is merely pointed to.
  Arrangement::Inputs inputs(const std::string& id) {
    Arrangement::Inputs in;
    in.workspace = action(id);
    in.router = &router;
    return in;
  }
};

TEST_F(DetailSectionsTest, TheLastRestoreSectionShowsAfterAFailureOrADeclinedQuit) {
  const std::string id = save("Desk", onBothDisplays({slot(1, 0, {0, 0, 1, 1})}));
  // The two summaries differ only in the last flag. With true the section is expected although no
  // slot failed; with false, and everything placed, it stays hidden.
  const Report::NonMemberSummary declined{WorkspaceNonMemberPolicy::quit, {"Mail"}, true};
  const Report::NonMemberSummary quitDone{WorkspaceNonMemberPolicy::quit, {"Mail"}, false};
  // Paired below with a report that has a failed slot, which would show the section for a
  // workspace, so it is the kind of entry that must keep it hidden.
  CatalogAction layout;
  layout.id = ActionID("layout.place.preset.leftHalf");
  struct Case {
    const char* name;
    CatalogAction entry;
    std::optional<Report> last;
    bool shown;
  };
  const Case cases[] = {
      {"no report", action(id), std::nullopt, false},
      {"everything placed", action(id), report({result(1, Report::Status::placed, 1, 1)}, quitDone), false},
      {"a failed slot", action(id), report({result(1, Report::Status::failed, 0, 1)}), true},
      {"a declined quit", action(id), report({result(1, Report::Status::placedWithNote, 1, 1)}, declined), true},
      {"not a workspace", layout, report({result(1, Report::Status::failed, 0, 1)}), false},
  };
  for (const auto& c : cases) EXPECT_EQ(Last::isShown(c.entry, c.last), c.shown) << c.name;
}

TEST_F(DetailSectionsTest, TheSummaryCountsEverySlotAtLeastOnce) {
  // 0 of 0 counts as one window; 2 of 3 adds 2 and 3; a failed slot adds its target.
  const auto r = report({result(1, Report::Status::failed, 0, 0), result(2, Report::Status::placed, 2, 3),
                         result(3, Report::Status::failed, 0, 2)});
  // Placed is 0 + 2 + 0 = 2 and the target is 1 + 3 + 2 = 6; without the minimum of one window for
  // the first slot the total would read 5.
  EXPECT_EQ(Last::summaryText(r), "Last restore: 2 of 6 windows placed");
}

TEST_F(DetailSectionsTest, RetryShowsOnlyForFailedSlotsIsDisabledWhileRestoringAndTheOtherAppsRowFollowsItsText) {
  const std::string id = save("Desk", onBothDisplays({slot(1, 0, {0, 0, 1, 1})}));
  struct Case {
    const char* name;
    Report last;
    bool applying;
    bool retry;
    // Read only when retry is true, since a button that is not there has no enabled state to look
    // up.
    bool retryEnabled;
    bool otherApps;
  };
  // The cases vary the failed slot, the running restore and the other apps' policy apart from each
  // other: a restore in progress disables the button but does not remove it, and a declined quit
  // brings the other-apps row without a retry.
  const Case cases[] = {
      {"failed, idle", report({result(1, Report::Status::failed, 0, 1)}), false, true, true, false},
      {"failed, restoring", report({result(1, Report::Status::failed, 0, 1)}), true, true, false, false},
      {"declined quit only", report({result(1, Report::Status::placed, 1, 1)}, Report::NonMemberSummary{WorkspaceNonMemberPolicy::quit, {"Mail"}, true}),
       false, false, false, true},
      {"hidden apps and a failure", report({result(1, Report::Status::failed, 0, 1)},
                                           Report::NonMemberSummary{WorkspaceNonMemberPolicy::hide, {"Mail", "Notes"}, false}),
       false, true, true, true},
      {"leave says nothing", report({result(1, Report::Status::failed, 0, 1)}, Report::NonMemberSummary{WorkspaceNonMemberPolicy::leave, {"Mail"}, false}),
       false, true, true, false},
  };
  for (const auto& c : cases) {
    ui::ViewHarness h(loop, form({Last::section(action(id), c.last, c.applying, router)}), ui::HarnessOptions(platform::Size{600, 300}));
    EXPECT_EQ(h.find("workspace.detail.resultSummary").text(), Last::summaryText(c.last)) << c.name;
    EXPECT_EQ(h.has("workspace.detail.retryFailed"), c.retry) << c.name;
    if (c.retry) {
      EXPECT_EQ(h.find("workspace.detail.retryFailed").isEnabled(), c.retryEnabled) << c.name;
    }
    EXPECT_EQ(h.has("workspace.detail.nonMembers"), c.otherApps) << c.name;
  }
  // The section can be asked for without calling isShown first: with every window placed and no
  // other apps it contributes no summary to the form.
  ui::ViewHarness none(loop, form({Last::section(action(id), report({result(1, Report::Status::placed, 1, 1)}), false, router)}),
                       ui::HarnessOptions(platform::Size{600, 300}));
  EXPECT_FALSE(none.has("workspace.detail.resultSummary"));
}

TEST_F(DetailSectionsTest, ARefusedRetryPostsTheRefusalAsAFailureNotice) {
  const std::string id = save("Desk", onBothDisplays({slot(1, 0, {0, 0, 1, 1})}));
  // Taken away before the click, so that the retry is refused and does not start a restore.
  desktop.setAccessibilityTrusted(false);
  const auto last = report({result(1, Report::Status::failed, 0, 1)});
  // The report goes to the shared session under the workspace's id as well as to the section. The
  // session is process-wide, and resetShared in the detail fixture does not touch it.
  WorkspaceSession::shared().setLastReport(id, last);
  ui::ViewHarness h(loop, form({Last::section(action(id), last, false, router)}), ui::HarnessOptions(platform::Size{600, 300}));
  h.click(h.find("workspace.detail.retryFailed"));
  loop.runUntilIdle();
  // The expected text is taken from the runner's own refusal, so the test holds the notice to the
  // same message without fixing its wording.
  const auto refusal = WorkspaceCommandRunner::shared().applyRefusal();
  ASSERT_TRUE(refusal);
  ASSERT_TRUE(notice());
  EXPECT_EQ(notice()->kind, InlineToastMessage::Kind::failure);
  EXPECT_EQ(notice()->text, refusal->localizedMessage());
  EXPECT_FALSE(notice()->host);
}

// A spaces service that knows no spaces and moves nothing. Its being installed is enough for the
// header's help text, which does not depend on the spaces it lists.
class OneSpaceSet final : public WorkspaceSpacesService {
 public:
  std::vector<WorkspaceDisplaySpacesInfo> displaySpaces() override { return {}; }
  std::vector<std::uint64_t> spaceIDs(std::uint32_t) override { return {}; }
  bool moveWindow(std::uint32_t, std::uint64_t) override { return false; }
  std::map<std::uint32_t, platform::AXElement> accessibilityWindows(pid_t, const std::set<std::uint32_t>&, double) override { return {}; }
  bool activateWindow(std::uint32_t, pid_t) override { return false; }
};

TEST_F(DetailSectionsTest, TheHeaderWarnsWithoutAConnectedDisplayElseTellsHowDesktopsAreHandled) {
  using B = Arrangement::HeaderBadge;
  struct Case {
    bool displays, service, separate;
    B badge;
  };
  // A missing display outweighs the other two flags. With displays present, separate desktops need
  // both a service and separate Spaces; lacking either one, as in {true, false, true}, the badge
  // falls back to the current desktop.
  const Case cases[] = {
      {false, true, true, B::disconnected},     {true, true, true, B::separateDesktops}, {true, false, true, B::currentDesktop},
      {true, true, false, B::currentDesktop},   {false, false, false, B::disconnected},
  };
  for (const auto& c : cases) EXPECT_EQ(Arrangement::headerBadge(c.displays, c.service, c.separate), c.badge);

  const std::string absent = save("Studio", onAbsentDisplay({slot(1, 0, {0, 0, 1, 1})}));
  // Content that names no displays at all is not taken for disconnected: below, it gets no warning
  // and its edit button is enabled, unlike the workspace saved on an absent display.
  WorkspaceContent noTopology;
  noTopology.slots = {slot(2, 0, {0, 0, 1, 1})};
  const std::string bare = save("Bare", noTopology);
  {
    ui::ViewHarness h(loop, form({Arrangement::section(inputs(absent))}), ui::HarnessOptions(platform::Size{700, 600}));
    EXPECT_TRUE(h.has("workspace.detail.editOnScreen.warning"));
    EXPECT_FALSE(h.find("workspace.detail.editOnScreen").isEnabled());
  }
  {
    ui::ViewHarness h(loop, form({Arrangement::section(inputs(bare))}), ui::HarnessOptions(platform::Size{700, 600}));
    EXPECT_FALSE(h.has("workspace.detail.editOnScreen.warning"));
    EXPECT_TRUE(h.find("workspace.detail.editOnScreen").isEnabled());
    // Without a spaces service the help speaks of the current desktop; with one, and separate Spaces,
    // of each window's saved desktop.
    EXPECT_TRUE(hasHint(h.accessibility(), "Windows are placed on the current desktop of each display.")) << h.accessibility().dump();
    // The service is process-wide and is set back to null at the end of this block. The checks in
    // between are EXPECTs, which go on after a failure; an ASSERT would return early and leave the
    // service installed for later tests.
    WorkspaceSpaces::setService(std::make_shared<OneSpaceSet>());
    ui::ViewHarness withSpaces(loop, form({Arrangement::section(inputs(bare))}), ui::HarnessOptions(platform::Size{700, 600}));
    EXPECT_TRUE(hasHint(withSpaces.accessibility(), "Each window returns to the desktop it was saved on, on its own display."));
    // The service is still installed here, so the change of help text comes from the Spaces
    // setting alone.
    desktop.setScreensHaveSeparateSpaces(false);
    ui::ViewHarness shared(loop, form({Arrangement::section(inputs(bare))}), ui::HarnessOptions(platform::Size{700, 600}));
    EXPECT_TRUE(hasHint(shared.accessibility(), "Windows are placed on the current desktop of each display."));
    WorkspaceSpaces::setService(nullptr);
  }
  CatalogAction layout;
  layout.id = ActionID("layout.place.preset.leftHalf");
  Arrangement::Inputs notWorkspace;
  notWorkspace.workspace = layout;
  notWorkspace.router = &router;
  ui::ViewHarness h(loop, form({Arrangement::section(notWorkspace)}), ui::HarnessOptions(platform::Size{700, 600}));
  EXPECT_FALSE(h.has("workspace.detail.canvas.edit"));
}

// A window's first layout offers no width: the canvas must settle at once, not narrow itself one layout
// at a time as its rows, fitted inside each width it read, gave it a smaller one.
TEST_F(DetailSectionsTest, OfferedNoWidthTheCanvasSettlesAtOnceAndThenTakesTheWidthGiven) {
  const std::string id = save("Desk", onBothDisplays({slot(1, 0, {0.1, 0.1, 0.5, 0.5}), slot(2, 1, {0, 0, 1, 1})}));
  std::vector<double> widths;
  auto in = inputs(id);
  // The callback writes to a local by reference; widths is declared before the harness and so
  // outlives the view that calls it.
  in.onArrangementWidthChange = [&](double width) { widths.push_back(width); };
  // No size is offered here, as in a window's first layout; the real one follows with setSize.
  ui::ViewHarness h(loop, form({Arrangement::section(in)}), ui::HarnessOptions(std::nullopt));
  loop.runUntilIdle();
  EXPECT_LE(widths.size(), 3u) << ::testing::PrintToString(widths);
  // Cleared so that the checks below count only what the new size reports, not the widths from the
  // layout without a size.
  widths.clear();
  h.setSize(platform::Size{700, 600});
  loop.runUntilIdle();
  ASSERT_FALSE(widths.empty());
  // Of the 700 offered, the form may keep less than 100 for its own margins; a canvas still held
  // at a width from the first layout would fall short.
  EXPECT_GT(widths.back(), 600);
  EXPECT_LE(widths.size(), 2u) << ::testing::PrintToString(widths);
}

TEST_F(DetailSectionsTest, TheEditButtonClearsTheCreatedEmptyMarkSelectsAndOpensTheEditor) {
  desktop.setAccessibilityTrusted(true);
  const std::string id = save("Desk", onBothDisplays({slot(1, 0, {0.1, 0.1, 0.5, 0.5}), slot(2, 1, {0, 0, 1, 1})}));
  WorkspaceOnScreenEditor::Environment environment;
  environment.router = &router;
  environment.loop = &loop;
  // There is no settings window in this test, so the host's callbacks do nothing and hideSettings
  // names no screen.
  environment.host.hideSettings = [] { return std::optional<platform::Screen>(); };
  environment.host.restoreSettings = [](const platform::ui::Window*) {};
  environment.host.showSettings = [] {};
  auto editor = std::make_shared<WorkspaceOnScreenEditor>(environment);
  // The seam is process-wide and its closure shares ownership of the editor, which points to the
  // fixture's router and loop. The fixture's destructor resets the seams while both still exist.
  WorkspaceEditorSeams::open() = [editor](ActionID workspaceID) { return editor->open(workspaceID.rawValue()); };
  // Set beforehand so that the click has a mark to clear; otherwise the check after it would pass
  // with nothing done.
  router.setCreatedEmptyWorkspaceID(ActionID(id));
  std::vector<bool> widths;
  auto in = inputs(id);
  in.onArrangementWidthChange = [&](double width) { widths.push_back(width > 0); };
  ui::ViewHarness h(loop, form({Arrangement::section(in)}), ui::HarnessOptions(platform::Size{700, 600}));
  EXPECT_FALSE(widths.empty());
  EXPECT_TRUE(widths.back());
  h.click(h.find("workspace.detail.editOnScreen"));
  // Moves the virtual clock on, so that work put off by a delay of up to a second has run before
  // the results are read.
  loop.advance(platform::seconds(1));
  loop.runUntilIdle();
  EXPECT_FALSE(router.createdEmptyWorkspaceID());
  EXPECT_EQ(router.selectedWorkspaceID(), std::optional<ActionID>(ActionID(id)));
  ASSERT_TRUE(editor->model());
  EXPECT_EQ(editor->model()->workspaceID, id);
  // Closed and drained within the test, while the window bridge and loop are still in place.
  editor->close();
  loop.runUntilIdle();
}

class DesktopRemovalTest : public DetailSectionsTest {
 protected:
  DesktopRemovalTest() {
    // The offer asks for the undo manager through this callback, so here it registers with the
    // fixture's manager and the tests can undo from either side.
    offer.undoManager = [this] { return manager; };
    // Three windows on desktop 2 of the primary display, one on desktop 1.
    id = save("Desk", onBothDisplays({slot(1, 0, {0, 0, 1, 1}, 1), slot(2, 0, {0, 0, 0.5, 1}, 2), slot(3, 0, {0.5, 0, 0.5, 1}, 2),
                                      slot(4, 1, {0, 0, 1, 1}, 2)}));
    // Taken right after saving, as the content an undo must bring back exactly and a failed
    // removal must leave alone.
    before = stored(id);
  }
  // Null means that nothing was removed, either because the desktop has no windows or because the
  // write failed. The offer and feedback are the fixture's own, whereas the toast appears in the
  // shared presenter.
  std::shared_ptr<DeletionRestore> removeDesktop(std::int64_t n) {
    return Arrangement::removeDesktopWindows(action(id), n, router, nullptr, &offer, &feedback);
  }
  // The presenter can have a window without presenting anything, so both are asked for.
  bool toastUp() { return RuntimeToastPresenter::shared().window() && RuntimeToastPresenter::shared().window()->presentationID().has_value(); }
  // Needs toastUp() to hold, as the window is used unchecked. The harness drives the view the
  // toast window already hosts, so the click reaches the real button.
  void pressToastUndo() {
    ui::ViewHarness h(RuntimeToastPresenter::shared().window()->hostingView()->host(), &loop);
    h.click(h.find("runtimeToast.undo.button"));
  }

  DeletionUndoOffer offer;
  std::shared_ptr<ui::UndoManager> manager{std::make_shared<ui::UndoManager>()};
  LibraryWriteFeedback feedback;
  std::string id;
  WorkspaceContent before;
};

TEST_F(DesktopRemovalTest, RemovingADesktopsWindowsOffersOneUndoThroughToastAndUndoStack) {
  ASSERT_TRUE(removeDesktop(2));
  loop.runUntilIdle();
  // A desktop number counts across displays: slots 2 and 3 on display 0 and slot 4 on display 1 go
  // together, and slot 1 on desktop 1 stays.
  EXPECT_EQ(stored(id).slots.size(), 1u);
  ASSERT_TRUE(toastUp());
  {
    ui::ViewHarness toast(RuntimeToastPresenter::shared().window()->hostingView()->host(), &loop);
    EXPECT_TRUE(toast.findText(DeletionUndoOffer::desktopWindowsRemovedMessage(3, 2)).exists()) << toast.dumpTree();
  }
  ASSERT_TRUE(manager->canUndo());
  pressToastUndo();
  loop.runUntilIdle();
  EXPECT_EQ(stored(id), before);
  // The toast's restore took the undo entry with it; a second undo has nothing left to do.
  EXPECT_FALSE(manager->canUndo());
  manager->undo();
  EXPECT_EQ(stored(id), before);
  // Neither the restore nor the empty second undo may report a failed write.
  EXPECT_FALSE(feedback.message());
}

TEST_F(DesktopRemovalTest, AnUndoAfterALaterEditIsRefusedWithTheDesktopsName) {
  ASSERT_TRUE(removeDesktop(2));
  loop.runUntilIdle();
  // Removes the one slot the desktop removal had left, so the workspace no longer matches the
  // state the undo was made for and restoring would overwrite this later edit.
  ASSERT_TRUE(WorkspaceCommandRunner::shared().removeSlot(id, slot(1, 0, {}).id));
  loop.runUntilIdle();
  const auto edited = stored(id);
  // The later edit does not withdraw the undo entry; the refusal comes only when the undo is
  // carried out.
  ASSERT_TRUE(manager->canUndo());
  manager->undo();
  loop.runUntilIdle();
  EXPECT_EQ(stored(id), edited);
  ASSERT_TRUE(feedback.message());
  EXPECT_EQ(feedback.message()->title, DeletionRestore::restoreFailedMessage("Desktop 2"));
}

TEST_F(DesktopRemovalTest, ADesktopWithoutWindowsDoesNothingAndAFailedRemovalPostsTheFailure) {
  // An empty desktop is no failure: there is no notice, and no toast offers to undo a removal that
  // did not happen.
  EXPECT_FALSE(removeDesktop(5));
  EXPECT_FALSE(notice());
  EXPECT_FALSE(toastUp());
  // Installed after the fixture saved its workspace, the trigger aborts each UPDATE of the table,
  // so the removal fails in the database itself and takes the real error path.
  database->write([](DatabaseConnection& db) {
    db.execute("CREATE TRIGGER refuseAll BEFORE UPDATE ON workspaceRecord BEGIN SELECT RAISE(ABORT, 'refused'); END");
  });
  EXPECT_FALSE(removeDesktop(2));
  EXPECT_EQ(stored(id), before);
  ASSERT_TRUE(notice());
  EXPECT_EQ(notice()->kind, InlineToastMessage::Kind::failure);
  EXPECT_EQ(notice()->text, "Couldn’t update this workspace; try again");
  EXPECT_FALSE(toastUp());
}

}  // namespace
}  // namespace quillmere::testing
