// The editor model's pointer gesture (press, drag, release), removal with its undo, and the revert of the
// whole session.
#include <algorithm>
#include <cmath>

#include "kit/workspaces-ui/WorkspaceOnScreenEditorModel.h"
#include "kit/workspaces/WorkspaceCapture.h"
#include "platform/foundation/Localizer.h"

namespace quillmere {

using Model = WorkspaceOnScreenEditorModel;
using G = WorkspaceOnScreenEditorGeometry;
using Kind = Model::Interaction::Kind;

namespace {

double distance(platform::Point a, platform::Point b) { return std::hypot(a.x - b.x, a.y - b.y); }

// Unlike std::clamp, this stays defined when lo is greater than hi; the result is then hi.
double clampTo(double v, double lo, double hi) { return std::min(std::max(v, lo), hi); }

}  // namespace

void Model::press(Point point, bool optionDown) {
  if (isChoosingOtherApp.peek()) return;
  lastPointer_ = point;
  // Settles the keyboard edit before the stored blocks are read for the hit test below.
  commitKeyboardEdit(std::nullopt);
  // With the picker open, a press only closes it. It starts no gesture, so the same click cannot
  // also select or draw.
  if (pendingSelection.peek()) {
    closePicker();
    return;
  }
  const auto display = displayUnder(point);
  if (!display || isFullScreen(*display)) return;
  const auto blocks = storedBlocks(*display);
  const Rect usable = displays[static_cast<std::size_t>(*display)].screen.visibleFrame;
  G::Hit hit = G::hit(point, blocks, selectedSlotID.peek(), usable);
  // Option lets a new rectangle start on top of an existing block. Only block hits are turned into
  // empty ones, so handles and remove buttons still work with the key down.
  if (optionDown && hit.kind == G::Hit::Kind::block) hit = G::Hit::empty();
  const auto find = [&](const UUID& id) {
    return std::find_if(blocks.begin(), blocks.end(), [&](const G::Block& b) { return b.slotID == id; });
  };
  switch (hit.kind) {
    case G::Hit::Kind::block: {
      const auto it = find(hit.slotID);
      if (it == blocks.end()) return;
      selectedSlotID.set(hit.slotID);
      const Rect& r = it->rect;
      // The grab point is stored as a fraction so that it survives a change of block size on
      // another display. A press at x 200 on a block from x 100 with width 400 gives 0.25. A block
      // without width or height gives 0 instead of a division by zero.
      const Point grab{r.width() > 0 ? (point.x - r.minX()) / r.width() : 0, r.height() > 0 ? (point.y - r.minY()) / r.height() : 0};
      interaction.set(Interaction::pressedBlock(hit.slotID, point, *display, grab));
      return;
    }
    case G::Hit::Kind::handle: {
      const auto it = find(hit.slotID);
      if (it == blocks.end()) return;
      selectedSlotID.set(hit.slotID);
      interaction.set(Interaction::resizing(hit.slotID, hit.handle, *display, it->rect));
      return;
    }
    // Only arms the button; release() removes the block if the pointer is still over it.
    case G::Hit::Kind::removeButton: interaction.set(Interaction::pressedRemoveButton(hit.slotID)); return;
    case G::Hit::Kind::empty:
      selectedSlotID.set(std::nullopt);
      interaction.set(Interaction::pressedEmpty(point, *display));
      return;
  }
}

void Model::drag(Point point, bool snaps) {
  lastPointer_ = point;
  // Taken as a copy because the interaction is replaced below while its fields are still in use.
  const Interaction current = interaction.peek();
  switch (current.kind) {
    case Kind::pressedEmpty:
      // Movement under 4 points stays a click: from (100, 100), a pointer at (103, 102) is about
      // 3.6 away and changes nothing, while (104, 100) starts drawing. The new kind must be set
      // before drag() calls itself, so that the second call goes to dragDrawing and this same
      // event already produces a draft.
      if (distance(current.start, point) >= dragThreshold) {
        interaction.set(Interaction::drawing(current.start, current.display));
        drag(point, snaps);
      }
      return;
    case Kind::drawing: dragDrawing(current, point, snaps); return;
    case Kind::pressedBlock:
      if (distance(current.start, point) >= dragThreshold) {
        interaction.set(Interaction::moving(current.slotID, current.display, current.grab));
        drag(point, snaps);
      }
      return;
    case Kind::moving: dragMoving(current, point, snaps); return;
    case Kind::resizing: dragResizing(current, point, snaps); return;
    case Kind::pressedRemoveButton:
    case Kind::idle: return;
  }
}

// The rectangle stays on the display where the press began; both corners are clamped to its
// visible frame, even when the pointer is on another display.
void Model::dragDrawing(const Interaction& drawing, Point point, bool snaps) {
  if (!isDisplay(drawing.display)) return;
  const Rect usable = displays[static_cast<std::size_t>(drawing.display)].screen.visibleFrame;
  const auto [xLines, yLines] = snapLines(drawing.display, std::nullopt);
  G::Guides guides;
  double sx = clampTo(drawing.start.x, usable.minX(), usable.maxX());
  double sy = clampTo(drawing.start.y, usable.minY(), usable.maxY());
  double px = clampTo(point.x, usable.minX(), usable.maxX());
  double py = clampTo(point.y, usable.minY(), usable.maxY());
  // The start corner is snapped again on each event from the unsnapped press point, so turning
  // snapping off mid-drag puts it back.
  if (snaps) {
    if (auto x = G::nearestSnapLine(sx, xLines, G::snapDistance)) sx = *x, guides.xs.push_back(*x);
    if (auto y = G::nearestSnapLine(sy, yLines, G::snapDistance)) sy = *y, guides.ys.push_back(*y);
    if (auto x = G::nearestSnapLine(px, xLines, G::snapDistance)) px = *x, guides.xs.push_back(*x);
    if (auto y = G::nearestSnapLine(py, yLines, G::snapDistance)) py = *y, guides.ys.push_back(*y);
  }
  // Minimum and absolute difference give a positive size whichever way the pointer was dragged.
  const Rect rect{std::min(sx, px), std::min(sy, py), std::abs(px - sx), std::abs(py - sy)};
  // Too small if either side falls short: 120 by 80 passes, 119 by 300 does not. The flag only
  // marks the draft; release() acts on it.
  draft.set(Draft{rect, drawing.display, guides, point, rect.width() < minimumWidth || rect.height() < minimumHeight});
}

void Model::dragMoving(const Interaction& moving, Point point, bool snaps) {
  const auto located = block(moving.slotID);
  if (!located) return;
  std::int64_t target = moving.display;
  // Over no display, or over a full-screen one, the target falls back to the display where the
  // move began, not to the last one crossed.
  if (const auto under = displayUnder(point); under && !isFullScreen(*under)) target = *under;
  if (!isDisplay(target) || !isDisplay(located->first)) return;
  const Rect from = displays[static_cast<std::size_t>(located->first)].screen.visibleFrame;
  const Rect usable = displays[static_cast<std::size_t>(target)].screen.visibleFrame;
  // The block keeps its share of the visible frame, not its size in points: 960 by 540 on a 1920
  // by 1080 frame becomes 1280 by 720 on one of 2560 by 1440.
  const NormalizedRect fraction = fractionalFrame(located->second.rect, from);
  const double w = fraction.width * usable.width(), h = fraction.height * usable.height();
  const double x = point.x - moving.grab.x * w, y = point.y - moving.grab.y * h;
  const auto [xLines, yLines] = snapLines(target, moving.slotID);
  // Clamped before snapping, so the snap offsets are measured from a position the block can really
  // take.
  const Rect r0 = G::clamped(Rect{x, y, w, h}, usable);
  Rect rect = r0;
  G::Guides guides;
  if (snaps) {
    double sx = r0.x(), sy = r0.y();
    std::vector<double> gx, gy;
    if (auto shift = G::snapOffset({r0.minX(), r0.maxX()}, xLines)) sx = r0.x() + shift->first, gx = {shift->second};
    const Rect shifted{sx, r0.y(), w, h};
    if (auto shift = G::snapOffset({shifted.minY(), shifted.maxY()}, yLines)) sy = r0.y() + shift->first, gy = {shift->second};
    const Rect snapped{sx, sy, w, h};
    // Snapping can push the block past the frame, hence the second clamp. Whole rectangles are
    // compared afterwards, so a correction on one axis drops the guides of both.
    const Rect r1 = G::clamped(snapped, usable);
    rect = r1;
    // A snapped edge that the clamp moved away again is not shown as a guide.
    if (r1 == snapped) guides = G::Guides{gx, gy};
  }
  draft.set(Draft{rect, target, guides, point, false});
}

void Model::dragResizing(const Interaction& resizing, Point point, bool snaps) {
  if (!isDisplay(resizing.display)) return;
  const Rect usable = displays[static_cast<std::size_t>(resizing.display)].screen.visibleFrame;
  const auto [xLines, yLines] = snapLines(resizing.display, resizing.slotID);
  // Computed from the rectangle at the press, not from the previous draft, so snapping and limits
  // do not add up over events.
  auto [rect, guides] = G::resized(resizing.original, resizing.handle, point, xLines, yLines, snaps, usable,
                                   platform::Size{minimumWidth, minimumHeight});
  draft.set(Draft{rect, resizing.display, std::move(guides), point, false});
}

// `display` indexes `displays`, while the store is given that entry's own displayIndex. The frame
// is written as fractions of the visible frame. A resize passes neither display nor desktop; a
// move passes both, even when it ends on the display it started from.
void Model::placeAndRecord(const UUID& slotID, const Rect& rect, std::int64_t display, bool movesDisplay) {
  if (!isDisplay(display)) return;
  const auto& target = displays[static_cast<std::size_t>(display)];
  const NormalizedRect frame = fractionalFrame(rect, target.screen.visibleFrame);
  if (movesDisplay) record(store->placeSlot(slotID, frame, target.displayIndex, currentDesktop(display).placementDesktop()));
  else record(store->placeSlot(slotID, frame, std::nullopt, std::nullopt));
}

void Model::release() {
  // Gesture and draft are copied and cleared first, so the writes and the picker below run with
  // the model already idle.
  const Interaction ended = interaction.peek();
  const std::optional<Draft> last = draft.peek();
  interaction.set(Interaction::idle());
  draft.set(std::nullopt);
  switch (ended.kind) {
    // A click without a drag writes nothing; press() has already updated the selection.
    case Kind::pressedEmpty:
    case Kind::pressedBlock:
    case Kind::idle: return;
    case Kind::drawing:
      if (!last) return;
      if (last->isTooSmall) refusedSelection.set(last);
      else openPicker(PendingSelection{last->rect, last->display});
      return;
    case Kind::moving:
      // The draft's display is used because the move may have ended on another one.
      if (last) placeAndRecord(ended.slotID, last->rect, last->display, true);
      return;
    case Kind::resizing:
      if (last) placeAndRecord(ended.slotID, last->rect, ended.display, false);
      return;
    case Kind::pressedRemoveButton: {
      // release() takes no point, so it relies on the last one seen by press() or drag(), which is
      // updated while the button is held too.
      if (!lastPointer_) return;
      const auto display = displayUnder(*lastPointer_);
      if (!display) return;
      const Rect usable = displays[static_cast<std::size_t>(*display)].screen.visibleFrame;
      // Released anywhere but over the same button: the press is called off.
      if (G::hit(*lastPointer_, storedBlocks(*display), selectedSlotID.peek(), usable) == G::Hit::removeButton(ended.slotID))
        remove(ended.slotID);
      return;
    }
  }
}

void Model::remove(const UUID& slotID) {
  const auto& slots = content.peek().slots;
  if (std::none_of(slots.begin(), slots.end(), [&](const WorkspaceSlot& s) { return s.id == slotID; })) return;
  // Name and display are looked up while the slot still exists; the offer needs both after the
  // removal.
  const std::string name = appName(slotID);
  std::optional<std::uint32_t> displayID;
  if (const auto located = block(slotID)) displayID = displays[static_cast<std::size_t>(located->first)].displayID;
  const auto written = store->removeSlot(slotID);
  if (!written) return;
  record(written);
  if (selectedSlotID.peek() == slotID) selectedSlotID.set(std::nullopt);
  // Without a display or a callback there is no offer, but the removal is already recorded, so
  // cancel() can still revert it.
  if (!displayID || !onRemoved) return;
  const std::string title = platform::Localizer::substitute(localize_("workspace.editor.removed", "Removed \u201C%@\u201D"), {name});
  // The offer may outlive the editor: then its restore writes through the store alone.
  auto restore = [weak = weak_from_this(), record = *written, store = store]() -> bool {
    // While the model lives, the restore goes through it so that the session lists are updated
    // too. The weak pointer keeps the offer from extending the model's life.
    if (auto self = weak.lock()) return self->restoreRemoval(record);
    return store->apply({record.inverse});
  };
  if (auto offer = onRemoved(title, *displayID, std::move(restore))) sessionRemovals_.push_back({*written, std::move(offer)});
}

bool Model::restoreRemoval(const WorkspaceSlotEditRecord& removal) {
  const bool written = store->apply({removal.inverse});
  // A restored removal must leave both lists; otherwise cancel() would apply its inverse a second
  // time.
  if (written) {
    sessionRecords.edit([&](auto& records) {
      if (auto it = std::find(records.begin(), records.end(), removal); it != records.end()) records.erase(it);
    });
    sessionRemovals_.erase(std::remove_if(sessionRemovals_.begin(), sessionRemovals_.end(),
                                          [&](const SessionRemoval& r) { return r.edit == removal; }),
                           sessionRemovals_.end());
  }
  // A failed restore stays in the session, so that Escape still takes the removal back.
  reload();
  return written;
}

void Model::cancel() {
  // Comes before the records are read, so that a pending keyboard edit is reverted with the rest.
  commitKeyboardEdit(std::nullopt);
  std::vector<WorkspaceSlotEdit> revert;
  const auto& records = sessionRecords.peek();
  // The order matters when a slot was edited twice: after A to B and B to C, undoing the newest
  // first ends at A, while the other order would end at B.
  for (auto it = records.rbegin(); it != records.rend(); ++it) revert.push_back(it->inverse);
  // Read before the revert is tried. If the store refuses, this content shows whether the inverses
  // would change anything; if not, the revert counts as done.
  const auto stored = store->workspace();
  bool retire = revert.empty();
  revertFailed_ = false;
  if (!retire) {
    if (store->apply(revert)) retire = true;
    else if (stored && applying(stored->content, revert) == stored->content) retire = true;
    else revertFailed_ = true;  // the offers stay, so each removed window can still come back
  }
  if (retire) {
    for (auto& removal : sessionRemovals_) {
      // An offer whose action is already empty has nothing left to withdraw.
      if (!removal.restore || !removal.restore->action) continue;
      removal.restore->action = nullptr;
      // onRun is emptied before it is called, so it cannot run twice through this handle.
      if (auto withdraw = std::exchange(removal.restore->onRun, nullptr)) withdraw();
    }
  }
  sessionRemovals_.clear();
  sessionRecords.set({});
  reload();
  // Comes last, so the callback finds revertFailed() and the reloaded content in their final
  // state.
  if (onDone) onDone();
}

void Model::dismissRefusedSelection(const std::optional<Draft>& expected) {
  if (!expected) {
    refusedSelection.set(std::nullopt);
    return;
  }
  // Clears only the refusal the caller meant; a newer one that has replaced it stays. Passing no
  // value clears whatever is there.
  if (refusedSelection.peek() && *refusedSelection.peek() == *expected) refusedSelection.set(std::nullopt);
}

}  // namespace quillmere
