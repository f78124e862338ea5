// Slot edits: one undoable change to a workspace's slots (insert, remove, re-place), the record of an
// applied edit with the edit that reverses it, and the pure operations that apply edits to a content,
// remove slots and find the current desktop of a saved display. Nothing here writes to the library.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <variant>
#include <vector>

#include "kit/vocabulary/WorkspaceContent.h"
#include "kit/workspaces/WorkspaceSpacesLayout.h"
#include "kit/workspaces/WorkspaceWindowInventory.h"

namespace quillmere {

// The six placement fields of a slot.
struct WorkspaceSlotPlacement {
  NormalizedRect frameFraction;
  std::int64_t displayIndex{0};
  std::optional<platform::Rect> recordedFrame;
  std::optional<ActionID> placementLayoutID;
  std::optional<WorkspaceDesktop> desktop;
  std::optional<bool> isFullScreen;

  static WorkspaceSlotPlacement of(const WorkspaceSlot& slot);
  friend bool operator==(const WorkspaceSlotPlacement&, const WorkspaceSlotPlacement&) = default;
};

struct WorkspaceSlotEdit {
  struct Insert {
    WorkspaceSlot slot;
    std::int64_t index{0};
    friend bool operator==(const Insert&, const Insert&) = default;
  };
  struct Remove {
    UUID slotID;
    friend bool operator==(const Remove&, const Remove&) = default;
  };
  struct Place {
    UUID slotID;
    WorkspaceSlotPlacement placement;
    friend bool operator==(const Place&, const Place&) = default;
  };

  std::variant<Insert, Remove, Place> value;

  static WorkspaceSlotEdit insert(WorkspaceSlot slot, std::int64_t index) { return {Insert{std::move(slot), index}}; }
  static WorkspaceSlotEdit remove(const UUID& slotID) { return {Remove{slotID}}; }
  static WorkspaceSlotEdit place(const UUID& slotID, WorkspaceSlotPlacement placement) { return {Place{slotID, std::move(placement)}}; }
  friend bool operator==(const WorkspaceSlotEdit&, const WorkspaceSlotEdit&) = default;
};

struct WorkspaceSlotEditRecord {
  UUID slotID;
  WorkspaceSlotEdit forward;
  WorkspaceSlotEdit inverse;
  friend bool operator==(const WorkspaceSlotEditRecord&, const WorkspaceSlotEditRecord&) = default;
};

// Valid: 0 <= index < the saved displays, or exactly 0 without saved displays.
bool isValidDisplayIndex(const WorkspaceContent& content, std::int64_t index);
// None when the edit cannot apply (a duplicate id, an unknown id, an invalid display index).
std::optional<WorkspaceContent> applyingEdit(const WorkspaceContent& content, const WorkspaceSlotEdit& edit);
// Every applicable edit in order; the others are skipped.
WorkspaceContent applying(const WorkspaceContent& content, const std::vector<WorkspaceSlotEdit>& edits);
std::optional<WorkspaceContent> removingSlot(const WorkspaceContent& content, const UUID& id);
std::optional<WorkspaceContent> removingSlots(const WorkspaceContent& content, const std::set<UUID>& ids);
// The desktop the screen of saved display `index` shows now; none when unknown, mapped only by fallback or
// a full-screen space.
std::optional<WorkspaceDesktop> currentDesktop(const WorkspaceContent& content, std::int64_t index,
                                               const std::vector<WorkspaceScreenSnapshot>& screens,
                                               const std::optional<WorkspaceSpacesLayout>& spaces);

// The records the commands keep of an applied edit.
WorkspaceSlotEditRecord insertRecord(const WorkspaceSlot& slot, std::int64_t index);
// None when no slot has the id.
std::optional<WorkspaceSlotEditRecord> removeRecord(const WorkspaceContent& before, const UUID& id);
std::optional<WorkspaceSlotEditRecord> placeRecord(const WorkspaceContent& before, const UUID& id, const WorkspaceSlotPlacement& placement);

}  // namespace quillmere
