// The router's commands over a real library: delete with one undo (from the undo stack), a failed
// delete, the restore link's form, the save results, the rename rules, the replace-all and the name
// lookup.
#include <gtest/gtest.h>

#include <stdexcept>

#include "kit/library/domain/LibraryServices.h"
#include "kit/vocabulary/WorkspaceResultTexts.h"
#include "kit/workspaces-ui/WorkspaceCatalogStore.h"
#include "kit/workspaces-ui/WorkspaceSettingsRouter.h"
#include "tests/kit/workspaces-ui/WorkspaceSettingsFixture.h"

namespace quillmere::testing {
namespace {

using Kind = InlineToastMessage::Kind;
using Notice = WorkspaceSettingsRouter::Notice;

class WorkspaceRouterCommandsTest : public WorkspaceSettingsTest {
 protected:
  WorkspaceRouterCommandsTest() {
    // Returning no value means that no toast carries the undo, so the tests reach it through the
    // undo manager alone.
    offer.show = [](const std::string&, const std::optional<platform::Screen>&, std::function<void()>) { return std::nullopt; };
    offer.undoManager = [this] { return manager; };
  }
  // Asks the library's stored snapshot and not the catalogue, so the answer doesn't depend on a
  // change having been delivered.
  bool present(const std::string& id) { return WorkspaceLibrary::storedWorkspaceSnapshot(id).has_value(); }

