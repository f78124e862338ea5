// The editor's store over a real library (insert with its clipping, display numbers and index 0; apply
// that writes nothing for no change; a refused write), removal with its undo offer, a failed restore
// kept for Escape, cancel() newest first with its retire rule and its recorded failure, reload pruning,
// the editing session's pause counts and the current screens' silence on an equal list.
#include <gtest/gtest.h>

#include "kit/actions/WorkspaceShortcutPause.h"
#include "kit/workspaces-ui/WorkspaceCurrentScreens.h"
#include "kit/workspaces-ui/WorkspaceOnScreenEditingSession.h"
#include "kit/workspaces/WorkspaceTriggerSystem.h"
#include "platform/appkit/Screens.h"
#include "tests/kit/workspaces-ui/OnScreenEditorFixture.h"

namespace quillmere::testing {
namespace {

using platform::Rect;

class EditorSessionTest : public OnScreenEditorTest {
 protected:
  // An undo offer as the controller makes one: the restore runs at most once, `onRun` withdraws.
  void offerUndo(WorkspaceOnScreenEditorModel& model) {
    model.onRemoved = [this](const std::string& title, std::uint32_t displayID, std::function<bool()> restore) {
      titles.push_back(title);
      displayIDs.push_back(displayID);
      auto offer = std::make_shared<DeletionRestore>();
      offer->action = [this, restore] { restored.push_back(restore()); };
      offer->onRun = [this] { ++withdrawn; };
      offers.push_back(offer);
      return offer;
    };
  }
  std::vector<std::string> titles;
  std::vector<std::uint32_t> displayIDs;
  std::vector<bool> restored;
  std::vector<std::shared_ptr<DeletionRestore>> offers;
  int withdrawn = 0;
};

TEST_F(EditorSessionTest, TheStoreInsertsAtTheFrontClippedAndOnlyOnSavedDisplays) {
  LiveWorkspaceOnScreenEditorStore store(id);
  const auto app = WorkspaceSlotSource::app({"com.example.viewer", "Viewer"});
  struct Case {
    const char* name;
    std::int64_t display;
    Rect frame;
    std::optional<NormalizedRect> stored;
  };
  const std::vector<Case> cases = {
      {"clipped to the unit square", 1, Rect{0.9, 0.9, 0.5, 0.5}, NormalizedRect{0.9, 0.9, 0.1, 0.1}},
      {"outside", 0, Rect{1.2, 0, 0.5, 0.5}, std::nullopt},
      {"touching an edge only", 0, Rect{1, 0, 0.5, 0.5}, std::nullopt},
      {"display 2 is not saved", 2, Rect{0, 0, 0.5, 0.5}, std::nullopt},
  };
  for (const auto& c : cases) {
    const auto before = stored(id);
    const auto record = store.insertSlot(app, c.display, std::nullopt, c.frame);
    loop.runUntilIdle();
    const auto after = stored(id);
    if (!c.stored) {
      EXPECT_FALSE(record) << c.name;
      EXPECT_EQ(after, before) << c.name;
      continue;
    }
    ASSERT_TRUE(record) << c.name;
    ASSERT_EQ(after.slots.size(), before.slots.size() + 1) << c.name;
    EXPECT_EQ(after.slots[0].id, record->slotID);
    EXPECT_EQ(record->forward, WorkspaceSlotEdit::insert(after.slots[0], 0));
    EXPECT_EQ(record->inverse, WorkspaceSlotEdit::remove(record->slotID));
    EXPECT_NEAR(after.slots[0].frameFraction.width, c.stored->width, 1e-12);
    EXPECT_NEAR(after.slots[0].frameFraction.x, c.stored->x, 1e-12);
    EXPECT_EQ(after.slots[0].displayIndex, c.display);
  }
  // A live window keeps its title, matched as similar.
  WorkspaceWindowSnapshot window;
  window.bundleID = "com.example.notes";
  window.appName = std::string("Notes");
  window.title = std::string("Groceries");
  ASSERT_TRUE(store.insertSlot(WorkspaceSlotSource::window(window), 0, std::nullopt, Rect{0, 0, 0.5, 0.5}));
  const WorkspaceSlot slot = stored(id).slots[0];
  EXPECT_EQ(slot.windowSelector.titleSnapshot, std::optional<std::string>("Groceries"));
  EXPECT_EQ(slot.windowSelector.titleMatch, WindowSelector::TitleMatch::similar);
  EXPECT_EQ(slot.app.fallbackName, std::optional<std::string>("Notes"));

  // Without saved displays only display 0 is taken.
  WorkspaceContent bare;
  const std::string other = save("Bare", bare);
  LiveWorkspaceOnScreenEditorStore plain(other);
  EXPECT_FALSE(plain.insertSlot(app, 1, std::nullopt, Rect{0, 0, 0.5, 0.5}));
  EXPECT_TRUE(plain.insertSlot(app, 0, std::nullopt, Rect{0, 0, 0.5, 0.5}));

  // apply: nothing written for no change; a refused write is logged and answered false.
  EXPECT_FALSE(store.apply({}));
  const UUID first = stored(id).slots[0].id;
  EXPECT_FALSE(store.apply({WorkspaceSlotEdit::remove(first), WorkspaceSlotEdit::insert(stored(id).slots[0], 0)}));
  refuseWrites();
  EXPECT_FALSE(store.apply({WorkspaceSlotEdit::remove(first)}));
  EXPECT_FALSE(store.insertSlot(app, 0, std::nullopt, Rect{0, 0, 0.5, 0.5}));
  EXPECT_EQ(loggedCount("[Workspace] updateWorkspace " + id + " failed: "), 2);
  // The lines name the commands' file and write step.
  for (const auto& e : logger.history()) {
    if (e.message.rfind("[Workspace] updateWorkspace ", 0) != 0) continue;
    EXPECT_EQ(e.file, "QuillmereKit/WorkspaceCommands");
    EXPECT_EQ(e.function, "write(_:to:)");
  }
  allowWrites();
  EXPECT_TRUE(store.apply({WorkspaceSlotEdit::remove(first)}));
}

TEST_F(EditorSessionTest, ARemovalOffersItsUndoWhichRestoresOnceAndLeavesTheSession) {
  auto model = open();
  offerUndo(*model);
  const UUID editor = content.slots[0].id, terminal = content.slots[1].id;
  model->selectedSlotID.set(terminal);
  model->remove(editor);
  EXPECT_EQ(stored(id).slots.size(), 1u);
  EXPECT_EQ(model->selectedSlotID.peek(), terminal);  // an unselected block's removal keeps the selection
  EXPECT_EQ(titles, std::vector<std::string>{"Removed \u201CEditor\u201D"});
  EXPECT_EQ(displayIDs, std::vector<std::uint32_t>{11});
  EXPECT_EQ(model->status.peek(), std::nullopt);  // the toast says it
  ASSERT_EQ(model->sessionRemovals().size(), 1u);
  ASSERT_EQ(model->sessionRecords.peek().size(), 1u);

  offers[0]->run();
  offers[0]->run();
  EXPECT_EQ(restored, std::vector<bool>{true});
  EXPECT_EQ(stored(id).slots, content.slots);  // back at its index
  EXPECT_TRUE(model->sessionRemovals().empty());
  EXPECT_TRUE(model->sessionRecords.peek().empty());
  // Cancel then has nothing to revert: no second insert, and the spent offer is not withdrawn again.
  int done = 0;
  model->onDone = [&] { ++done; };
  model->cancel();
  EXPECT_EQ(stored(id).slots, content.slots);
  EXPECT_EQ(done, 1);
  EXPECT_FALSE(model->revertFailed());
}

TEST_F(EditorSessionTest, AFailedRestoreStaysInTheSessionSoEscapeStillTakesTheRemovalBack) {
  auto model = open();
  offerUndo(*model);
  const UUID editor = content.slots[0].id;
  model->remove(editor);
  refuseWrites();
  offers[0]->run();
  EXPECT_EQ(restored, std::vector<bool>{false});  // not reported as a success
  EXPECT_EQ(model->sessionRecords.peek().size(), 1u);
  EXPECT_EQ(model->sessionRemovals().size(), 1u);
  allowWrites();
  model->cancel();
  EXPECT_EQ(stored(id).slots, content.slots);
}

TEST_F(EditorSessionTest, CancelRevertsNewestFirstAndRetiresTheOffersOnlyWhenItWrote) {
  auto model = open();
  offerUndo(*model);
  const UUID editor = content.slots[0].id, terminal = content.slots[1].id;
  // Moved twice, then the other block removed.
  for (double dx : {40.0, 80.0}) {
    const auto block = model->storedBlocks(0).at(0).rect;
    model->press(block.center(), false);
    model->drag({block.center().x + dx, block.center().y + 10}, false);
    model->release();
  }
  model->remove(terminal);
  ASSERT_EQ(model->sessionRecords.peek().size(), 3u);
  ASSERT_NE(storedSlot(editor).frameFraction, content.slots[0].frameFraction);
  int done = 0;
  model->onDone = [&] { ++done; };
  model->cancel();
  EXPECT_EQ(stored(id).slots, content.slots);  // the frame it had when the editor opened
  EXPECT_EQ(withdrawn, 1);
  EXPECT_FALSE(offers[0]->action);  // retired without running
  EXPECT_TRUE(restored.empty());
  EXPECT_TRUE(model->sessionRecords.peek().empty());
  EXPECT_EQ(done, 1);
  EXPECT_FALSE(model->revertFailed());

  // A revert the library refuses: the editor still closes, the offer stays usable, the failure is kept
  // for the controller.
  auto second = open();
  offerUndo(*second);
  second->remove(editor);
  refuseWrites();
  int closed = 0;
  second->onDone = [&] { ++closed; };
  second->cancel();
  EXPECT_EQ(closed, 1);
  EXPECT_TRUE(second->revertFailed());
  EXPECT_EQ(withdrawn, 1);
  ASSERT_TRUE(offers.back()->action);
  allowWrites();
  const std::weak_ptr<WorkspaceOnScreenEditorModel> gone = second;
  second.reset();
  EXPECT_TRUE(gone.expired());
  offers.back()->run();  // after the editor closed: written through the store alone
  EXPECT_EQ(restored.back(), true);
  EXPECT_EQ(stored(id).slots, content.slots);
}

TEST_F(EditorSessionTest, ReloadPrunesWhatWentAndAMissingWorkspaceClosesTheEditor) {
  auto model = open();
  const UUID editor = content.slots[0].id, terminal = content.slots[1].id;
  model->selectedSlotID.set(editor);
  model->addedSlotIDs.set({terminal, editor});
  model->selectedSlotID.set(editor);
  model->nudge(editor, G::ArrowKey::right, false, false);
  LiveWorkspaceOnScreenEditorStore(id).apply({WorkspaceSlotEdit::remove(editor)});
  loop.runUntilIdle();
  model->reload();
  EXPECT_EQ(model->selectedSlotID.peek(), std::nullopt);
  EXPECT_FALSE(model->keyboardEdit.peek());  // dropped unwritten
  EXPECT_EQ(model->addedSlotIDs.peek(), std::vector<UUID>{terminal});
  loop.advance(platform::seconds(1));
  EXPECT_TRUE(model->sessionRecords.peek().empty());
  EXPECT_EQ(model->appName(terminal), "Terminal");
  EXPECT_EQ(model->appName(editor), "");

  int done = 0;
  model->onDone = [&] { ++done; };
  LibraryServices::deleteAction(ActionID(id));
  loop.runUntilIdle();
  model->reload();
  EXPECT_EQ(done, 1);
  EXPECT_EQ(model->content.peek().slots.size(), 1u);  // unchanged
}

TEST_F(EditorSessionTest, TwoEditingSessionsLeaveThePauseCountsAtZero) {
  auto& shortcuts = WorkspaceShortcutPause::shared();
  auto& triggers = WorkspaceTriggerSystem::shared().coordinator();
  for (int round = 0; round < 2; ++round) {
    auto session = WorkspaceOnScreenEditingSession::live();
    session.pause();
    session.isActive = true;
    EXPECT_EQ(shortcuts.counts().at(WorkspaceTriggerPauseReason::onScreenEditor), 1);
    EXPECT_TRUE(triggers.isPaused());
    session.resume();
    session.isActive = false;
  }
  EXPECT_TRUE(shortcuts.counts().empty());
  EXPECT_FALSE(triggers.isPaused());
  WorkspaceTriggerSystem::resetShared();
}

TEST_F(EditorSessionTest, CurrentScreensTellTheirReadersOnlyOfADifferentList) {
  WorkspaceCurrentScreens::resetShared();
  auto& current = WorkspaceCurrentScreens::shared();
  EXPECT_EQ(current.screens(), screens);
  int told = 0;
  const auto token = current.observable().observe([&](const auto&) { ++told; });
  platform::Platform::current().notifications->post(platform::Screens::kDidChangeScreenParametersNotification);
  EXPECT_EQ(told, 0);
  desktop.addDisplay(platform::Size{1280, 800});
  loop.runUntilIdle();
  platform::Platform::current().notifications->post(platform::Screens::kDidChangeScreenParametersNotification);
  EXPECT_GE(told, 1);
  EXPECT_EQ(current.screens().size(), 3u);
  WorkspaceCurrentScreens::resetShared();
}

}  // namespace
}  // namespace quillmere::testing
