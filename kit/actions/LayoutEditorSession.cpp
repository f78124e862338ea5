/*
 * Builds the values an editor sheet is opened from, keeping layout, editability and save behaviour
 * in step. customPlacement validates a placement, wraps it as a catalogue action and hands it to
 * editing, which derives the other fields from the action's kind; id then turns the result into a
 * string key.
 */
#include "kit/actions/LayoutEditorSession.h"

#include "kit/vocabulary/Trimmed.h"
#include "platform/ui/Node.h"

namespace quillmere {

LayoutEditorSession LayoutEditorSession::creating(LayoutEditorSaveBehavior behavior) {
  LayoutEditorSession s;
  s.saveBehavior = behavior;
  return s;
}

LayoutEditorSession LayoutEditorSession::editing(CatalogAction action) {
  LayoutEditorSession s;
  // Read before `action` is moved into the session below.
  const bool custom = action.content.kind() == CatalogActionContent::Kind::customPlacement;
  s.allowsLayoutEditing = custom;
  s.saveBehavior = custom ? LayoutEditorSaveBehavior::updateExisting() : LayoutEditorSaveBehavior::dismissOnly();
  s.layout = std::move(action);
  return s;
}

std::optional<LayoutEditorSession> LayoutEditorSession::customPlacement(const PlacementSpec& placement, double now) {
  const CustomPlacement* custom = placement.custom();
  if (!custom) return std::nullopt;
  const std::string id = trimmed(custom->id);
  if (id.empty() || !custom->gridRect.isWithinGrid()) return std::nullopt;
  // Uses the trimmed id, so " left " becomes "layout.place.custom.left".
  CatalogAction action{ActionID("layout.place.custom." + id), custom->name, CustomPlacementContent{custom->gridRect},
                       now, now};
  return editing(std::move(action));
}

std::string LayoutEditorSession::id() const {
  std::string key;
  // A session with a layout is keyed by that layout; saveBehavior counts only without one.
  if (layout) {
    key = "layout:" + layout->id.rawValue() + ":" + (allowsLayoutEditing ? "true" : "false");
  } else {
    switch (saveBehavior.kind) {
      case LayoutEditorSaveBehavior::Kind::create:
        key = saveBehavior.addToPalette ? "create:addToPalette" : "create:libraryOnly";
        break;
      case LayoutEditorSaveBehavior::Kind::updateExisting: key = "none:updateExisting"; break;
      case LayoutEditorSaveBehavior::Kind::dismissOnly: key = "none:dismissOnly"; break;
    }
  }
  return key + ":" + presentationID.uppercaseText();
}

}  // namespace quillmere
