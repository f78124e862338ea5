/*
 * Keeps at most one drag alive, in a process-wide slot that owns it, next to a slot for the drop
 * handler. Beginning a drag fills the slot and tells the source; a drop or a cancel goes through
 * finish, which empties it and reports the outcome, while forget empties it silently.
 */
#include "platform/ui/DraggingSession.h"

#include <memory>

namespace quillmere::platform::ui {

namespace {
std::unique_ptr<DraggingSession>& sessionSlot() {
  static std::unique_ptr<DraggingSession> slot;
  return slot;
}
DraggingSession::DropHandler& handlerSlot() {
  static DraggingSession::DropHandler handler;
  return handler;
}
}  // namespace

// The first entry of a type wins if there are duplicates. The pointer leads into this item's
// entries, so it lasts only as long as they stay unchanged.
const PasteboardValue* DraggingItem::value(const std::string& type) const {
  for (const auto& entry : entries)
    if (entry.type == type) return &entry.value;
  return nullptr;
}

DraggingSession& DraggingSession::begin(std::vector<DraggingItem> items, Point globalPoint, DraggingSource& source) {
  if (auto* running = current()) running->cancel();
  sessionSlot().reset(new DraggingSession(std::move(items), globalPoint, source));
  DraggingSession& session = *sessionSlot();
  source.draggingSessionWillBegin(globalPoint);
  return session;
}

DraggingSession* DraggingSession::current() { return sessionSlot().get(); }

void DraggingSession::setDropHandler(DropHandler handler) { handlerSlot() = std::move(handler); }

DragOperation DraggingSession::dropAt(Point globalPoint) {
  location_ = globalPoint;
  const DragOperation mask = source_->sourceOperationMask();
  // Without an installed handler nothing can take the drop, so the source hears none, as after a
  // cancel.
  const DragOperation operation = handlerSlot() ? handlerSlot()(items_, globalPoint, mask) : DragOperation::none;
  finish(globalPoint, operation);
  return operation;
}

void DraggingSession::cancel() { finish(location_, DragOperation::none); }

void DraggingSession::finish(Point point, DragOperation operation) {
  // The session is gone before the source hears of it, so the source may begin another.
  std::unique_ptr<DraggingSession> ending = std::move(sessionSlot());
  DraggingSource* source = source_;
  source->draggingSessionEnded(point, operation);
}

void DraggingSession::forget(const DraggingSource& source) {
  if (auto* running = current(); running && running->source_ == &source) sessionSlot().reset();
}

}  // namespace quillmere::platform::ui