  DeletionUndoOffer offer;
  std::shared_ptr<platform::ui::UndoManager> manager{std::make_shared<platform::ui::UndoManager>()};
  LibraryWriteFeedback feedback;
};

TEST_F(WorkspaceRouterCommandsTest, DeleteOffersOneUndo) {
  const std::string id = save("Desk", onMainDisplay(false));
  int restores = 0;
  // Delete and restore are passed in as functions. The test uses the real delete and wraps the
  // real restore to count how often it runs.
  router.deleteWorkspace(ActionID(id), "Desk", std::nullopt, offer, feedback, LibraryServices::deleteAction,
                         [&](const LibraryDeletion& d) {
                           ++restores;
                           LibraryServices::restoreDeletion(d);
                         });
  loop.runUntilIdle();
  EXPECT_FALSE(present(id));
  EXPECT_EQ(router.pendingNotice(), std::nullopt);
  ASSERT_TRUE(manager->canUndo());
  manager->undo();
  loop.runUntilIdle();
  EXPECT_TRUE(present(id));
  EXPECT_EQ(restores, 1);
  // Undoing uses up the offer and registers nothing in its place, so one deletion can be restored
  // once.
  EXPECT_FALSE(manager->canUndo());
  // Restored under its id, not selected again.
  EXPECT_EQ(router.selectedWorkspaceID(), std::nullopt);
}

TEST_F(WorkspaceRouterCommandsTest, AFailedDeleteKeepsEverythingAndSaysSo) {
  const std::string id = save("Desk", onMainDisplay(false));
  // Selected beforehand, so the test can show that a failed delete leaves the selection alone.
  router.select(ActionID(id));
  // The restore function can be null because a delete that throws leaves no undo to call it.
  router.deleteWorkspace(ActionID(id), "Desk", std::nullopt, offer, feedback,
                         [](const ActionID&) -> LibraryDeletion { throw std::runtime_error("disk full"); }, nullptr);
  // The loop has not run since the call, so the failure is caught and its notice posted before
  // deleteWorkspace returns.
  EXPECT_TRUE(present(id));
  EXPECT_FALSE(manager->canUndo());
  EXPECT_EQ(router.pendingNotice(), (Notice{Kind::failure, "Couldn’t delete the workspace; try again", std::nullopt}));
  EXPECT_EQ(router.selectedWorkspaceID(), ActionID(id));
}

TEST_F(WorkspaceRouterCommandsTest, TheLinkCarriesTheUUIDPart) {
  // The `workspace.place.` prefix is dropped from the link, while an id without it, such as
  // `legacy.desk`, goes in whole.
  EXPECT_EQ(WorkspaceSettingsRouter::workspaceLink(ActionID("workspace.place.0B1C2D3E-0000-4000-8000-000000000001")),
            "quillmere://workspace/apply?id=0B1C2D3E-0000-4000-8000-000000000001");
  EXPECT_EQ(WorkspaceSettingsRouter::workspaceLink(ActionID("legacy.desk")), "quillmere://workspace/apply?id=legacy.desk");
  // Characters that would break the query are percent-encoded: the space becomes %20 and the
  // ampersand, which would start a new parameter, becomes %26.
  EXPECT_EQ(WorkspaceSettingsRouter::workspaceLink(ActionID("a b&c")), "quillmere://workspace/apply?id=a%20b%26c");
  std::string written;
  // The function that receives the text is passed in, so the link lands in `written` and the
  // clipboard is not touched.
  router.copyLink(ActionID("workspace.place.X"), [&](const std::string& text) { written = text; });
  EXPECT_EQ(written, "quillmere://workspace/apply?id=X");
  EXPECT_EQ(router.pendingNotice(), (Notice{Kind::success, "Link copied", std::nullopt}));
}

TEST_F(WorkspaceRouterCommandsTest, SaveResults) {
  const std::string id = save("Desk", onMainDisplay(false));
  // Each kind of result has its own outcome: created selects the workspace and stays quiet, empty
  // posts a warning, and failed posts a failure.
  WorkspaceSaveResult created;
  created.kind = WorkspaceSaveResult::Kind::created;
  created.workspaceID = id;
  router.showSaveResult(created);
  EXPECT_EQ(router.selectedWorkspaceID(), ActionID(id));
  EXPECT_EQ(router.pendingNotice(), std::nullopt);

  WorkspaceSaveResult empty;
  empty.kind = WorkspaceSaveResult::Kind::empty;
  router.showSaveResult(empty);
  ASSERT_TRUE(router.pendingNotice());
  EXPECT_EQ(router.pendingNotice()->kind, Kind::warning);
  EXPECT_EQ(router.pendingNotice()->text, captureResultMessage({}));

  WorkspaceSaveResult failed;
  failed.kind = WorkspaceSaveResult::Kind::failed;
  // The technical message must not reach the user: SQLITE_FULL goes in and a fixed sentence comes
  // out.
  failed.message = "SQLITE_FULL";
  router.showSaveResult(failed);
  EXPECT_EQ(router.pendingNotice(), (Notice{Kind::failure, "Couldn’t save the workspace; try again", std::nullopt}));
}

TEST_F(WorkspaceRouterCommandsTest, RenameRules) {
  auto content = onMainDisplay(false);
  // Set at the start so that the rename below can be seen to clear it.
  content.automaticName = true;
  const std::string id = save("Editor", content);
  int writes = 0;
  // Counts the attempts and still does the real update, so both the number of writes and the
  // stored result can be checked.
  auto write = [&](const ActionID& a, const std::optional<std::string>& name, const WorkspaceContent& c) {
    ++writes;
    LibraryServices::updateWorkspace(a, name, c);
  };
  // The name is trimmed before it is judged. "  Editor \n" becomes "Editor", which is the current
  // name, and "   " becomes empty; neither reaches `write`.
  for (const char* unchanged : {"Editor", "  Editor \n", "   ", ""}) WorkspaceSettingsRouter::rename(action(id), unchanged, router, write);
  EXPECT_EQ(writes, 0);
  EXPECT_EQ(router.pendingNotice(), std::nullopt);

  WorkspaceSettingsRouter::rename(action(id), "  Morning ", router, write);
  loop.runUntilIdle();
  EXPECT_EQ(writes, 1);
  EXPECT_EQ(WorkspaceLibrary::storedWorkspaceSnapshot(id)->name, "Morning");
  // A name typed by the user ends automatic naming, so the flag is gone and not merely false.
  EXPECT_EQ(stored(id).automaticName, std::nullopt);

  // The exception stays inside rename and becomes a notice, and the stored name is still the one
  // from the last successful write.
  WorkspaceSettingsRouter::rename(action(id), "Evening", router,
                                  [](const ActionID&, const std::optional<std::string>&, const WorkspaceContent&) {
                                    throw std::runtime_error("locked");
                                  });
  EXPECT_EQ(router.pendingNotice(), (Notice{Kind::failure, "Couldn’t update this workspace; try again", std::nullopt}));
  EXPECT_EQ(WorkspaceLibrary::storedWorkspaceSnapshot(id)->name, "Morning");
}

TEST_F(WorkspaceRouterCommandsTest, ReplaceRunsOnceAndReportsEachOutcome) {
  int performed = 0;
  auto perform = [&](std::optional<WorkspaceUpdateResult> answer) {
    // The captures live in the closure and not in the coroutine, so the closure must outlive the
    // task it returns. The count goes up when the body runs, not when `perform` builds the
    // function.
    return [&performed, answer](ActionID) -> platform::Task<std::optional<WorkspaceUpdateResult>> {
      ++performed;
      co_return answer;
    };
  };
  // With no request pending, the answer is false and neither function is called, so a null check
  // does no harm here.
  EXPECT_FALSE(router.confirmReplace(nullptr, perform(std::nullopt)));
  EXPECT_EQ(performed, 0);

  const ActionID id("workspace.place.A");
  router.setReplaceRequest(WorkspaceSettingsRouter::ReplaceRequest{id, {}});
  // The result is true because a request was waiting, even though the check refuses. The request
  // is used up all the same, and the refusal becomes the notice.
  EXPECT_TRUE(router.confirmReplace([] { return std::optional<WorkspaceApplyRefusal>(WorkspaceApplyRefusal::busy); },
                                    perform(WorkspaceUpdateResult{})));
  EXPECT_EQ(router.replaceRequest(), std::nullopt);
  EXPECT_FALSE(router.confirmReplace(nullptr, perform(std::nullopt)));  // a second confirmation finds nothing
  loop.runUntilIdle();
  EXPECT_EQ(performed, 0);
  EXPECT_EQ(router.pendingNotice()->text, WorkspaceApplyRefusal(WorkspaceApplyRefusal::busy).localizedMessage());

  router.setReplaceRequest(WorkspaceSettingsRouter::ReplaceRequest{id, {}});
  // Nothing refuses this time, but a perform that answers with no value is reported as a failure.
  router.confirmReplace([] { return std::optional<WorkspaceApplyRefusal>(); }, perform(std::nullopt));
  loop.runUntilIdle();
  EXPECT_EQ(router.pendingNotice(), (Notice{Kind::failure, "Couldn’t update this workspace; try again", std::nullopt}));

  WorkspaceUpdateResult done;
  done.updatedSlotCount = 2;
  router.setReplaceRequest(WorkspaceSettingsRouter::ReplaceRequest{id, {}});
  router.confirmReplace([] { return std::optional<WorkspaceApplyRefusal>(); }, perform(done));
  loop.runUntilIdle();
  EXPECT_EQ(router.pendingNotice(), (Notice{Kind::success, updatePositionsResultText(done), std::nullopt}));
  // Three confirmations found a request, but the busy one stopped before performing, which leaves
  // two.
  EXPECT_EQ(performed, 2);
}

TEST_F(WorkspaceRouterCommandsTest, NamesComeFromTheSharedCatalogue) {
  // The shared store follows this test's catalogue, as the program's does from its launch.
  WorkspaceCatalogStore::shared().followCatalog();
  // The store follows and reloads before the saves, so the new workspaces reach it as changes
  // posted by the catalogue.
  WorkspaceCatalogStore::shared().reloadWorkspaces();
  const std::string id = save("", onMainDisplay(false));
  const std::string named = save("Desk", onMainDisplay(false));
  loop.runUntilIdle();
  // An id the store doesn't know is returned as it stands.
  EXPECT_EQ(WorkspaceSettingsRouter::workspaceName(ActionID("workspace.place.missing")), "workspace.place.missing");
  bool inShared = false;
  for (const auto& w : WorkspaceCatalogStore::shared().workspaces()) inShared |= w.id.rawValue() == id;
  // Rules out the unknown-id case for the unnamed workspace, so "Untitled Workspace" comes from
  // its empty name.
  EXPECT_TRUE(inShared);
  EXPECT_EQ(WorkspaceSettingsRouter::workspaceName(ActionID(id)), "Untitled Workspace");
  EXPECT_EQ(WorkspaceSettingsRouter::workspaceName(ActionID(named)), "Desk");
  // The shared store outlives this test while the catalogue belongs to it, so the following has to
  // end here.
  WorkspaceCatalogStore::shared().stopFollowing();
}

}  // namespace
}  // namespace quillmere::testing
