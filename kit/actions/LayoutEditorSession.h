// LayoutEditorSession: one opening of the custom layout editor, as a value: the layout shown (none for a
// new one), whether it may be edited, what Save does, and an identity fresh for every opening. The
// palette's editor grid asks init(customPlacement) whether a card's placement can be opened at all.
#pragma once

#include <optional>
#include <string>

#include "kit/actions/CatalogAction.h"
#include "kit/execution/Action.h"
#include "kit/vocabulary/UUID.h"

namespace quillmere {

struct LayoutEditorSaveBehavior {
  enum class Kind { create, updateExisting, dismissOnly };
  Kind kind{Kind::dismissOnly};
  bool addToPalette{false};  // create only

  static LayoutEditorSaveBehavior create(bool addToPalette) { return {Kind::create, addToPalette}; }
  static LayoutEditorSaveBehavior updateExisting() { return {Kind::updateExisting, false}; }
  static LayoutEditorSaveBehavior dismissOnly() { return {Kind::dismissOnly, false}; }
  friend bool operator==(const LayoutEditorSaveBehavior&, const LayoutEditorSaveBehavior&) = default;
};

struct LayoutEditorSession {
  std::optional<CatalogAction> layout;
  bool allowsLayoutEditing{true};
  LayoutEditorSaveBehavior saveBehavior{LayoutEditorSaveBehavior::create(false)};
  UUID presentationID{UUID::random()};

  // A new layout: no layout, editable, saved by `behavior`.
  static LayoutEditorSession creating(LayoutEditorSaveBehavior behavior);
  // An existing action: editable and updated in place when it is a custom placement, else a read-only
  // preview that Save only closes.
  static LayoutEditorSession editing(CatalogAction action);
  // A custom placement with a non-blank id (trimmed) and a rectangle within the grid; none otherwise.
  // `now` stamps the catalogue action (seconds since 1970).
  static std::optional<LayoutEditorSession> customPlacement(const PlacementSpec& placement, double now);

  // The key ("create:addToPalette", "layout:<id>:true", ...), ":" and the presentation id in upper case.
  std::string id() const;
  friend bool operator==(const LayoutEditorSession&, const LayoutEditorSession&) = default;
};

}  // namespace quillmere
