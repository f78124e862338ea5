// The editor model's keyboard editing on the run loop's virtual clock (presses merged within 0.8 s and
// written once, 0.8 s after the last; another arrow writes the first edit at once; the minimum size and
// the display's edge), Tab order, key dispatch while the picker is open, and new blocks through the
// picker: its window scan (a superseded scan, a cancelled one, a failed one), rows, search, highlight and
// the new slot.
#include <gtest/gtest.h>

#include "kit/workspaces/WorkspaceCapture.h"
#include "tests/kit/workspaces-ui/OnScreenEditorFixture.h"

namespace quillmere::testing {
namespace {

using platform::Point;
using platform::Rect;
using Key = WorkspaceOnScreenEditorModel::KeyCommand;
using Arrow = WorkspaceOnScreenEditorGeometry::ArrowKey;

enum class ScanOutcome { windows, cancellation, superseded, refusal };

// The window scan the picker awaits: after `delay` on the loop, the windows or a failure.
platform::Task<std::vector<WorkspaceWindowSnapshot>> scan(platform::MainLoop* loop, std::vector<WorkspaceWindowSnapshot> windows,
                                                          double delay, ScanOutcome outcome) {
  const bool slept = co_await platform::sleep(*loop, platform::seconds(delay), platform::OnCancel::Return);
  (void)slept;
  if (outcome == ScanOutcome::cancellation) throw platform::CancellationError();
  if (outcome == ScanOutcome::superseded) throw WorkspaceCaptureError::windowControlRefused(WindowWriteResult::superseded);
  if (outcome == ScanOutcome::refusal) throw WorkspaceCaptureError::windowControlRefused(WindowWriteResult::accessibilityNotPermitted);
  co_return windows;
}

class EditorKeysTest : public OnScreenEditorTest {
 protected:
  static WorkspaceWindowSnapshot window(const char* bundle, const char* name, const char* title, Rect frame, std::int64_t z) {
    WorkspaceWindowSnapshot w;
    w.bundleID = bundle;
    w.appName = std::string(name);
    w.title = std::string(title);
    w.frame = frame;
    w.zIndex = z;
    return w;
  }
};

TEST_F(EditorKeysTest, ArrowPressesWithinTheMergeWindowAreWrittenOnceAfterTheLast) {
  auto model = open();
  const UUID editor = content.slots[0].id;
  const Rect start = model->storedBlocks(0).at(0).rect;
  model->selectedSlotID.set(editor);
  for (int i = 0; i < 3; ++i) {
    EXPECT_TRUE(model->handleKey(Key::arrowKey(Arrow::right, false, false)));
    loop.advance(platform::seconds(0.3));
  }
  EXPECT_EQ(model->blocks(0).at(0).rect, start.offsetBy(30, 0));  // shown at once
  EXPECT_EQ(storedSlot(editor).frameFraction, content.slots[0].frameFraction);  // not written yet
  EXPECT_TRUE(model->sessionRecords.peek().empty());
  loop.advance(platform::seconds(0.49));
  EXPECT_TRUE(model->keyboardEdit.peek());
  loop.advance(platform::seconds(0.02));  // 0.8 s after the third press
  EXPECT_FALSE(model->keyboardEdit.peek());
  EXPECT_EQ(model->sessionRecords.peek().size(), 1u);
  EXPECT_NEAR(storedSlot(editor).frameFraction.x, 0.1 + 30 / usable(0).width(), 1e-9);
  loop.advance(platform::seconds(2));
  EXPECT_EQ(model->sessionRecords.peek().size(), 1u);  // the earlier presses' tasks wrote nothing

  // Right then left: the right edit is written when the left arrow comes; Option moves 1 point.
  model->handleKey(Key::arrowKey(Arrow::right, false, false));
  model->handleKey(Key::arrowKey(Arrow::left, false, true));
  EXPECT_EQ(model->sessionRecords.peek().size(), 2u);
  EXPECT_EQ(model->keyboardEdit.peek()->rect, model->storedBlocks(0).at(0).rect.offsetBy(-1, 0));
  loop.advance(platform::seconds(1));
  EXPECT_EQ(model->sessionRecords.peek().size(), 3u);

  // The commit task of an edit that another arrow already wrote does not cut the next edit short: right
  // at 0, left at 0.5 (writes the right), left again at 0.9 joins the left edit, written once at 1.7.
  model->handleKey(Key::arrowKey(Arrow::right, false, false));
  loop.advance(platform::seconds(0.5));
  model->handleKey(Key::arrowKey(Arrow::left, false, false));
  EXPECT_EQ(model->sessionRecords.peek().size(), 4u);
  loop.advance(platform::seconds(0.4));
  model->handleKey(Key::arrowKey(Arrow::left, false, false));
  EXPECT_EQ(model->sessionRecords.peek().size(), 4u);
  loop.advance(platform::seconds(0.79));
  EXPECT_EQ(model->sessionRecords.peek().size(), 4u);
  EXPECT_EQ(model->keyboardEdit.peek()->rect, model->storedBlocks(0).at(0).rect.offsetBy(-20, 0));
  loop.advance(platform::seconds(0.02));
  EXPECT_EQ(model->sessionRecords.peek().size(), 5u);
}

TEST_F(EditorKeysTest, ResizesStopAtTheMinimumAndMovesAtTheEdgeMakeNoEdit) {
  auto model = open();
  const UUID editor = content.slots[0].id;
  const Rect u = usable(0);
  struct Case {
    const char* name;
    double width;
    Arrow arrow;
    bool isResize;
    double x;
    std::optional<double> expectedWidth;  // none: no edit
  };
  const std::vector<Case> cases = {
      {"125 wide narrows to 120", 125, Arrow::left, true, 0.2, 120},
      {"100 wide does not narrow", 100, Arrow::left, true, 0.2, std::nullopt},
      {"wider stops at the visible right edge", 300, Arrow::right, true, 1 - 305 / 1440.0, 305},
      {"a move against the left edge", 300, Arrow::left, false, 0, std::nullopt},
  };
  for (const auto& c : cases) {
    WorkspaceContent changed = stored(id);
    changed.slots[0].frameFraction = NormalizedRect{c.x, 0.2, c.width / u.width(), 0.3};
    LibraryServices::updateWorkspace(ActionID(id), std::nullopt, changed);
    loop.runUntilIdle();
    model->reload();
    const Rect before = model->storedBlocks(0).at(0).rect;
    EXPECT_TRUE(model->nudge(editor, c.arrow, c.isResize, false)) << c.name;
    if (c.expectedWidth) {
      ASSERT_TRUE(model->keyboardEdit.peek()) << c.name;
      EXPECT_NEAR(model->keyboardEdit.peek()->rect.width(), std::min(*c.expectedWidth, u.maxX() - before.minX()), 1e-9) << c.name;
      model->commitKeyboardEdit(std::nullopt);
    } else {
      EXPECT_FALSE(model->keyboardEdit.peek()) << c.name;
    }
  }
  // A slot without a block on any display is not handled.
  EXPECT_FALSE(model->nudge(UUID::random(), Arrow::left, false, false));
  model->selectedSlotID.set(std::nullopt);
  EXPECT_FALSE(model->handleKey(Key::arrowKey(Arrow::left, false, false)));
}

TEST_F(EditorKeysTest, TabCyclesOverEveryDisplaysBlocksAndReturnTellsTheController) {
  auto model = open();
  const UUID editor = content.slots[0].id, terminal = content.slots[1].id;
  EXPECT_TRUE(model->handleKey(Key::cycle(false)));
  EXPECT_EQ(model->selectedSlotID.peek(), editor);
  model->handleKey(Key::cycle(false));
  EXPECT_EQ(model->selectedSlotID.peek(), terminal);
  model->handleKey(Key::cycle(false));
  EXPECT_EQ(model->selectedSlotID.peek(), editor);
  model->handleKey(Key::cycle(true));
  EXPECT_EQ(model->selectedSlotID.peek(), terminal);  // from the first to the last of the last display
  EXPECT_TRUE(model->handleKey(Key::of(Key::Kind::done)));  // no controller: still handled
  int done = 0;
  model->onDone = [&] { ++done; };
  model->handleKey(Key::of(Key::Kind::done));
  EXPECT_EQ(done, 1);
  EXPECT_FALSE(model->handleKey(Key::of(Key::Kind::undo)));
  model->onUndo = [] { return true; };
  EXPECT_TRUE(model->handleKey(Key::of(Key::Kind::undo)));
  model->isChoosingOtherApp.set(true);
  EXPECT_FALSE(model->handleKey(Key::of(Key::Kind::done)));
}

TEST_F(EditorKeysTest, ANewBlockThroughThePickerAfterItsWindowScan) {
  auto in = inputs();
  const Rect u = usable(0);
  const Rect middle{u.minX() + u.width() * 0.25, u.minY() + u.height() * 0.25, u.width() * 0.5, u.height() * 0.5};
  const std::vector<WorkspaceWindowSnapshot> live = {
      window("com.example.viewer", "Viewer", "Photo", middle, 1),
      window("com.example.notes", "Notes", "Groceries", middle.insetBy(10, 10), 0),
      window("com.example.far", "Far", "Elsewhere", usable(1), 2),
  };
  int scans = 0;
  in.loadLiveWindows = [&, live] {
    ++scans;
    return scan(&loop, live, 0.1, ScanOutcome::windows);
  };
  auto model = WorkspaceOnScreenEditorModel::make(std::move(in));
  std::vector<std::int64_t> opened;
  model->onPickerOpened = [&](std::int64_t display) { opened.push_back(display); };
  model->selectedSlotID.set(content.slots[0].id);

  // Two quick asks: the first scan is cancelled and never shows its picker.
  model->handleKey(Key::of(Key::Kind::add));
  model->addBlock(0);
  EXPECT_FALSE(model->pendingSelection.peek());
  loop.advance(platform::seconds(0.2));
  EXPECT_EQ(scans, 2);
  EXPECT_EQ(opened, std::vector<std::int64_t>{0});
  ASSERT_TRUE(model->pendingSelection.peek());
  EXPECT_EQ(model->pendingSelection.peek()->rect, middle);
  EXPECT_EQ(model->selectedSlotID.peek(), std::nullopt);

  // Windows under the rectangle (best match first), then the applications, then another application.
  auto rows = model->pickerRows();
  ASSERT_EQ(rows.size(), 5u);
  EXPECT_EQ(rows[0].window.title, std::optional<std::string>("Photo"));
  EXPECT_EQ(rows[1].window.title, std::optional<std::string>("Groceries"));
  EXPECT_EQ(rows[2].app.name, "Editor");
  EXPECT_EQ(rows[4].kind, WorkspaceOnScreenEditorModel::PickerRow::Kind::otherApp);
  // Search by title or name; the query resets the highlight.
  EXPECT_TRUE(model->handleKey(Key::arrowKey(Arrow::down, false, false)));
  EXPECT_TRUE(model->handleKey(Key::arrowKey(Arrow::down, false, false)));
  EXPECT_EQ(model->pickerHighlight(), 2);
  EXPECT_FALSE(model->handleKey(Key::arrowKey(Arrow::left, false, false)));
  EXPECT_FALSE(model->handleKey(Key::of(Key::Kind::remove)));
  model->setPickerQuery(" groc ");
  EXPECT_EQ(model->pickerHighlight(), 0);
  rows = model->pickerRows();
  ASSERT_EQ(rows.size(), 2u);  // the notes window and another application
  model->moveHighlight(-1);
  EXPECT_EQ(model->pickerHighlight(), 0);
  model->moveHighlight(5);
  EXPECT_EQ(model->pickerHighlight(), 1);
  model->setPickerQuery("term");
  ASSERT_EQ(model->pickerRows().size(), 2u);
  // Return adds the highlighted application as the workspace's first slot.
  EXPECT_TRUE(model->handleKey(Key::of(Key::Kind::done)));
  EXPECT_FALSE(model->pendingSelection.peek());
  EXPECT_EQ(model->pickerQuery(), "");
  const auto after = stored(id);
  ASSERT_EQ(after.slots.size(), 3u);
  const auto& added = after.slots[0];
  EXPECT_EQ(added.app, (AppIdentifier{"com.example.terminal", std::string("Terminal")}));
  EXPECT_EQ(added.windowSelector.titleSnapshot, std::nullopt);
  EXPECT_NEAR(added.frameFraction.x, 0.25, 1e-9);
  EXPECT_NEAR(added.frameFraction.width, 0.5, 1e-9);
  EXPECT_EQ(model->addedSlotIDs.peek(), std::vector<UUID>{added.id});
  EXPECT_EQ(model->selectedSlotID.peek(), added.id);
  EXPECT_EQ(model->status.peek(), "Added \u201CTerminal\u201D");
  EXPECT_EQ(model->statusSymbol.peek(), std::nullopt);
  EXPECT_EQ(model->statusSerial.peek(), 1);
}

TEST_F(EditorKeysTest, ScansThatEndWithoutWindowsClosePickerAndOnlyARealFailureSaysSo) {
  struct Case {
    const char* name;
    ScanOutcome outcome;
    bool reported;
  };
  for (const auto& c : {Case{"cancellation", ScanOutcome::cancellation, false}, Case{"superseded", ScanOutcome::superseded, false},
                        Case{"refused", ScanOutcome::refusal, true}}) {
    auto in = inputs();
    const ScanOutcome outcome = c.outcome;
    in.loadLiveWindows = [this, outcome] { return scan(&loop, {}, 0.1, outcome); };
    auto model = WorkspaceOnScreenEditorModel::make(std::move(in));
    model->addBlock(std::nullopt);
    loop.advance(platform::seconds(0.2));
    EXPECT_FALSE(model->pendingSelection.peek()) << c.name;
    EXPECT_EQ(model->status.peek().has_value(), c.reported) << c.name;
    if (c.reported) {
      EXPECT_EQ(*model->status.peek(), "Windows couldn\u2019t be read. Check window-control permissions and try again");
      EXPECT_EQ(model->statusSymbol.peek(), "exclamationmark.triangle");
      EXPECT_TRUE(logged("[Workspace] Picker window scan failed: "));
      for (const auto& e : logger.history()) {
        if (e.message.rfind("[Workspace] Picker window scan failed: ", 0) != 0) continue;
        EXPECT_EQ(e.level, LogLevel::warning);
        EXPECT_EQ(e.file, "QuillmereKit/WorkspaceOnScreenEditorModel");
        EXPECT_EQ(e.function, "openPicker(_:)");
      }
    }
  }
  // Closing the picker while its scan runs cancels the scan: nothing opens later.
  auto in = inputs();
  in.loadLiveWindows = [this] { return scan(&loop, {}, 0.1, ScanOutcome::windows); };
  auto model = WorkspaceOnScreenEditorModel::make(std::move(in));
  model->addBlock(std::nullopt);
  model->closePicker();
  loop.advance(platform::seconds(0.2));
  EXPECT_FALSE(model->pendingSelection.peek());
}

TEST_F(EditorKeysTest, EqualAssignmentsAreSilentAndTheQueryAlwaysResetsTheHighlight) {
  auto model = open();
  int told = 0;
  const auto watch = [&] {
    platform::track(
        [&] {
          (void)model->pendingSelection.get();
          (void)model->pickerQuery();
          (void)model->pickerHighlight();
          (void)model->isChoosingOtherApp.get();
          (void)model->content.get();
        },
        [&] { ++told; });
  };
  watch();
  model->closePicker();  // already closed: nobody hears of it
  model->content.set(model->content.peek());
  EXPECT_EQ(told, 0);

  model->addBlock(std::nullopt);  // no loader: the picker opens at once
  ASSERT_TRUE(model->pendingSelection.peek());
  model->moveHighlight(2);
  ASSERT_EQ(model->pickerHighlight(), 2);
  model->setPickerQuery("");  // the same text still puts the highlight back
  EXPECT_EQ(model->pickerHighlight(), 0);

  // Another application: only with a pending selection; keys are ignored while it is chosen, and the
  // chosen application is added like a row.
  int chooser = 0;
  model->onChooseOtherApp = [&] { ++chooser; };
  model->choose(WorkspaceOnScreenEditorModel::PickerRow::otherApp());
  EXPECT_TRUE(model->isChoosingOtherApp.peek());
  EXPECT_EQ(chooser, 1);
  EXPECT_FALSE(model->handleKey(Key::of(Key::Kind::cancel)));
  model->press(at(0, 0.9, 0.9), false);
  EXPECT_EQ(model->interaction.peek().kind, WorkspaceOnScreenEditorModel::Interaction::Kind::idle);
  model->add(WorkspaceSlotSource::app({"com.example.viewer", "Viewer"}));
  EXPECT_FALSE(model->isChoosingOtherApp.peek());
  EXPECT_EQ(stored(id).slots.at(0).app.bundleID, "com.example.viewer");
  model->choose(WorkspaceOnScreenEditorModel::PickerRow::otherApp());  // nothing pending now
  EXPECT_FALSE(model->isChoosingOtherApp.peek());
  EXPECT_EQ(chooser, 1);
}

}  // namespace
}  // namespace quillmere::testing
