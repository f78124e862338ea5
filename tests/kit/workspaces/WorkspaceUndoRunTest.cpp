// The undo run of a restore's batch on the simulated desktop: which windows count as changed by the user,
// windows minimized before the restore, a write refused part way (and the undo of what is left), and a
// cancellation while a window leaves full screen.
#include <gtest/gtest.h>

#include "WorkspaceCommandsFixture.h"
#include "core/backends/SystemEventsWindowBridge.h"
#include "core/backends/WindowControlScriptAsset.h"
#include "kit/workspaces/WorkspaceUndoRun.h"
#include "platform/sim/SimScriptTask.h"

namespace quillmere {
namespace {

using Change = WorkspaceUndoBatch::WindowChange;

// Builds undo records from windows on the simulated desktop and runs the undo with the engine's
// own environment and actuator factories, so records and run refer to the same windows.
class UndoRunTest : public WorkspaceCommandsTest {
 protected:
  // The record of a restore that moved the window from `before` to where it is now.
  Change change(pid_t pid, std::size_t index, Rect before, std::string appName) {
    // The record copies the window's state at this moment, so call this once the window stands
    // where the restore is meant to have left it. A missing window makes at() throw, so it also
    // has to come before a test closes the window.
    const auto* w = desktop.windowsOf(pid).at(index);
    Change c;
    c.windowID = w->number;
    c.pid = pid;
    c.appName = std::move(appName);
    c.title = w->title;
    c.frameBefore = before;
    c.frameAfter = w->frame;
    c.isFullScreenAfter = w->fullScreen;
    return c;
  }
  // Adds one untracked window and one launched application to each batch. That is why the skipped
  // lists below end in "Mail", even after a run that restored everything it tracked.
  WorkspaceUndoBatch batch(std::vector<Change> windows) {
    WorkspaceUndoBatch b;
    b.workspaceID = "workspace.place.W";
    b.workspaceName = "Desk";
    b.windows = std::move(windows);
    b.untrackedWindows = {"Mail"};
    b.launchedAppNames = {"Viewer"};
    return b;
  }
  platform::Task<WorkspaceUndoResult> undo(WorkspaceUndoBatch b) {
    return undoRestoreBatch(std::move(b), engine().dependencies().makeEnvironment, engine().dependencies().makeActuator);
  }
};

// A window is put back only if it still matches what the restore left: frame within 2 points, not
// minimized, still there. Otherwise the undo would overwrite something the user did later.
TEST_F(UndoRunTest, WindowsChangedSinceTheRestoreAreSkipped) {
  struct Case {
    const char* name;
    std::function<void(pid_t, std::uint32_t)> afterRestore;
    bool restored;
  };
  // Both frames have the same size, so the moves below test the x position alone. From 600 to 602
  // is within the tolerance and gets undone; 602.5 is past it and is skipped.
  const Rect before{100, 100, 500, 400}, after{600, 200, 500, 400};
  const std::vector<Case> cases{
      {"untouched", [](pid_t, std::uint32_t) {}, true},
      {"moved by exactly 2 points", [&](pid_t, std::uint32_t n) { desktop.setWindowFrame(n, {602, 200, 500, 400}); }, true},
      {"moved by 2.5 points", [&](pid_t, std::uint32_t n) { desktop.setWindowFrame(n, {602.5, 200, 500, 400}); }, false},
      {"minimized", [&](pid_t, std::uint32_t n) { desktop.requestMinimized(n, true); }, false},
      {"closed", [&](pid_t, std::uint32_t n) { desktop.closeWindow(n); }, false},
      {"its application quit", [&](pid_t p, std::uint32_t) { desktop.quitApplication(p); }, false},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets its own application, because windows of earlier cases stay on the desktop;
    // the record names just the new one.
    const pid_t pid = app("com.example.app" + std::to_string(++n), {{"Doc", after}});
    const Change record = change(pid, 0, before, "App");
    c.afterRestore(pid, record.windowID);
    // Requested changes have to take effect, and the cached window list has to go, before the undo
    // reads the desktop; otherwise it could judge by the state before the change.
    loop.runUntilIdle();
    WindowUtil::invalidateCache();
    const auto result = run(undo(batch({record})));
    ASSERT_TRUE(result);
    EXPECT_EQ(result->restoredCount, c.restored ? 1 : 0);
    // A skipped window is listed as application and title, ahead of the batch's untracked entries.
    const std::vector<std::string> skipped =
        c.restored ? std::vector<std::string>{"Mail"} : std::vector<std::string>{"App \u2014 Doc", "Mail"};
    EXPECT_EQ(result->skipped, skipped);
    EXPECT_EQ(result->windowWriteResult, WindowWriteResult::success);
    EXPECT_FALSE(result->remainingBatch) << "a clean run leaves nothing, skipped windows included";
    EXPECT_EQ(result->launchedAppNames, (std::vector<std::string>{"Viewer"}));
    // The frame is checked just for restored windows, as in two of the other cases there is no
    // window left to ask.
    if (c.restored) {
      EXPECT_EQ(frameOf(pid), before);
    }
  }
}

TEST_F(UndoRunTest, AWindowMinimizedBeforeTheRestoreGetsItsFrameAndIsMinimizedAgain) {
  const pid_t pid = app("com.example.editor", {{"Notes", {600, 200, 500, 400}}});
  Change record = change(pid, 0, {100, 100, 500, 400}, "Editor");
  // Set by hand, since change() records no earlier minimized state. The restore brought this
  // window out, so undoing it takes two steps: the old frame, then minimizing.
  record.wasMinimized = true;
  const auto result = run(undo(batch({record})));
  EXPECT_EQ(result->restoredCount, 1);
  // Gives the minimizing time to finish on the simulated clock before the state is read.
  loop.advance(platform::seconds(1));
  EXPECT_TRUE(desktop.windowsOf(pid).at(0)->minimized);
  EXPECT_EQ(frameOf(pid), Rect(100, 100, 500, 400));
}

// The sandboxed flavour, where a frame write can be refused: windows are written through the window helper.
class SandboxedUndoRunTest : public UndoRunTest {
 protected:
  // The backend is switched and the launcher installed as members before this body runs. The
  // bridge is then cleared, and the script folder has to exist before the script can be written
  // into it.
  SandboxedUndoRunTest() : launcher(loop, desktop), scopedLauncher(launcher) {
    SystemEventsWindowBridge::reset();
    const auto folder = sim.files().applicationScriptsPath();
    std::filesystem::create_directories(folder);
    EXPECT_TRUE(SystemEventsWindowBridge::writeScript(WindowControlScriptAsset::data(),
                                                      folder / SystemEventsWindowBridge::scriptFileName));
  }
  ~SandboxedUndoRunTest() override { SystemEventsWindowBridge::reset(); }
  ScopedWindowControlBackend systemEvents{WindowControlBackend::systemEvents};
  sim::SimScriptTaskLauncher launcher;
  // Declared after the launcher it refers to, so it is destroyed first and the launcher outlives
  // its installation.
  platform::ScopedScriptTaskLauncher scopedLauncher;
};

TEST_F(SandboxedUndoRunTest, ARefusalLeavesTheBatchForTheNextUndo) {
  const pid_t a = app("com.example.a", {{"One", {600, 200, 500, 400}}});
  const pid_t b = app("com.example.b", {{"Two", {650, 250, 500, 400}}});
  const pid_t c = app("com.example.c", {{"Three", {700, 300, 500, 400}}});
  // This application has no window change in the batch, just an entry in hiddenAppPIDs. It shows
  // whether the phases after the window writes still ran once a write was refused.
  const pid_t hidden = app("com.example.hidden", {{"Other", {0, 24, 300, 300}}});
  const Change one = change(a, 0, {0, 24, 500, 400}, "A");
  const Change two = change(b, 0, {40, 60, 500, 400}, "B");
  const Change three = change(c, 0, {80, 100, 500, 400}, "C");
  WorkspaceUndoBatch held = batch({one, two, three});
  held.hiddenAppPIDs = {hidden};
  // The user has refused the helper's Automation: nothing can be written, everything is left.
  launcher.settings().automationPermitted = false;
  // The bridge is reset with each change of the permission, here and again below, so the next undo
  // starts from a cleared bridge.
  SystemEventsWindowBridge::reset();
  session.setLastUndoable(WorkspaceUndoableOperation::restore(held));
  auto refused = run(runner().undoLastOperation());
  ASSERT_TRUE(refused);
  const WorkspaceUndoResult result = std::get<WorkspaceUndoOutcome>(*refused).result;
  EXPECT_EQ(result.restoredCount, 0);
  EXPECT_EQ(result.skipped, (std::vector<std::string>{"A \u2014 One", "B \u2014 Two", "C \u2014 Three", "Mail"}));
  EXPECT_EQ(result.windowWriteResult, WindowWriteResult::automationNotPermitted);
  ASSERT_TRUE(result.remainingBatch);
  EXPECT_EQ(result.remainingBatch->windows, held.windows);
  EXPECT_EQ(result.remainingBatch->hiddenAppPIDs, held.hiddenAppPIDs) << "the later phases left everything";
  // The session now holds what was left rather than nothing, which is what lets the second
  // undoLastOperation below pick up the work.
  EXPECT_EQ(session.lastUndoable().peek(), WorkspaceUndoableOperation::restore(*result.remainingBatch));
  EXPECT_FALSE(session.isApplying().peek());
  EXPECT_EQ(frameOf(a), one.frameAfter);

  // Allowed again, the next undo takes back what was left.
  launcher.settings().automationPermitted = true;
  SystemEventsWindowBridge::reset();
  auto second = run(runner().undoLastOperation());
  ASSERT_TRUE(second);
  const auto& outcome = std::get<WorkspaceUndoOutcome>(*second);
  EXPECT_EQ(outcome.result.restoredCount, 3);
  EXPECT_EQ(outcome.result.windowWriteResult, WindowWriteResult::success);
  EXPECT_EQ(frameOf(a), one.frameBefore);
  EXPECT_EQ(frameOf(b), two.frameBefore);
  EXPECT_EQ(frameOf(c), three.frameBefore);
  // A complete run clears the held operation, so the same restore can't be undone twice.
  EXPECT_FALSE(session.lastUndoable().peek());
}

TEST_F(UndoRunTest, ACancelledRunCarriesTheWindowInProgress) {
  const pid_t a = app("com.example.a", {{"One", {600, 200, 500, 400}}});
  const pid_t b = app("com.example.b", {{"Two", {650, 250, 500, 400}}});
  const pid_t c = app("com.example.c", {{"Three", {700, 300, 500, 400}}});
  // The restore put the second window into full screen.
  desktop.setFullScreen(desktop.windowsOf(b).at(0)->number, true);
  // The change to full screen takes simulated time. Records made before it ends would lack
  // isFullScreenAfter, and the run would have no full-screen exit to be cancelled in.
  loop.advance(platform::seconds(1));
  const Change one = change(a, 0, {0, 24, 500, 400}, "A");
  const Change two = change(b, 0, {40, 60, 500, 400}, "B");
  const Change three = change(c, 0, {80, 100, 500, 400}, "C");
  ASSERT_TRUE(two.isFullScreenAfter);

  platform::Promise<WorkspaceUndoResult> promise;
  auto done = promise.future();
  platform::TaskHandle task = platform::spawn(loop, undo(batch({one, two, three})), promise);
  // The second window is leaving full screen when the run is cancelled.
  loop.advanceUntil([&] { return !desktop.windowsOf(b).at(0)->fullScreen || done.ready(); }, platform::seconds(0.3));
  // Cancelling just asks the task to stop. The loop has to go on turning until the task ends and
  // delivers its result, which still reports what was done.
  task.cancel();
  loop.advanceUntil([&] { return done.ready(); }, platform::seconds(10));
  ASSERT_TRUE(done.ready());
  const WorkspaceUndoResult result = done.get();
  EXPECT_EQ(result.restoredCount, 1);
  EXPECT_EQ(result.windowWriteResult, WindowWriteResult::superseded);
  // The window in progress counts as not restored: it is listed as skipped and also kept in the
  // remaining batch, so the next undo can finish it. The first window was done and is in neither.
  EXPECT_EQ(result.skipped, (std::vector<std::string>{"B \u2014 Two", "C \u2014 Three", "Mail"}));
  ASSERT_TRUE(result.remainingBatch);
  ASSERT_EQ(result.remainingBatch->windows.size(), 2u);
  // For the window in progress just the id is compared, while the third entry, which the run never
  // reached, must be kept unchanged.
  EXPECT_EQ(result.remainingBatch->windows[0].windowID, two.windowID);
  EXPECT_EQ(result.remainingBatch->windows[1], three);
  EXPECT_EQ(frameOf(c), three.frameAfter);

  // Cancelled before the windows were read: nothing changed, the whole batch is left.
  platform::Promise<WorkspaceUndoResult> early;
  auto earlyDone = early.future();
  platform::TaskHandle earlyTask = platform::spawn(loop, undo(batch({three})), early);
  // No loop turn lies between spawning and cancelling, so the run ends before any window is
  // handled.
  earlyTask.cancel();
  loop.advanceUntil([&] { return earlyDone.ready(); }, platform::seconds(10));
  EXPECT_EQ(earlyDone.get().windowWriteResult, WindowWriteResult::superseded);
  EXPECT_EQ(earlyDone.get().remainingBatch, batch({three}));
}

}  // namespace
}  // namespace quillmere
