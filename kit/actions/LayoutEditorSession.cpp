#include "kit/actions/LayoutEditorSession.h"

#include "platform/ui/Node.h"

namespace quillmere {

namespace {

std::string trimmed(const std::string& text) {
  const char* blank = " \t\n\r\v\f";
  const auto first = text.find_first_not_of(blank);
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(blank) - first + 1);
}

}  // namespace

LayoutEditorSession LayoutEditorSession::creating(LayoutEditorSaveBehavior behavior) {
  LayoutEditorSession s;
  s.saveBehavior = behavior;
  return s;
}

LayoutEditorSession LayoutEditorSession::editing(CatalogAction action) {
  LayoutEditorSession s;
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
  CatalogAction action{ActionID("layout.place.custom." + id), custom->name, CustomPlacementContent{custom->gridRect},
                       now, now};
  return editing(std::move(action));
}

std::string LayoutEditorSession::id() const {
  std::string key;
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
