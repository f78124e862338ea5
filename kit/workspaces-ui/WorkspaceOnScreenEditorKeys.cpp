// The editor model's key commands, the app picker with its window scan and status line, and keyboard
// editing of blocks with its delayed, merged write.
#include <algorithm>
#include <exception>

#include "core/services/Logger.h"
#include "kit/vocabulary/LibraryNames.h"
#include "kit/vocabulary/Trimmed.h"
#include "kit/vocabulary/WorkspaceBounds.h"
#include "kit/workspaces-ui/WorkspaceOnScreenEditorModel.h"
#include "kit/workspaces/WorkspaceCapture.h"
#include "platform/foundation/Localizer.h"
#include "platform/foundation/UnicodeText.h"

namespace quillmere {

using Model = WorkspaceOnScreenEditorModel;
using G = WorkspaceOnScreenEditorGeometry;

namespace {

// Writes the keyboard edit of `serial` once the presses have stopped; a newer press raised the serial,
// which makes this a no-op. A cancelled sleep commits too.
platform::Task<void> commitLater(std::weak_ptr<Model> weak, platform::MainLoop* loop, std::int64_t serial) {
  // The task keeps only a weak pointer while it sleeps, so a waiting write does not keep the model
  // alive.
  const bool slept = co_await platform::sleep(*loop, platform::seconds(Model::keyboardCommitDelay), platform::OnCancel::Return);
  (void)slept;
  // If the model is gone by now, the edit is dropped unwritten.
  if (auto self = weak.lock()) self->commitKeyboardEdit(serial);
}

// Why a scan brought no windows; an empty optional of this type means it succeeded. Only `failed`
// is logged and shown to the user, the other two end quietly.
enum class ScanEnd { cancelled, superseded, failed };

// Gathers the outcome in locals first and touches the model only after the last await. The checks
// that await cannot stand in the catch blocks, because C++ forbids co_await inside a handler.
platform::Task<void> loadPicker(std::weak_ptr<Model> weak, Model::WindowLoader loader, Model::PendingSelection selection) {
  std::vector<WorkspaceWindowSnapshot> windows;
  std::optional<ScanEnd> end;
  std::string failure;
  try {
    // Called inside the try, so an exception from the loader call itself is handled like one from
    // the awaited read.
    auto read = loader();
    windows = co_await std::move(read);
  } catch (const platform::CancellationError&) {
    end = ScanEnd::cancelled;
  } catch (const WorkspaceCaptureError& error) {
    // This one refusal closes the picker without a message; any other capture error counts as a
    // failure.
    if (error.kind == WorkspaceCaptureError::Kind::windowControlRefused && error.refusal == WindowWriteResult::superseded) {
      end = ScanEnd::superseded;
    } else {
      end = ScanEnd::failed;
      failure = error.description();
    }
  } catch (const std::exception& error) {
    end = ScanEnd::failed;
    failure = error.what();
  }
  // Tested on success as well as on error. openPicker and closePicker cancel a running scan, and a
  // late result must not fill, reopen or close a picker that has changed since.
  const bool cancelled = co_await platform::isCancelled();
  if (cancelled) co_return;
  auto self = weak.lock();
  if (!self) co_return;
  if (!end) {
    // The windows go in before the picker is presented, so the rows are complete when
    // onPickerOpened runs.
    self->liveWindows.set(std::move(windows));
    self->presentPicker(selection);
    co_return;
  }
  if (*end == ScanEnd::failed) {
    Logger::warning("[Workspace] Picker window scan failed: " + failure, "QuillmereKit/WorkspaceOnScreenEditorModel", "openPicker(_:)");
    self->closePicker();
    self->showStatus(self->localized("workspace.editor.windowScanFailed",
                                     "Windows couldn\u2019t be read. Check window-control permissions and try again"),
                     "exclamationmark.triangle");
    co_return;
  }
  self->closePicker();
}

}  // namespace

// ---- Key commands

bool Model::handleKey(const KeyCommand& command) {
  using K = KeyCommand::Kind;
  // The result says whether the command was used. While another app is being chosen, no key is
  // taken here.
  if (isChoosingOtherApp.peek()) return false;
  // An open picker takes the keys first: cancel closes just the picker and done picks the
  // highlighted row, where the same keys would otherwise leave the editor. Left, right and the
  // remaining commands are reported as unused and change nothing.
  if (pendingSelection.peek()) {
    switch (command.kind) {
      case K::arrow:
        if (command.arrow != G::ArrowKey::up && command.arrow != G::ArrowKey::down) return false;
        moveHighlight(command.arrow == G::ArrowKey::up ? -1 : 1);
        return true;
      case K::cancel: closePicker(); return true;
      case K::done: chooseHighlighted(); return true;
      default: return false;
    }
  }
  // Arrows branch off before the commit below, because nudge merges repeated presses into the
  // pending edit. Committing first would turn each press into a write of its own.
  if (command.kind == K::arrow) {
    const auto selected = selectedSlotID.peek();
    if (!selected) return false;
    return nudge(*selected, command.arrow, command.shift, command.option);
  }
  // The commands below work on stored content, so a waiting nudge is written first. Otherwise
  // undo, for example, would run while the latest move was still unwritten.
  commitKeyboardEdit(std::nullopt);
  switch (command.kind) {
    case K::cycle: cycleSelection(command.backward); return true;
    case K::cancel: cancel(); return true;
    case K::done:
      if (onDone) onDone();
      return true;
    case K::remove: {
      // Read after the commit, whose reload may have cleared the selection.
      const auto selected = selectedSlotID.peek();
      if (!selected) return false;
      remove(*selected);
      return true;
    }
    case K::add: addBlock(std::nullopt); return true;
    case K::undo: return onUndo ? onUndo() : false;
    case K::arrow: return false;
  }
  return false;
}

void Model::addBlock(std::optional<std::int64_t> display) {
  // Without a display the toolbar's one is used. The index is a position in `displays`, not the
  // workspace's own display number.
  const std::int64_t index = display.value_or(toolbarDisplay);
  if (!isDisplay(index) || isChoosingOtherApp.peek() || isFullScreen(index)) return;
  commitKeyboardEdit(std::nullopt);
  const Rect usable = displays[static_cast<std::size_t>(index)].screen.visibleFrame;
  // A centred rectangle of half the width and half the height: a visible frame at (0, 20) of 1600
  // by 800 gives (400, 220) with 800 by 400.
  openPicker(PendingSelection{Rect{usable.minX() + usable.width() * 0.25, usable.minY() + usable.height() * 0.25, usable.width() * 0.5,
                                   usable.height() * 0.5},
                              index});
}

// ---- Picker

void Model::openPicker(const PendingSelection& selection) {
  // An earlier scan is stopped and its selection cleared, so the picker counts as closed until the
  // new scan presents it.
  pickerLoad_.cancel();
  pickerLoad_ = {};
  pendingSelection.set(std::nullopt);
  // With no loader or no loop there is nothing to wait for, and the picker opens at once on the
  // windows the model already holds.
  if (!loadLiveWindows_ || !loop_) {
    presentPicker(selection);
    return;
  }
  // Emptied so that windows from an earlier scan are not used while the new one runs.
  liveWindows.set({});
  pickerLoad_ = platform::spawn(*loop_, loadPicker(weak_from_this(), loadLiveWindows_, selection));
}

void Model::presentPicker(const PendingSelection& selection) {
  // Setting this value is what opens the picker: handleKey, pickerRows and add all test it.
  pendingSelection.set(selection);
  setPickerQuery("");
  selectedSlotID.set(std::nullopt);
  if (onPickerOpened) onPickerOpened(selection.display);
}

// Rows come in a fixed order: up to three live windows, the matching apps, then the other-app row,
// which stays even when the query matches nothing. Without a pending selection there are no rows.
std::vector<Model::PickerRow> Model::pickerRows() const {
  const auto& pending = pendingSelection.get();
  if (!pending || !isDisplay(pending->display)) return {};
  const Rect usable = displays[static_cast<std::size_t>(pending->display)].screen.visibleFrame;
  std::vector<WorkspaceWindowSnapshot> candidates;
  for (const auto& w : liveWindows.get())
    if (w.frame.intersects(usable)) candidates.push_back(w);
  // The three windows are picked before the query is applied, so typing narrows these three and
  // does not bring in a fourth.
  const auto ranked = G::windows(pending->rect, candidates, 3);
  const std::string query = trimmed(pickerQuery());
  std::vector<PickerRow> rows;
  for (const auto& w : ranked) {
    const std::string& name = w.appName ? *w.appName : w.bundleID;
    if (!query.empty() && !platform::UnicodeText::standardContains(name, query) &&
        !platform::UnicodeText::standardContains(w.title.value_or(""), query))
      continue;
    rows.push_back(PickerRow::forWindow(w));
  }
  for (const auto& app : G::filteredPickerApps(runningApps, query)) rows.push_back(PickerRow::forApp(app));
  rows.push_back(PickerRow::otherApp());
  return rows;
}

void Model::moveHighlight(std::int64_t by) {
  const auto n = static_cast<std::int64_t>(pickerRows().size());
  if (n == 0) return;
  const std::int64_t v = pickerHighlight_.peek() + by;
  // The highlight stops at both ends instead of wrapping: with 5 rows, down from 4 gives min(5, 4)
  // = 4, and up from 0 stays at 0.
  pickerHighlight_.set(v <= 0 ? 0 : std::min(v, n - 1));
}

void Model::chooseHighlighted() {
  const auto rows = pickerRows();
  const std::int64_t h = pickerHighlight_.peek();
  // The rows are built anew here and may be fewer than when the highlight was set, hence the range
  // check.
  if (h >= 0 && h < static_cast<std::int64_t>(rows.size())) choose(rows[static_cast<std::size_t>(h)]);
}

void Model::choose(const PickerRow& row) {
  switch (row.kind) {
    case PickerRow::Kind::window: add(WorkspaceSlotSource::window(row.window)); return;
    case PickerRow::Kind::app: add(WorkspaceSlotSource::app(row.app)); return;
    // The pending selection stays set, because add still needs its rectangle and display once the
    // other app has been chosen.
    case PickerRow::Kind::otherApp:
      if (!pendingSelection.peek()) return;
      isChoosingOtherApp.set(true);
      if (onChooseOtherApp) onChooseOtherApp();
      return;
  }
}

void Model::add(const WorkspaceSlotSource& chosen) {
  // A copy, since the pending selection is cleared below before its display is used for the last
  // time.
  const auto pending = pendingSelection.peek();
  if (!pending || !isDisplay(pending->display)) return;
  const auto& target = displays[static_cast<std::size_t>(pending->display)];
  // The store takes the frame as fractions of the visible frame, not as screen points.
  const NormalizedRect fraction = fractionalFrame(pending->rect, target.screen.visibleFrame);
  pendingSelection.set(std::nullopt);
  setPickerQuery("");
  isChoosingOtherApp.set(false);
  // A full workspace takes no more windows: the library would refuse the write, and the user is told why.
  if (content.peek().slots.size() >= WorkspaceBounds::maximumSlots) {
    showStatus(platform::Localizer::substitute(localize_("workspace.editor.full", "A workspace holds at most %@ windows"),
                                               {LibraryNames::grouped(WorkspaceBounds::maximumSlots)}),
               std::nullopt);
    return;
  }
  const auto desktop = currentDesktop(pending->display).placementDesktop();
  const auto written =
      store->insertSlot(chosen, target.displayIndex, desktop, Rect{fraction.x, fraction.y, fraction.width, fraction.height});
  // Without a record there is nothing to select or announce; the reload brings the model back in
  // line with the store.
  if (!written) {
    reload();
    return;
  }
  // Must come first: record reloads the content, and appName below finds the new slot only there.
  record(written);
  addedSlotIDs.edit([&](auto& ids) { ids.push_back(written->slotID); });
  selectedSlotID.set(written->slotID);
  showStatus(platform::Localizer::substitute(localize_("workspace.editor.added", "Added \u201C%@\u201D"), {appName(written->slotID)}),
             std::nullopt);
}

void Model::showStatus(const std::string& text, std::optional<std::string> symbol) {
  status.set(text);
  statusSymbol.set(std::move(symbol));
  // Raised on every call, so a repeat of the same text can still be told from the message before
  // it.
  statusSerial.set(statusSerial.peek() + 1);
}

// ---- Keyboard editing

bool Model::nudge(const UUID& slotID, G::ArrowKey arrow, bool isResize, bool fine) {
  const platform::Duration t = now_();
  if (const auto& pending = keyboardEdit.peek()) {
    // A press joins the pending edit only for the same block, arrow and mode, and within the
    // commit delay. Right, right, down writes the two rights as one move and starts a new edit.
    // `fine` is not compared, so steps of 10, 10 and 1 merge into a move of 21 points.
    const bool continues = pending->slotID == slotID && pending->arrow == arrow && pending->isResize == isResize &&
                           t - pending->lastPress <= platform::seconds(keyboardCommitDelay);
    if (!continues) commitKeyboardEdit(std::nullopt);
  }
  // block() already shows the pending rectangle, so each press builds on the one before and not on
  // the stored frame.
  const auto located = block(slotID);
  if (!located) return false;
  const double step = fine ? 1 : 10;
  const Rect bounds = displays[static_cast<std::size_t>(located->first)].screen.visibleFrame;
  const Rect r = located->second.rect;
  Rect next = r;
  if (!isResize) {
    switch (arrow) {
      case G::ArrowKey::left: next = r.offsetBy(-step, 0); break;
      case G::ArrowKey::right: next = r.offsetBy(step, 0); break;
      case G::ArrowKey::up: next = r.offsetBy(0, -step); break;
      case G::ArrowKey::down: next = r.offsetBy(0, step); break;
    }
    next = G::clamped(next, bounds);
  } else {
    // Resizing moves the right or bottom edge while the top-left corner stays put.
    switch (arrow) {
      // The inner min keeps a block that is already below the minimum from growing when it is
      // shrunk. With a minimum of 100, a width of 105 becomes 100, while a width of 60 stays 60.
      case G::ArrowKey::left: next.size.width = std::max(r.width() - step, std::min(r.width(), minimumWidth)); break;
      case G::ArrowKey::right: next.size.width = std::min(r.width() + step, bounds.maxX() - r.minX()); break;
      case G::ArrowKey::up: next.size.height = std::max(r.height() - step, std::min(r.height(), minimumHeight)); break;
      case G::ArrowKey::down: next.size.height = std::min(r.height() + step, bounds.maxY() - r.minY()); break;
    }
  }
  // Looked up again, because the commit above may have cleared the edit.
  const auto& pending = keyboardEdit.peek();
  // Counted over the whole session, not per edit: the commit task of an edit already written must not
  // find its serial on the next edit and write that one early.
  const std::int64_t serial = ++lastSerial_;
  // A merged press renews the time and serial even if the rectangle cannot move further, which
  // puts the write off again.
  if (pending) {
    KeyboardEdit merged = *pending;
    merged.rect = next;
    merged.lastPress = t;
    merged.serial = serial;
    keyboardEdit.set(merged);
  } else {
    // At the display's edge or the minimum size: nothing to write, no task.
    if (next == r) return true;
    keyboardEdit.set(KeyboardEdit{slotID, located->first, arrow, isResize, next, t, serial});
  }
  // Each press starts its own task, and only the one carrying the newest serial will write.
  if (loop_) platform::spawn(*loop_, commitLater(weak_from_this(), loop_, serial));
  return true;
}

void Model::perform(const BlockCommand& command, const UUID& slotID) {
  if (isChoosingOtherApp.peek()) return;
  const auto& slots = content.peek().slots;
  // The command may name a slot that has since been removed; it is then ignored before the picker
  // or selection is touched.
  if (std::none_of(slots.begin(), slots.end(), [&](const WorkspaceSlot& s) { return s.id == slotID; })) return;
  if (pendingSelection.peek()) closePicker();
  selectedSlotID.set(slotID);
  switch (command.kind) {
    // Move and resize skip the explicit commit, so that nudge can merge them with a matching
    // pending edit.
    case BlockCommand::Kind::move: nudge(slotID, command.arrow, false, false); return;
    case BlockCommand::Kind::resize: nudge(slotID, command.arrow, true, false); return;
    case BlockCommand::Kind::select: commitKeyboardEdit(std::nullopt); return;
    case BlockCommand::Kind::remove:
      commitKeyboardEdit(std::nullopt);
      remove(slotID);
      return;
  }
}

void Model::cycleSelection(bool backward) {
  std::vector<UUID> order;
  // The order is display by display, and within each the blocks on its current desktop, so slots
  // on other desktops are skipped.
  for (std::size_t d = 0; d < displays.size(); ++d)
    for (const auto& b : storedBlocks(static_cast<std::int64_t>(d))) order.push_back(b.slotID);
  if (order.empty()) return;
  const auto n = order.size();
  // The start when nothing is selected or the selected slot is not drawn: the last block going
  // backward, the first going forward.
  std::size_t next = backward ? n - 1 : 0;
  if (const auto& selected = selectedSlotID.peek()) {
    const auto it = std::find(order.begin(), order.end(), *selected);
    if (it != order.end()) {
      const auto i = static_cast<std::size_t>(it - order.begin());
      // Adding n before subtracting keeps the unsigned index from wrapping below zero: with 3
      // blocks, backward from 0 gives (0 + 2) % 3 = 2.
      next = backward ? (i + n - 1) % n : (i + 1) % n;
    }
  }
  selectedSlotID.set(order[next]);
}

}  // namespace quillmere
