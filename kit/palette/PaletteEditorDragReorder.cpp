/*
 * Turns the changes of one card's drag gesture into live order changes in the shared
 * PaletteGridState, and into one saving call when the gesture ends. handleDragChanged starts the
 * drag, moves the floating copy, picks a target and puts it through a chain of tests; a step that
 * passes them all ends in setLayouts. handleDragEnded then keeps or undoes the result, clears the
 * drag and frees the click gate later. The target search works on reported card frames, so
 * updateItemFrames has to run before a drag can reorder.
 */
#include "kit/palette/PaletteEditorDragReorder.h"

#include "platform/ui/Node.h"

#include <algorithm>
#include <cmath>

#include "core/services/Geometry.h"
#include "core/services/Logger.h"
#include "kit/overlays/OverlayServices.h"
#include "platform/ui/Transaction.h"

namespace quillmere {

using platform::Point;
using platform::Rect;
namespace ui = platform::ui;

namespace {

std::optional<std::size_t> indexOf(const std::vector<Action>& layouts, const ActionID& id) {
  for (std::size_t i = 0; i < layouts.size(); ++i) {
    if (layouts[i].actionID() == id) return i;
  }
  return std::nullopt;
}

// Halves go away from zero: 2.5 gives 3 and -2.5 gives -3. Used for log text, so the drag's own
// arithmetic stays unrounded.
long roundedHalfAway(double v) { return std::lround(v); }

}  // namespace

PaletteEditorDragReorder::PaletteEditorDragReorder(std::shared_ptr<PaletteGridState> state, PaletteGridMetrics metrics)
    : state_(std::move(state)), metrics_(metrics) {}

// Recomputed on each call, so the bounds follow the current item count and metrics.
Rect PaletteEditorDragReorder::containerRect() const {
  const PaletteGeometry geometry(state_->displayedItemCount(), metrics_);
  return {0, 0, geometry.totalWidth, geometry.visibleHeight};
}

// During a drag the pointer is the start plus the translation: a start of (50, 40) moved by (30,
// -5) gives (80, 35).
Point PaletteEditorDragReorder::dragLocation(const ui::DragValue& value) const {
  if (!dragOriginPointerLocation_) return value.location;
  return {dragOriginPointerLocation_->x + value.translation.width, dragOriginPointerLocation_->y + value.translation.height};
}

// An action that is not in the list leaves everything as it was, and handleDragChanged then stops
// at its next check.
void PaletteEditorDragReorder::beginDrag(const ActionID& actionID, const ui::DragValue& value) {
  const auto index = indexOf(state_->layouts(), actionID);
  if (!index) return;
  const Action action = state_->layouts()[*index];
  draggedActionID_ = actionID;
  clickGate_->isSuppressingClick = true;
  lastReorderTargetID_.reset();
  // The starting order, which commitReorder compares with and revertReorder restores.
  originalLayoutsBeforeDrag_ = state_->layouts();
  lastReorderDragLocation_.reset();
  dragStepIndex_ = 0;
  // The grid ignores hover changes during a drag, so a hover left set here would stay until the
  // end.
  state_->setHoveredAction(std::nullopt);
  draggedActionSnapshot_ = action;
  // With a known frame the copy starts on the card's centre. For a centre of (60, 60) and a start
  // of (70, 55) the offset is (10, -5). Without a frame the copy is centred on the pointer.
  if (auto it = itemFramesByLayoutID_.find(actionID); it != itemFramesByLayoutID_.end()) {
    const Point c = it->second.center();
    dragPointerOffsetFromItemCenter_ = {value.startLocation.x - c.x, value.startLocation.y - c.y};
    draggedOverlayCenter_ = dragOriginOverlayCenter_ = c;
  } else {
    dragPointerOffsetFromItemCenter_ = {0, 0};
    draggedOverlayCenter_ = dragOriginOverlayCenter_ = value.startLocation;
  }
  dragOriginPointerLocation_ = value.startLocation;
  isDraggingOutsideContainer_ = false;
  if (onDragOutside) onDragOutside(false);
}

// Both forms agree when location is start plus translation. With the centre (60, 60), start (70,
// 55) and translation (20, 0), each gives (80, 60).
Point PaletteEditorDragReorder::overlayCenter(const ui::DragValue& value) const {
  if (dragOriginOverlayCenter_) {
    return {dragOriginOverlayCenter_->x + value.translation.width, dragOriginOverlayCenter_->y + value.translation.height};
  }
  return {value.location.x - dragPointerOffsetFromItemCenter_.width, value.location.y - dragPointerOffsetFromItemCenter_.height};
}

// The host hears about crossings, not about each step. The pointer decides, not the centre of the
// floating copy.
void PaletteEditorDragReorder::updateOutsideState(Point location) {
  const bool outside = !containerRect().contains(location);
  if (outside == isDraggingOutsideContainer_) return;
  isDraggingOutsideContainer_ = outside;
  if (onDragOutside) onDragOutside(outside);
}

std::optional<ActionID> PaletteEditorDragReorder::reorderTarget(const ActionID& dragged, Point location) const {
  std::optional<ActionID> nearest;
  double nearestDistance = 0;
  for (const auto& [id, frame] : itemFramesByLayoutID_) {
    if (id == dragged) continue;
    const double d = distance(location, frame.center());
    // The strict comparison keeps the earlier id in map order when two centres are equally far.
    if (!nearest || d < nearestDistance) {
      nearest = id;
      nearestDistance = d;
    }
  }
  if (!nearest) return std::nullopt;
  if (lastReorderTargetID_ && *lastReorderTargetID_ != *nearest) {
    if (auto it = itemFramesByLayoutID_.find(*lastReorderTargetID_); it != itemFramesByLayoutID_.end()) {
      // A smaller card side of 100 gives a band of 18. With the nearest centre 45 away, the last
      // target is kept up to a distance of 63. The floor of 10 applies to sides below about 56.
      const double hysteresis = std::max(0.18 * minSide(), 10.0);
      if (distance(location, it->second.center()) <= nearestDistance + hysteresis) return lastReorderTargetID_;
    }
  }
  return nearest;
}

void PaletteEditorDragReorder::handleDragChanged(const ActionID& actionID, const ui::DragValue& value) {
  if (!draggedActionID_) beginDrag(actionID, value);
  // Stops a drag that failed to begin, and changes from a second card while another is being
  // dragged.
  if (!draggedActionID_ || *draggedActionID_ != actionID) return;
  ++dragStepIndex_;
  const Point location = dragLocation(value);
  draggedOverlayCenter_ = overlayCenter(value);
  updateOutsideState(location);
  const ActionID dragged = *draggedActionID_;
  // The copy has already moved, so it follows the pointer outside while the order stays as it is.
  if (isDraggingOutsideContainer_) {
    logDragStep(dragged, location, "outside-container", std::nullopt, false);
    return;
  }
  const std::optional<ActionID> target = reorderTarget(dragged, location);
  if (!target) {
    logDragStep(dragged, location, "no-target", std::nullopt, false);
    return;
  }
  const auto& layouts = state_->layouts();
  const auto d = indexOf(layouts, dragged);
  const auto i = indexOf(layouts, *target);
  const auto frame = itemFramesByLayoutID_.find(*target);
  // Frames and layouts are updated separately, so a frame may belong to a card that has left the
  // list.
  if (!d || !i || frame == itemFramesByLayoutID_.end()) {
    logDragStep(dragged, location, "invalid-target-state", target, false);
    return;
  }
  const Rect f = frame->second;
  // A side of 100 gives a margin of 10, so a frame from x 200 to 300 accepts 190 to 310.
  const double margin = std::max(0.1 * minSide(), 6.0);
  const Rect grown{f.minX() - margin, f.minY() - margin, f.width() + 2 * margin, f.height() + 2 * margin};
  if (*i == *d || !grown.contains(location)) {
    logDragStep(dragged, location, "threshold-not-reached", target, false);
    return;
  }
  // At least one column, because the row numbers below come from dividing by it.
  const std::size_t c = static_cast<std::size_t>(std::max(1, metrics_.maxColumns));
  const bool forward = *d < *i;
  bool passed;
  // Same row compares x, another row y. With 4 columns, moving from 1 to 3 stays in row 0 and
  // needs x at or past the middle; from 1 to 5 goes to row 1 and needs y there.
  if (*d / c == *i / c) passed = forward ? location.x >= f.midX() : location.x <= f.midX();
  else passed = forward ? location.y >= f.midY() : location.y <= f.midY();
  if (!passed) {
    logDragStep(dragged, location, "threshold-not-reached", target, false);
    return;
  }
  // After a swap the pointer has to travel before the next one: 16 for a side of 100, never less
  // than 10. The first swap has no earlier location and is not held back.
  if (lastReorderDragLocation_ && distance(*lastReorderDragLocation_, location) < std::max(0.16 * minSide(), 10.0)) {
    logDragStep(dragged, location, "reorder-throttled", target, false);
    return;
  }
  std::vector<Action> copy = layouts;
  if (!reorderLayouts(dragged, *target, copy)) {
    logDragStep(dragged, location, "reorder-noop", target, false);
    return;
  }
  // Changes the shown order without saving it; commitReorder does that at the end.
  ui::withAnimation(animations_.reorder, [&] { state_->setLayouts(copy); });
  lastReorderTargetID_ = target;
  lastReorderDragLocation_ = location;
  logDragStep(dragged, location, "reordered", target, true);
}

void PaletteEditorDragReorder::handleDragEnded(const ActionID& actionID) {
  if (!draggedActionID_ || *draggedActionID_ != actionID) return;
  // Reads the outside flag and the starting order, so it has to come before resetDragState clears
  // both.
  if (isDraggingOutsideContainer_) revertReorder();
  else commitReorder();
  resetDragState();
  releaseClickGateLater();
}

void PaletteEditorDragReorder::commitReorder() {
  if (originalLayoutsBeforeDrag_.empty()) return;
  // A card dragged away and back to its place ends here.
  if (state_->layouts() == originalLayoutsBeforeDrag_) {
    Logger::debug("[PaletteDragFlow] Drag ended with no order change, skipping persistence");
    return;
  }
  Logger::debug("[PaletteDragFlow] Drag ended with changed order, persisting once");
  state_->reorder(state_->layouts());
}

void PaletteEditorDragReorder::revertReorder() {
  if (originalLayoutsBeforeDrag_.empty()) return;
  Logger::debug("[PaletteDragFlow] Drag ended outside container, reverting");
  const std::vector<Action> original = originalLayoutsBeforeDrag_;
  ui::withAnimation(animations_.snappy, [&] { state_->setLayouts(original); });
}

// Leaves the click gate alone, since the callers differ: handleDragEnded frees it later,
// cardsChanged and reset at once. Card frames are kept for the next drag.
void PaletteEditorDragReorder::resetDragState() {
  draggedActionID_.reset();
  lastReorderTargetID_.reset();
  originalLayoutsBeforeDrag_.clear();
  dragPointerOffsetFromItemCenter_ = {0, 0};
  draggedOverlayCenter_.reset();
  draggedActionSnapshot_.reset();
  lastReorderDragLocation_.reset();
  dragOriginPointerLocation_.reset();
  dragOriginOverlayCenter_.reset();
  dragStepIndex_ = 0;
  if (isDraggingOutsideContainer_) {
    isDraggingOutsideContainer_ = false;
    if (onDragOutside) onDragOutside(false);
  }
}

void PaletteEditorDragReorder::releaseClickGateLater() {
  // A weak pointer, so a release that runs after this object is gone does nothing.
  std::weak_ptr<PaletteItemClickGate> weak = clickGate_;
  auto release = [weak] {
    if (auto gate = weak.lock()) gate->isSuppressingClick = false;
  };
  if (deferToNextTurn) {
    deferToNextTurn(release);
  } else {
    OverlayPlatform::post(release);
  }
}

bool PaletteEditorDragReorder::updateItemFrames(const PaletteItemFrames& frames) {
  if (frames == itemFramesByLayoutID_) return false;
  itemFramesByLayoutID_ = frames;
  return true;
}

// Does nothing without a drag or while the dragged card is still listed, so the grid can call it
// on each render.
void PaletteEditorDragReorder::cardsChanged() {
  if (!draggedActionID_ || indexOf(state_->layouts(), *draggedActionID_)) return;
  resetDragState();
  clickGate_->isSuppressingClick = false;
}

void PaletteEditorDragReorder::reset() {
  if (draggedActionID_) resetDragState();
  // Outside the condition, because a finished drag may still be waiting for its deferred release.
  clickGate_->isSuppressingClick = false;
}

// Reading also clears the gate, so one drag swallows one click at most.
bool PaletteEditorDragReorder::consumeClick() {
  const bool suppressed = clickGate_->isSuppressingClick;
  clickGate_->isSuppressingClick = false;
  return !suppressed;
}

void PaletteEditorDragReorder::logDragStep(const ActionID& dragged, Point location, const std::string& status,
                                           const std::optional<ActionID>& target, bool didReorder) {
  lastStatus_ = status;
  // Steps with no target, an unmet threshold or an unchanged order set lastStatus_ but stay out of
  // the log.
  if (!didReorder && status != "outside-container" && status != "reorder-throttled") return;
  const int step = dragStepIndex_;
  Logger::debug([&] {
    return "[PaletteDragFlow] step=" + std::to_string(step) + " dragID=" + dragged.rawValue() + " location=(" +
           std::to_string(roundedHalfAway(location.x)) + "," + std::to_string(roundedHalfAway(location.y)) +
           ") target=" + (target ? target->rawValue() : std::string("nil")) + " status=" + status +
           " reordered=" + (didReorder ? "true" : "false");
  });
}

}  // namespace quillmere
